/*
 * Checks what delivering a quest does to the player's data and to the home screen. A test starts
 * from a user document given to enter, then delivers either directly through deliver or by tapping
 * the listed row and answering the confirmation window. Results are read from three places: the
 * user object, the events recorded since they were last cleared, and the texts of the windows that
 * follow. Where saving matters, openStore is called first, so that the values come from the files
 * and not from memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuestScreensFixture.h"
#include "foundation/ui/QMValueNode.h"
#include "kit/ui/Button.h"

namespace qmtest {
namespace {

// The sample's quests: 200001 asks for two "1000" and gives 200 coins the
// first time and 50 each time; 200002 asks for three "6990" and leaves the
// list once delivered; 200003 asks for four things and first gives a fork;
// 200004 first opens a field. Main quest 100001 leads to level 1 (closing
// 201001), 100002 to level 3 (closing 201002).
class ZDSceneHomeDeliveryTest : public QuestScreensTest {
 protected:
  // The extra table has a header and no rows, and stands for a day without daily quests. It is
  // added before the base SetUp runs, so it is already in extraEntries when the fixture does its
  // work.
  void SetUp() override {
    extraEntries.push_back({"MstQuestDailyNone.csv", "id,クリア詳細,値1,出現枠,日付,曜日\n"});
    QuestScreensTest::SetUp();
  }
  // Draws the normal tab and taps the listed row of the quest.
  void tapQuest(const std::string& id) {
    home->drawQuestPage("normal");
    const auto rows = list("g_home_questlist_list")->getItems();
    // A row can stay in the list while hidden, so visibility is part of being listed. The index
    // counts hidden rows too, because it is a position among all items.
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->isVisible() && QMValueNode::getStringFromNode(rows[i], "quest_id") == id) {
        tapRow("g_home_questlist_list", i);
        advance(0.3);
        return;
      }
    // The failure message shows every row's quest id, with + for a visible row and - for a hidden
    // one. ADD_FAILURE doesn't stop the test, so the caller goes on after it.
    std::string listed;
    for (kit::ui::Widget* row : rows)
      listed += QMValueNode::getStringFromNode(row, "quest_id") + (row->isVisible() ? "+ " : "- ");
    ADD_FAILURE() << id << " is not listed: " << listed;
  }
  // Delivers without asking and plays the windows that follow.
  std::vector<std::string> deliver(const std::string& id) {
    // Earlier events are dropped, so a later sent() speaks of this delivery and not of the drawing
    // or of a delivery before it.
    events.clear();
    home->doDelivery(id);
    advance(0.1);
    std::vector<std::string> rewards = takeRewards();
    // The page of new quests opens only for some deliveries. Its text has to be read before the
    // tap that dismisses it.
    if (home->pageMap["新しいクエスト"]->isVisible()) {
      newQuestsText = zdsh_widgetAs<kit::ui::Text>(home->widgetNameMap, "g_home_unlocked_quest_qname")->getString();
      tap(widget("g_home_quest_unlocked_panel"));
    }
    advance(0.5);
    return rewards;
  }
  // Text of the last page of new quests that deliver saw; a delivery that opens no such page
  // leaves the earlier text in place.
  std::string newQuestsText;
};

// Each grant is saved at once: a fresh store over the files sees it.
TEST_F(ZDSceneHomeDeliveryTest, AGrantByKindIsStored) {
  // One grant and the totals expected after it: coins, the count held of the same item, the number
  // of pets, and the whole tool list in order.
  struct Case {
    std::string item;
    int count;
    int coins, items, pets;
    std::vector<std::string> tools;
  };
  const std::vector<Case> cases = {
      {"20", 250, 350, 0, 0, {"7010"}},           // coins
      {"1050", 3, 100, 3, 0, {"7010"}},           // a mineral
      {"10", 2, 100, 2, 0, {"7010"}},             // crystals as a player item
      {"7020", 4, 100, 0, 0, {"7010", "7020"}},  // a new tool, once whatever the count
      {"7010", 1, 100, 0, 0, {"7010"}},           // a tool owned already
      {"7990", 1, 100, 0, 0, {"7010"}},           // a tool the table lacks
      {"10000", 5, 100, 0, 1, {"7010"}},          // one pet whatever the count
  };
  enter(R"({"coin":100,"tools":["7010"],"items":{}})");
  for (const Case& c : cases) {
    // Each case starts again from the same document, so grants don't add up over the loop: 250
    // coins on 100 give 350 whatever ran before.
    document(R"({"coin":100,"tools":["7010"],"items":{},"petIds":{}})");
    ASSERT_TRUE(openStore());
    home->addPlayerItemToUserData(c.item, c.count);
    // Reopening replaces what is in memory with what the files hold. A grant that was made but not
    // saved would show the old totals below.
    ASSERT_TRUE(openStore()) << c.item;
    EXPECT_EQ(user->getCoin(), c.coins) << c.item;
    // For the coin item this is 0: the grant goes to the balance and isn't also kept as an item.
    EXPECT_EQ(user->getNumPlayerItem(c.item), c.items) << c.item;
    EXPECT_EQ(user->getUserPetIdsAll().size(), static_cast<size_t>(c.pets)) << c.item;
    EXPECT_EQ(user->getToolIds(), c.tools) << c.item;
  }
}

// The unsaved 5 coins serve as a marker. If the call with an empty id saved the user data, the
// reopened store would hold 105 instead of 100.
TEST_F(ZDSceneHomeDeliveryTest, AnEmptyItemSavesNothing) {
  enter(R"({"coin":100})");
  user->increaseCoin(5);  // changed, not saved
  home->addPlayerItemToUserData("", 10);
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getCoin(), 100);
}

TEST_F(ZDSceneHomeDeliveryTest, ARepeatableQuestGivesItsFirstRewardOnce) {
  enter(R"({"coin":0,"items":{"1000":"5"}})");
  home->drawQuestPage("normal");
  // A reward reads as name and count parted by a bar; for coins the amount is in the name and the
  // count is empty. The first delivery shows both rewards, so 5 - 2 leaves 3 items and 0 + 200 +
  // 50 makes 250 coins.
  EXPECT_EQ(deliver("200001"), (std::vector<std::string>{"200s060|", "50s060|"}));
  EXPECT_EQ(user->getNumPlayerItem("1000"), 3);
  EXPECT_EQ(user->getCoin(), 250);
  EXPECT_TRUE(qm_vector_contains(user->getClearedQuestIds(), "200001"));
  EXPECT_TRUE(sent("GAME_EVENT_DID_DELIVERY"));
  EXPECT_TRUE(sent("GAME_EVENT_DELIVERY_FINISHED"));
  // The second delivery takes two more items and adds only the 50, which gives the 1 item and 300
  // coins read back from the files below.
  EXPECT_EQ(deliver("200001"), std::vector<std::string>{"50s060|"}) << "no first reward the second time";
  EXPECT_EQ(user->getCoin(), 300);
  EXPECT_EQ(home->newQuestLevel, "") << "only a main quest reaches a level";
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getNumPlayerItem("1000"), 1);
  EXPECT_EQ(user->getCoin(), 300);
}

TEST_F(ZDSceneHomeDeliveryTest, AMainQuestReachesItsLevelAndAnnouncesTheQuestsItOpens) {
  enter(R"({"items":{"1000":"1"}})");
  deliver("100001");
  EXPECT_EQ(home->newQuestLevel, "1");
  EXPECT_EQ(user->getUserQuestLevel(), 0) << "the stored level is the UFO's to change";
  // Titles are grouped under a heading for each kind, main quests before normal ones, with a blank
  // line between the groups.
  EXPECT_EQ(newQuestsText, "[メイン]\n鉄を集めよう\n\n[通常]\nありがとうを集める\n鉱石いろいろ\n砂の星のおつかい");
  EXPECT_TRUE(sent("GAME_EVENT_NEW_UNLOCK_QUEST"));
  EXPECT_TRUE(sent("GAME_EVENT_HIDE_QUEST_LIST")) << "the list is drawn afresh";
}

// One delivery raises both daily quests, 170 and 190, to 1 and stamps them with the day. With the
// empty table the same delivery leaves no value and no date.
TEST_F(ZDSceneHomeDeliveryTest, DeliveriesCountForTheDailyQuestsOfTheDay) {
  const std::string today = qm_getYYYYMMDDFromTimestamp(now());
  for (bool offered : {true, false}) {
    enter(R"({"items":{"1000":"9"},"dailyquest":{}})");
    // The table is swapped after enter has set up the home screen and before the delivery, which
    // is when it has to count.
    if (!offered) home->mstQuestDaily.reset(new QMCSVData("MstQuestDailyNone.csv"));
    deliver("200001");
    const auto daily = user->getDailyQuestData();
    for (const char* id : {"170", "190"}) {
      EXPECT_EQ(qm_mvss(daily, std::string(id) + "_val", ""), offered ? "1" : "") << id << offered;
      EXPECT_EQ(qm_mvss(daily, std::string(id) + "_date", ""), offered ? today : "") << id << offered;
    }
  }
}

// Goes through the row and the confirmation's OK button rather than deliver, so the redrawing
// after a confirmed delivery is covered as well. All three of the player's 6990 are used up.
TEST_F(ZDSceneHomeDeliveryTest, AQuestThatLeavesTheListIsDrawnAway) {
  enter(R"({"clearedQuestIds":{"100001":"1"},"items":{"6990":"3"}})");
  tapQuest("200002");
  tap(widget("g_stso_home_useitem_btn_ok"));
  advance(0.3);
  frames(1);
  takeRewards();
  advance(1);
  EXPECT_TRUE(sent("GAME_EVENT_HIDE_QUEST_LIST"));
  EXPECT_EQ(user->getNumPlayerItem("6990"), 0);
  // Hidden rows may remain in the list, so only the visible ones are compared.
  for (kit::ui::Widget* row : list("g_home_questlist_list")->getItems())
    if (row->isVisible()) {
      EXPECT_NE(QMValueNode::getStringFromNode(row, "quest_id"), "200002");
    }
}

TEST_F(ZDSceneHomeDeliveryTest, ANewToolIsAnnouncedAndAFieldRewardChangesNothing) {
  enter(R"({"clearedQuestIds":{"100001":"1","100002":"1"},"coin":100,"tools":["7010"],)"
        R"("items":{"1000":"3","1010":"5","2000":"1"}})");
  // The first reward comes before the one given each time. A tool shows no count, while the
  // mineral shows x5.
  EXPECT_EQ(deliver("200003"), (std::vector<std::string>{"木のフォーク|", "銅鉱石|x5"}));
  EXPECT_TRUE(qm_vector_contains(user->getToolIds(), "8010"));
  EXPECT_TRUE(boxShown(home));
  // The new tool brings up a message box after the reward windows; closing it leads to the tool
  // menu checked below.
  EXPECT_EQ(boxText(home), "s125");
  closeBox(home);
  advance(0.5);
  EXPECT_EQ(home->currentMenuName, "採掘具選択");

  EXPECT_EQ(deliver("200004"), (std::vector<std::string>{"砂の坑道の解禁|", "ころもぐら|"}));
  // 100101 is the id of the field that was opened. It must not end up among the player's items,
  // and the pet comes from the quest's other reward.
  EXPECT_EQ(user->getNumPlayerItem("100101"), 0);
  EXPECT_EQ(user->getUserPetIdsAll().size(), 1u);
}

TEST_F(ZDSceneHomeDeliveryTest, TheConfirmationListsEveryDeliveryAndIsDarkWhileOneIsShort) {
  enter(R"({"clearedQuestIds":{"100001":"1"},"coin":100,"items":{"1000":"3","1010":"2"}})");
  tapQuest("200003");
  EXPECT_EQ(list("g_home_useitem_list")->getItems().size(), 4u) << "a fourth delivery column";
  auto* message = zdsh_widgetAs<kit::ui::Text>(home->widgetNameMap, "g_home_useitem_message");
  EXPECT_EQ(message->getString(), "s106");
  auto* ok = zdsh_widgetAs<kit::ui::Button>(home->widgetNameMap, "g_stso_home_useitem_btn_ok");
  // The button is drawn dark because the player doesn't hold everything the quest asks for.
  EXPECT_FALSE(ok->isBright());
  EXPECT_TRUE(sent("GAME_EVENT_QUEST_SELECTED:200003"));
}

// Confirming either delivers at once or opens a warning first. While the warning is up the quest
// must still be uncleared, so the two checks expect opposite values.
TEST_F(ZDSceneHomeDeliveryTest, AMainQuestWarnsOnlyBeforeClosingAnUnclearedQuest) {
  const struct {
    const char* quest;
    const char* cleared;
    bool warns;
  } cases[] = {
      {"100001", "{}", false},                       // closes 201001 only
      {"100002", R"({"100001":"1"})", true},         // closes 201002
      {"100002", R"({"100001":"1","201002":"1"})", false},  // nothing left to close
  };
  for (const auto& c : cases) {
    enter(std::string(R"({"coin":500,"items":{"1000":"9","1010":"9"},"clearedQuestIds":)") + c.cleared + "}");
    home->showDeliveryConfirm(c.quest);
    advance(0.3);
    confirmUse();
    kit::ui::Widget* warning = widget("g_message_box_large");
    ASSERT_NE(warning, nullptr);
    // The large message box exists whether or not it is in use, so its visibility tells if the
    // warning was given.
    EXPECT_EQ(warning->isVisible(), c.warns) << c.quest << c.cleared;
    EXPECT_EQ(qm_vector_contains(user->getClearedQuestIds(), c.quest), !c.warns) << c.quest << c.cleared;
    if (c.warns) {
      EXPECT_EQ(text(warning, "title"), "s119");
      tap(warning->getChildByName<kit::ui::Button>("stso_btn_ok"));
      advance(0.3);
      EXPECT_TRUE(qm_vector_contains(user->getClearedQuestIds(), c.quest)) << "OK delivers";
    }
  }
}

}  // namespace
}  // namespace qmtest
