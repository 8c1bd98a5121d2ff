/*
 * Checks the UFO on the home screen: its level and picture, the mark that shows when the next main
 * quest can be delivered, the detail page and the level-up. Cleared quests and holdings decide
 * what the mark and the detail show; doUFOLevelup then changes and saves the player's data first,
 * and the effect, the reward windows, the panel of opened quests and the redraw come after it. The
 * tests follow that order by letting set times pass between steps. Events collected by the fixture
 * class show when each stage happens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "kit/armature/Armature.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {
namespace {

std::filesystem::path fixtures() { return fixturesDir() / "mines"; }

// The home of the sample data with three main quests (100001 leads to level
// 5, 100002 to 20, 100003 to 30; the UFO table has "102" from 5 and "199",
// which has no picture, from 20) and normal quests that close at 5 and 20.
// 100001 asks for two "1000" and 100 coins; 100002 for one "1010".
class ZDSceneHomeUFOTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    // The tables have to be queued before the base SetUp runs, while the image loader needs the
    // archive that is ready after it.
    for (const char* name : {"MstQuestMain.csv", "MstQuestNormal.csv", "MstUFO.csv"})
      extraEntries.push_back({name, readFile(fixtures() / name)});
    HomeSceneTest::SetUp();
    kit::LoaderSettings::shared().image.setZipInfo(archive, password());  // the pictures have their sizes
    // The listed ids stand for their own text, so an expected "s226|500pt" shows an id in place of
    // a word; "s227" gets a real template, whose __name__ is replaced by the name of what opens.
    loadIdTexts({"s004", "s023", "s024", "s060", "s119", "s120", "s226"}, {{"s227", "__name__の解禁"}});
    for (const char* name : {"GAME_EVENT_BTN_OK", "GAME_EVENT_BTN_CANCEL", "GAME_EVENT_UFO_SELECTED",
                             "GAME_EVENT_DID_UFO_LEVEL_UP", "GAME_EVENT_GET_REWARD", "GAME_EVENT_UFO_LEVEL_UP_FINISHED"})
      QMGameEvent::getInstance()->addListener(name, "ZDSceneHomeUFOTest", [this, name](void*) { events.push_back(name); });
  }

  // Enters the home with the player's quests and holdings.
  void enter(const std::string& json) {
    document(json);
    home = enterHome();
    // A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_NE(home, nullptr);
    advance(1);
    // Entering can raise events of its own; they are dropped so that tests see only what follows.
    events.clear();
  }

  kit::ui::Widget* widget(const std::string& name) const { return zdsh_widget(home->widgetNameMap, name); }
  kit::Node* frame() const { return widget("g_home_ufo_frame"); }
  kit::armature::Armature* effect() const {
    return dynamic_cast<kit::armature::Armature*>(frame()->getChildByName("effect"));
  }
  kit::ui::ImageView* picture(const std::string& name = "img") const {
    return dynamic_cast<kit::ui::ImageView*>(frame()->getChildByName(name));
  }
  std::string homeLevel() const {
    auto* label = dynamic_cast<kit::ui::TextBMFont*>(widget("g_home_ufolv"));
    return label ? label->getString() : "(none)";
  }
  bool detailShown() const { return home->pageMap.at("UFO詳細")->isVisible(); }

  // A tap on the UFO's picture through the home strip's tap.
  void tapUFO() {
    auto* director = widget("g_home_frame_contents")->getChildByName<QMScrollMotionDirector>("smd");
    ASSERT_NE(director, nullptr);
    ASSERT_NE(picture(), nullptr);
    // The director takes the tap in world coordinates, so a point just inside the picture's corner
    // is converted from the picture's own space first.
    director->onTap(picture()->convertToWorldSpace(kit::Vec2(1, 1)));
    advance(0.2);
  }
  void tapLevelUp() {
    tap(widget("g_stso_ufodetail_btn_lvup"));
    frames(1);
  }

  static std::string text(kit::Node* item, const std::string& name) {
    auto* label = item ? item->getChildByName<kit::ui::Text>(name) : nullptr;
    // The placeholder carries the name, so a failed comparison says which label was missing.
    return label ? label->getString() : "(no text " + name + ")";
  }
  static kit::Color4B colour(kit::Node* item, const std::string& name) {
    auto* label = item ? item->getChildByName<kit::ui::Text>(name) : nullptr;
    return label ? label->getTextColor() : kit::Color4B{0, 0, 0, 0};
  }
  std::vector<std::string> rows(const std::string& list, const std::vector<std::string>& names) const {
    std::vector<std::string> shown;
    for (kit::ui::Widget* item : zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, list)->getItems()) {
      std::string row;
      // Fields are joined by "|", and an empty last one still leaves its bar: a reward without a
      // count reads "鉄のつるはし|".
      for (const std::string& name : names) row += (row.empty() ? "" : "|") + text(item, name);
      shown.push_back(row);
    }
    return shown;
  }
  bool levelUpEnabled() const {
    auto* button = dynamic_cast<kit::ui::Button*>(widget("g_stso_ufodetail_btn_lvup"));
    return button && button->isBright() && button->isTouchEnabled();
  }

  // The titled box with its red OK.
  kit::ui::Widget* question() const {
    kit::ui::Widget* box = widget("g_message_box_large");
    // A hidden box counts as no question, so callers can test for null alone.
    return box && box->isVisible() ? box : nullptr;
  }
  void answer(bool ok) {
    // question() must not be null here; callers assert that first.
    tap(question()->getChildByName<kit::ui::Button>(ok ? "stso_btn_ok_red" : "stso_btn_cancel"));
    advance(0.3);
  }

  // Taps each reward window away and returns the names shown, in order.
  std::vector<std::string> takeRewards() {
    std::vector<std::string> names;
    // The limit of ten ends the loop when a window fails to close, so the test fails on its names
    // instead of hanging.
    for (int i = 0; i < 10 && widget("g_reward_window")->isVisible(); ++i) {
      names.push_back(text(widget("g_reward_window_panel"), "name") + "|" +
                      text(widget("g_reward_window_panel"), "num"));
      tap(widget("g_reward_window_bg"));
      advance(0.5);
    }
    // Then the panel of the quests the level-up opened, which a touch closes.
    kit::ui::Widget* opened = home->pageMap["新しいクエスト"];
    if (opened && opened->isVisible()) {
      tap(widget("g_home_quest_unlocked_panel"));
      advance(0.5);
    }
    return names;
  }

  ZDSceneHome* home = nullptr;
  std::vector<std::string> events;
};

// Enough for 100001 (two "1000" and 100 coins) and, after it, for the one "1010" of 100002. Quest
// 200101, which closes at level 5, is cleared, so no warning comes up.
const char* const kHoldsFirst = R"({"coin":150,"items":{"1000":"3","1010":"1"},"clearedQuestIds":{"200101":"1"}})";

TEST_F(ZDSceneHomeUFOTest, TheHomePageShowsTheLevelAndPictureOfTheQuestLevel) {
  // The level shown is the number of cleared main quests plus one: three cleared give 4. The
  // picture goes by the stored quest level instead: 30 takes the row that starts at 20.
  const struct {
    const char* cleared;
    int storedLevel;
    const char* level;
    const char* picture;
    float x, y;
  } cases[] = {
      {R"({})", 0, "1", "ufo101.png", 0, 0},  // below every row of the UFO table
      {R"({"100001":"1"})", 5, "2", "ufo102.png", 10, 20},
      {R"({"100001":"1","100002":"1","100003":"1"})", 30, "4", "ufo199.png", 0, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    enter(std::string(R"({"qlv":)") + std::to_string(c.storedLevel) + R"(,"clearedQuestIds":)" + c.cleared + "}");
    EXPECT_EQ(homeLevel(), c.level);
    ASSERT_NE(picture(), nullptr);
    EXPECT_EQ(picture()->getTextureFile(), c.picture);
    EXPECT_EQ(picture()->getPosition(), kit::Vec2(c.x, c.y));
    EXPECT_EQ(picture()->getAnchorPoint(), kit::Vec2(0.5f, 0));
    home->drawHome();
    EXPECT_EQ(frame()->getChildren().size(), 3u) << "the picture is replaced, not added again";
  }
}

TEST_F(ZDSceneHomeUFOTest, TheMarkPlaysWhileTheNextMainQuestCanBeDelivered) {
  enter(R"({"coin":150,"items":{"1000":"1"}})");
  ASSERT_NE(effect(), nullptr);
  EXPECT_EQ(effect()->getPosition(), kit::Vec2(0, 50));
  EXPECT_FALSE(effect()->isVisible());
  user->increasePlayerItem("1000", 1);
  // The test calls the check after each change of the holdings, since that is what shows or hides
  // the mark.
  home->checkUFOLevelUp();
  EXPECT_TRUE(effect()->isVisible());
  EXPECT_EQ(effect()->getAnimation()->getCurrentMovementID(), "レベルアップ可");
  advance(2);
  EXPECT_TRUE(effect()->isVisible()) << "the mark loops";
  // 150 - 51 leaves 99 of the 100 asked.
  user->increaseCoin(-51);
  home->checkUFOLevelUp();
  EXPECT_FALSE(effect()->isVisible()) << "one coin short";
}

TEST_F(ZDSceneHomeUFOTest, TheDetailListsTheRewardsAndWhatIsHeldAgainstWhatIsAsked) {
  // The minerals are covered, three for two, but the coins are 80 of 100, and that alone has to
  // keep the button off.
  enter(R"({"coin":80,"items":{"1000":"3"}})");
  tapUFO();
  EXPECT_TRUE(detailShown());
  EXPECT_EQ(events, (std::vector<std::string>{"GAME_EVENT_BTN_OK", "GAME_EVENT_UFO_SELECTED"}));
  EXPECT_EQ(text(widget("g_ufodetail_panel"), "g_stso_ufodetail_ufolv"), "Lv1");
  EXPECT_EQ(dynamic_cast<kit::ui::ImageView*>(widget("g_ufodetail_ufoimg"))->getTextureFile(), "ufo101.png");
  EXPECT_TRUE(widget("g_ufodetail_frame1")->isVisible());
  EXPECT_FALSE(widget("g_ufodetail_frame2")->isVisible());
  EXPECT_EQ(rows("g_ufodetail_reward_list", {"name", "num"}),
            (std::vector<std::string>{"ガチャメダル|x3", "s226|500pt", "鉄のつるはし|", "40コイン|"}));
  EXPECT_EQ(rows("g_ufodetail_required_list", {"stso_name", "stso_num_required", "stso_num_user"}),
            (std::vector<std::string>{"銅鉱石|x2|x3", "s060|100|80"}));
  kit::Node* minerals = zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_ufodetail_required_list")->getItem(0);
  // The mineral row is met by itself and is still red, so a shortage in one requirement colours a
  // met row too.
  EXPECT_EQ(colour(minerals, "stso_num_user"), ZDGameCommon::COLOR_TEXT_RED_1) << "the coins are short";
  EXPECT_FALSE(levelUpEnabled());

  // 80 + 20 is exactly 100: holding just what is asked is enough.
  user->increaseCoin(20);
  home->drawUFODetail();
  EXPECT_EQ(rows("g_ufodetail_required_list", {"stso_num_user"}), (std::vector<std::string>{"x3", "100"}));
  // The row is fetched anew because the draw refills the list and the earlier pointer may lead to
  // a removed row.
  EXPECT_EQ(colour(minerals = zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_ufodetail_required_list")
                                  ->getItem(0),
                   "stso_name"),
            (kit::Color4B{255, 255, 255, 255}));
  EXPECT_TRUE(levelUpEnabled());
  user->increasePlayerItem("1000", -2);
  home->drawUFODetail();
  EXPECT_FALSE(levelUpEnabled()) << "one mineral short";
  user->increasePlayerItem("1000", 1);
  home->drawUFODetail();

  tap(widget("g_stso_ufodetail_btn_close"));
  advance(0.3);
  EXPECT_FALSE(detailShown());
}

TEST_F(ZDSceneHomeUFOTest, AFieldRewardListsThePlanetsOpeningAtItsLevelFirst) {
  // Next is 100002, which raises the quest level from 5 to 20. Its field reward is listed as one
  // row for each place that opens, put in front of the pet and the mineral. It asks for no coins,
  // so the required list has a single row.
  enter(R"({"qlv":5,"clearedQuestIds":{"100001":"1"},"items":{"1010":"1"}})");
  home->drawUFODetail();
  EXPECT_EQ(rows("g_ufodetail_reward_list", {"name", "num"}),
            (std::vector<std::string>{"氷の星の解禁|", "砂の坑道の解禁|", "ほしねずみ|x2", "銅鉱石[H]|x4"}));
  EXPECT_EQ(rows("g_ufodetail_required_list", {"stso_name", "stso_num_required", "stso_num_user"}),
            (std::vector<std::string>{"鉄鉱石|x1|x1"}));
  EXPECT_TRUE(levelUpEnabled());
}

TEST_F(ZDSceneHomeUFOTest, AfterTheLastMainQuestTheDetailShowsItsSecondFrame) {
  // With no main quest left the ample holdings must not matter: both lists are empty, and button
  // and mark stay off.
  enter(R"({"qlv":30,"coin":999,"items":{"1000":"9"},"clearedQuestIds":{"100001":"1","100002":"1","100003":"1"}})");
  home->drawUFODetail();
  EXPECT_FALSE(widget("g_ufodetail_frame1")->isVisible());
  EXPECT_TRUE(widget("g_ufodetail_frame2")->isVisible());
  EXPECT_TRUE(zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_ufodetail_reward_list")->getItems().empty());
  EXPECT_TRUE(zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_ufodetail_required_list")->getItems().empty());
  EXPECT_FALSE(levelUpEnabled());
  EXPECT_FALSE(effect()->isVisible());
}

TEST_F(ZDSceneHomeUFOTest, TheLevelUpTakesTheDeliveriesStoresTheLevelAndShowsTheRewards) {
  enter(kHoldsFirst);
  // Read before the level-up, so that the 500 points can be checked as a difference without
  // knowing the sample's score.
  const int64_t oldScore = user->getScore();
  tapUFO();
  tapLevelUp();
  EXPECT_EQ(question(), nullptr) << "the quest closing at 5 is cleared";
  EXPECT_EQ(user->getCoin(), 90) << "150, less the 100 delivered, with the 40 of the rewards";
  EXPECT_EQ(user->getNumPlayerItem("1000"), 1);
  EXPECT_EQ(user->getNumPlayerItem("1010"), 1);
  EXPECT_EQ(home->newQuestLevel, "5");
  // One frame after the tap the deliveries are taken and the new level is stored, before the
  // effect has run; a save left to the end would lose the level-up if the home went away
  // meanwhile.
  ASSERT_TRUE(openStore()) << "the level-up is saved";
  EXPECT_EQ(store->getInt("qlv"), 5);
  EXPECT_EQ(store->getDictionary("clearedQuestIds").count("100001"), 1u);
  EXPECT_EQ(store->getInt("coin"), 90);

  advance(0.3);
  EXPECT_FALSE(detailShown());
  EXPECT_TRUE(effect()->isVisible());
  EXPECT_EQ(effect()->getAnimation()->getCurrentMovementID(), "レベルアップ");
  EXPECT_TRUE(home->pageMap.at("タッチフィルタ")->isVisible());
  advance(1);
  EXPECT_FALSE(effect()->isVisible()) << "the effect hides at its end";
  // The score reward is left to the score; the rest are shown in order.
  EXPECT_EQ(takeRewards(), (std::vector<std::string>{"ガチャメダル|x3", "鉄のつるはし|", "40s060|"}));
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(widget("g_home_unlocked_quest_qname"))->getString(), "星のかけら\n砂あつめ")
      << "the normal quests opened at 5, by id";
  EXPECT_EQ(events.back(), "GAME_EVENT_UFO_LEVEL_UP_FINISHED");
  EXPECT_EQ(user->getNumPlayerItem("5000"), 3);
  EXPECT_EQ(user->getToolIds(), (std::vector<std::string>{"7020"}));
  EXPECT_EQ(user->getNumPlayerItem("30"), 0) << "the score reward is no item";
  // Two levels are at work: the stored quest level went to 5, while the UFO level shown is one
  // cleared main quest plus one.
  EXPECT_EQ(homeLevel(), "2");
  EXPECT_EQ(user->getScore(), oldScore + 500);
  // The next main quest is held too: its mark plays on, loop after loop.
  EXPECT_TRUE(effect()->isVisible());
  EXPECT_EQ(effect()->getAnimation()->getCurrentMovementID(), "レベルアップ可");
  advance(2);
  EXPECT_TRUE(effect()->isVisible());
}

TEST_F(ZDSceneHomeUFOTest, TheEventsFrameTheEffectAndTheRedraw) {
  enter(kHoldsFirst);
  std::vector<std::string> seen;
  // This listener comes on top of the one SetUp added under the same key; both are called, as the
  // order checked below still holds this event.
  QMGameEvent::getInstance()->addListener("GAME_EVENT_DID_UFO_LEVEL_UP", "ZDSceneHomeUFOTest", [&](void*) {
    seen.push_back("did: effect " + effect()->getAnimation()->getCurrentMovementID());
  });
  QMGameEvent::getInstance()->addListener("GAME_EVENT_UFO_LEVEL_UP_FINISHED", "ZDSceneHomeUFOTest",
                                          [&](void*) { seen.push_back("finished: level " + homeLevel()); });
  home->drawUFODetail();
  home->doUFOLevelup("100001");
  advance(1.5);
  takeRewards();
  // Before the level-up effect the mark still plays; after the redraw the level is the new one.
  EXPECT_EQ(seen, (std::vector<std::string>{"did: effect レベルアップ可", "finished: level 2"}));
  std::vector<std::string> order;
  for (const std::string& event : events)
    if (event != "GAME_EVENT_BTN_OK") order.push_back(event);
  // Three reward events for the four rewards listed: the score has no window of its own.
  EXPECT_EQ(order, (std::vector<std::string>{"GAME_EVENT_DID_UFO_LEVEL_UP", "GAME_EVENT_GET_REWARD",
                                             "GAME_EVENT_GET_REWARD", "GAME_EVENT_GET_REWARD",
                                             "GAME_EVENT_UFO_LEVEL_UP_FINISHED"}));
}

TEST_F(ZDSceneHomeUFOTest, ThePictureCrossFadesOnlyWhenTheNewOneExists) {
  enter(kHoldsFirst);
  home->doUFOLevelup("100001");  // to level 5: "102" has its picture
  // After 0.2 seconds the fade is still running, so the old and the new picture exist side by
  // side.
  advance(0.2);
  ASSERT_NE(picture("preImg"), nullptr);
  EXPECT_EQ(picture("preImg")->getTextureFile(), "ufo101.png");
  EXPECT_EQ(picture()->getTextureFile(), "ufo102.png");
  EXPECT_EQ(picture()->getPosition(), kit::Vec2(10, 20));
  EXPECT_LT(picture()->getOpacity(), 255);
  advance(0.5);
  EXPECT_EQ(picture("preImg"), nullptr) << "the old picture goes";
  EXPECT_EQ(picture()->getOpacity(), 255);
  // A tap on the new picture opens the detail before the home is redrawn.
  tapUFO();
  EXPECT_TRUE(detailShown());
  takeRewards();

  user->addClearedQuestId("201002");  // nothing closes without asking
  // Taken before the second level-up so that the pet reward can be counted as a difference; the
  // detail lists it as x2, yet one pet is added.
  const size_t pets = user->getUserPetIdsAll().size();
  home->doUFOLevelup("100002");  // to level 20: "199" has no picture
  advance(0.5);
  // A new picture that does not exist leaves the current one in place, with no fade.
  EXPECT_EQ(picture("preImg"), nullptr);
  EXPECT_EQ(picture()->getTextureFile(), "ufo102.png");
  advance(1);
  // The field opens by the quest level: it has no reward window.
  EXPECT_EQ(takeRewards(), (std::vector<std::string>{"ほしねずみ|", "銅鉱石[H]|x4"}));
  EXPECT_EQ(user->getUserPetIdsAll().size(), pets + 1) << "one pet whatever its count";
  EXPECT_EQ(user->getNumPlayerItem("1001"), 4);
  EXPECT_EQ(user->getNumPlayerItem("100101"), 0) << "the field is no item";
  EXPECT_EQ(user->getNumPlayerItem("1010"), 0);
  EXPECT_EQ(user->getUserQuestLevel(), 20);
}

// The normal quests closing at 20 are 201001 and 201002; at 5, 200101.
TEST_F(ZDSceneHomeUFOTest, TheLevelUpAsksBeforeNormalQuestsClose) {
  // The count in left tells whether the level-up ran at once: 3 - 2 = 1 of "1000" or 1 - 1 = 0 of
  // "1010" when nothing is asked, and the untouched count while the question waits.
  const struct {
    const char* cleared;
    bool asks;
    const char* item;  // what the quest asks for: 3 "1000" held, 1 "1010"
    int left;
  } cases[] = {
      {R"({})", true, "1000", 3},
      {R"({"200101":"1"})", false, "1000", 1},
      {R"({"100001":"1"})", false, "1010", 0},  // 201001 comes first, whatever follows it
      {R"({"100001":"1","201001":"1"})", true, "1010", 1},
      {R"({"100001":"1","201001":"1","201002":"1"})", false, "1010", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cleared);
    enter(std::string(R"({"coin":150,"items":{"1000":"3","1010":"1"},"clearedQuestIds":)") + c.cleared + "}");
    tapUFO();
    tapLevelUp();
    EXPECT_EQ(question() != nullptr, c.asks);
    EXPECT_EQ(user->getNumPlayerItem(c.item), c.left);
  }
}

TEST_F(ZDSceneHomeUFOTest, TheWarningsCancelRearmsTheDetailAndItsOkLevelsUp) {
  // 200101 is not cleared here and closes at 5, so this level-up has to ask first.
  enter(R"({"coin":150,"items":{"1000":"3"}})");
  tapUFO();
  tapLevelUp();
  ASSERT_NE(question(), nullptr);
  EXPECT_EQ(text(question(), "title") + "|" + text(question(), "label"), "s119|s120");
  // Cancel takes nothing and leaves the detail open, ready for a second try.
  answer(false);
  EXPECT_TRUE(detailShown());
  EXPECT_EQ(user->getCoin(), 150);
  tapLevelUp();
  ASSERT_NE(question(), nullptr) << "the button answers again";
  answer(true);
  EXPECT_EQ(user->getCoin(), 90) << "150, less the 100 delivered, with the 40 of the rewards";
  EXPECT_EQ(user->getUserQuestLevel(), 5);
}

}  // namespace
}  // namespace qmtest
