/*
 * Drives the feed pane of the pet detail screen with simulated touches and checks what a drag, a
 * drop or a tap leaves behind. Each test stores its pets and items and enters the home scene
 * through openFeedPane, then finds foods by their place in the grid. Results are read from the
 * user data, the widgets, the recorded events and the sound effects. The recorded events and
 * effects build up over a test, so they are cleared just before the action whose output is
 * checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PetFeedFixture.h"
#include "data/ZDUserData.h"
#include "kit/SimpleAudioEngine.h"
#include "kit/ui/Button.h"
#include "kit/ui/ListView.h"
#include "kit/ui/LoadingBar.h"

namespace {

bool played(const std::vector<std::string>& effects, const std::string& name) {
  return std::find(effects.begin(), effects.end(), name) != effects.end();
}

// The feed pane on screen for a pet: jewels 201 to 209 give 10 experience
// (203 gives 65); species 10000 likes 201.
class ZDSceneHomePetFeedGridTest : public qmtest::PetFeedTest {
 protected:
  // The base set-up has to run first, because the text file goes into its temporary directory. The
  // labels checked below are the texts loaded here, such as "満腹" for "s122".
  void SetUp() override {
    PetFeedTest::SetUp();
    qmtest::writeFile(tempDir() / "GridTexts.plist",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key><dict>"
                      "<key>s122</key><string>満腹</string><key>s123</key><string>最大レベル</string>"
                      "<key>s324</key><string>アイテム</string><key>s325</key><string>満タン</string>"
                      "<key>s326</key><string>使う?</string><key>s401</key><string>使う</string>"
                      "<key>s023</key><string>やめる</string><key>s327</key><string>宝石</string>"
                      "<key>s020</key><string>とじる</string><key>s232</key><string>あと__n__回</string></dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "GridTexts.plist").string()));
    // Each event is recorded as its name, followed by a colon and the payload if there is one. The
    // payload is read as a C string, so an event added to this list must carry text or null. The
    // lambda copies the name pointer, which stays valid after the loop because it points to a
    // string literal.
    for (const char* name : {"GAME_EVENT_PET_GET_EXP", "GAME_EVENT_FEED", "GAME_EVENT_BEFORE_PET_LEVEL_UP"})
      QMGameEvent::getInstance()->addListener(name, "FeedGridTest", [this, name](void* data) {
        events.push_back(std::string(name) + (data ? std::string(":") + static_cast<const char*>(data) : ""));
      });
    QMUserConfig::getInstance()->setString("petdetail_disp_type", "pet");
  }

  // "10" (10000) at exp 0, "13" at its cap of level 10, "14" without
  // feeds; seven of the first eight jewel kinds and the ninth owned in
  // normal quality, the medicine twice.
  ZDSceneHome* openFeedPane(const std::string& userPetId, const std::string& quality = "normal") {
    // The last feed of "14" is set to the present, since entering the home scene refills feeds by
    // the time passed. With an older time "14" would no longer stand at 0 feeds when its tests
    // begin.
    const std::string now = nowText();
    document(R"({"petIds":{"10":"10000","13":"10000","14":"10001"},"petExp":{"10":"0","13":"1480","14":"0"},)"
             R"("petMaxLv":{"13":"10"},"petNumFeed":{"10":"10","13":"10","14":"0"},)"
             R"("petLastFeed":{"14":")" + now + R"("},)"
             R"("items":{"2010":"3","2030":"2","2040":"1","2050":"1","2060":"1","2070":"1","2080":"1",)"
             R"("2090":"1","5010":"2"}})");
    // The stored quality decides which tab the pane opens with, so it has to be set before the
    // detail is shown: "item" brings up the medicine in place of the jewels.
    QMUserConfig::getInstance()->setString("petdetail_feed_quality_type", quality);
    // The player is past the feeding tutorial, which opens the detail pane.
    ZDUserData::getInstance()->setFlag("tutorial_pet_feed_finished", true);
    // A failed entry is passed on as null, which the tests catch with ASSERT_TRUE before they
    // touch the scene.
    ZDSceneHome* home = enterHome();
    if (!home) return nullptr;
    home->showPetDetail(userPetId, "normal", nullptr, nullptr, nullptr);
    advance(0.5);
    return home;
  }
  // The feed list is a list of lists, one inner list per row. A row of another type stays in the
  // result as null, so the row count remains true and food() can skip it. Without the list the
  // result is empty.
  static std::vector<kit::ui::ListView*> rows(ZDSceneHome* home) {
    std::vector<kit::ui::ListView*> found;
    if (auto* list = widget<kit::ui::ListView>(home, "g_feed_list"))
      for (kit::ui::Widget* row : list->getItems()) found.push_back(dynamic_cast<kit::ui::ListView*>(row));
    return found;
  }
  // Turns a running index into a row and a column of the grid with four foods to a row: index 5 is
  // row 1, column 1. An index past the last row, or past the end of a short row, gives null.
  static kit::ui::Widget* food(ZDSceneHome* home, size_t index) {
    const auto all = rows(home);
    const size_t row = index / 4, column = index % 4;
    if (row >= all.size() || !all[row] || column >= all[row]->getItems().size()) return nullptr;
    return all[row]->getItems()[column];
  }
  // The sprite exists while a food is held and is gone after the release, so null here means that
  // nothing is being dragged.
  static kit::Node* foodSprite(ZDSceneHome* home) { return home->getChildByName("feedFood"); }
  ZDUserData* user() const { return ZDUserData::getInstance(); }
  kit::ui::Widget* smallBox(ZDSceneHome* home) { return widget(home, "g_message_box"); }
};

TEST_F(ZDSceneHomePetFeedGridTest, TheGridShowsTheOwnedFoodsOfTheFirstEightKindsInRowsOfFour) {
  ZDSceneHome* home = openFeedPane("10");
  ASSERT_TRUE(home);
  const auto shownRows = rows(home);
  ASSERT_EQ(shownRows.size(), 2u);
  ASSERT_TRUE(shownRows[0] && shownRows[1]);
  // Seven foods fill one row of four and leave three for the second.
  EXPECT_EQ(shownRows[0]->getItems().size(), 4u);
  EXPECT_EQ(shownRows[1]->getItems().size(), 3u);
  std::vector<std::string> names;
  for (size_t i = 0; i < 7; ++i) names.push_back(childText(food(home, i), "stso_name"));
  // An item id is the jewel number followed by a quality digit, 0 for normal, so "2010" is jewel
  // 201. 202 is missing because it is not owned, and 209 because it is the ninth kind, although
  // one is owned.
  EXPECT_EQ(names, (std::vector<std::string>{"宝石201", "宝石203", "宝石204", "宝石205", "宝石206", "宝石207",
                                             "宝石208"}));
  EXPECT_EQ(childText(food(home, 0), "stso_num"), "x3");
  EXPECT_TRUE(shown(food(home, 0)->getChildByName("fav")));
  EXPECT_FALSE(shown(food(home, 1)->getChildByName("fav")));
  EXPECT_FALSE(shown(food(home, 0)->getChildByName("hq")));
  EXPECT_TRUE(food(home, 0)->getChildByName("tmpData"));
  EXPECT_FALSE(shown(widget(home, "g_petdetail_feed_message")));
  EXPECT_EQ(childText(widget(home, "g_petdetail_feed_frame"), "stso_Label"), "宝石");

  // Nothing owned in high quality: the message and no rows.
  home->drawPetFeed("10", "high", "normal", nullptr, nullptr);
  EXPECT_TRUE(rows(home).empty());
  EXPECT_TRUE(shown(widget(home, "g_petdetail_feed_message")));
}

TEST_F(ZDSceneHomePetFeedGridTest, DroppingAFoodOnThePetFeedsItAndQueuesEachLevelCrossed) {
  ZDSceneHome* home = openFeedPane("10");
  ASSERT_TRUE(home);
  kit::ui::Widget* jewel = food(home, 1);  // 203: 65 experience, crossing 20 and 60
  kit::ui::Widget* picture = widget(home, "g_petdetail_petimg");
  ASSERT_TRUE(jewel && picture);
  const kit::Vec2 from = centreOf(jewel), onPet = centreOf(picture);
  // The touch alone picks the food up and shows the experience it would give, before any movement.
  qmtest::touchDown(from);
  EXPECT_TRUE(home->isFeedDragging);
  ASSERT_TRUE(foodSprite(home));
  EXPECT_EQ(text(home, "g_stso_petdetail_exp_get"), "65");
  EXPECT_TRUE(shown(widget(home, "g_gauge_frame_exp")));
  // A second food is not picked up while one is held.
  qmtest::touchDown(centreOf(food(home, 0)), 1);
  qmtest::touchUp(centreOf(food(home, 0)), 1);
  EXPECT_EQ(user()->getNumPlayerItem("2010"), 3);

  qmtest::touchMove(onPet);
  // Exactly one frame, because the sprite covers a third of the remaining way per frame: 300
  // points away it moves 100, and a second frame would carry it further.
  frames(1);
  const kit::Vec2 step = foodSprite(home)->getPosition();
  EXPECT_NEAR(step.x, from.x + (onPet.x - from.x) / 3, 0.01);
  EXPECT_NEAR(step.y, from.y + (onPet.y - from.y) / 3, 0.01);
  // The picture grows slightly while a food the pet can eat is held over it. For the pet without
  // feeds further down it stays at 1.
  EXPECT_FLOAT_EQ(picture->getScale(), 1.03f);
  // The back gauge grows to the end of the level over half a second.
  auto* back = widget<kit::ui::LoadingBar>(home, "g_petdetail_gauge_exp_back");
  // The 65 experience is more than the 20 that level 1 needs, so the preview heads for 100
  // percent. A quarter of a second is about halfway, and the 0.3 seconds after it pass the end of
  // the growth.
  advance(0.25);
  EXPECT_GT(back->getPercent(), 0.0f);
  EXPECT_LT(back->getPercent(), 100.0f);
  advance(0.3);
  EXPECT_FLOAT_EQ(back->getPercent(), 100.0f);

  // From here the list holds just what the drop sends. The comparison below covers the whole list,
  // so the order of the events counts too. The first two carry the pet's id and the last has no
  // payload.
  events.clear();
  qmtest::touchUp(onPet);
  EXPECT_FALSE(home->isFeedDragging);
  EXPECT_FALSE(foodSprite(home));
  EXPECT_EQ(user()->getPetExp("10"), 65);
  EXPECT_EQ(user()->getNumPlayerItem("2030"), 1);
  EXPECT_EQ(user()->getPetNumFeed("10"), 9);
  EXPECT_TRUE(home->isPetFedInDetail);
  EXPECT_EQ(events, (std::vector<std::string>{"GAME_EVENT_PET_GET_EXP:10", "GAME_EVENT_FEED:10",
                                              "GAME_EVENT_BEFORE_PET_LEVEL_UP"}));
  // Stops the test before front() and back(), which are undefined on an empty queue. An entry
  // pairs the pet with the level reached: 65 passes 20 for level 2 and 60 for level 3, but not 130
  // for level 4.
  ASSERT_FALSE(home->petLevelUpQueue.empty());
  EXPECT_EQ(home->petLevelUpQueue.front(), std::make_pair(std::string("10"), 2));
  EXPECT_EQ(home->petLevelUpQueue.back(), std::make_pair(std::string("10"), 3));
  // The pane is drawn again on the next frame with the new count.
  frames(2);
  // The food is looked up again instead of reading jewel, which belongs to the rows from before
  // the redraw.
  EXPECT_EQ(childText(food(home, 1), "stso_num"), "x1");
  // Opens the saved data to show that the feed was written out and not just changed in memory.
  ASSERT_TRUE(openStore());
  EXPECT_EQ(store->getDictionary("petExp").at("10"), "65");
}

// Three ways in which a food is not eaten, differing in when the pet refuses. Each part opens the
// pane anew with the full document, so the counts start from 3 again.
TEST_F(ZDSceneHomePetFeedGridTest, RefusalsAndReturnsUseNothing) {
  // Released beside the pet: the food goes back without a word.
  ZDSceneHome* home = openFeedPane("10");
  ASSERT_TRUE(home);
  qmtest::touchDown(centreOf(food(home, 0)));
  qmtest::touchMove(kit::Vec2(500, 20));
  qmtest::touchUp(kit::Vec2(500, 20));
  EXPECT_FALSE(foodSprite(home));
  EXPECT_FALSE(home->isFeedDragging);
  EXPECT_EQ(user()->getNumPlayerItem("2010"), 3);
  EXPECT_FALSE(shown(smallBox(home)));

  // A pet at its cap takes no food: "s123" at the touch.
  home = openFeedPane("13");
  ASSERT_TRUE(home);
  events.clear();
  qmtest::touchDown(centreOf(food(home, 0)));
  EXPECT_FALSE(home->isFeedDragging);
  EXPECT_FALSE(foodSprite(home));
  // The count is used as a yes or no, so other events sent by the same touch do not matter.
  EXPECT_TRUE(std::count(events.begin(), events.end(), "GAME_EVENT_BTN_CANCEL"));
  EXPECT_TRUE(shown(smallBox(home)));
  EXPECT_EQ(childText(smallBox(home), "label"), "最大レベル");
  // Lifts the finger so that the next part does not begin with a touch still down.
  qmtest::touchUp(centreOf(food(home, 0)));

  // A pet without feeds: "s122" on the drop, nothing used.
  home = openFeedPane("14");
  ASSERT_TRUE(home);
  kit::ui::Widget* picture = widget(home, "g_petdetail_petimg");
  qmtest::touchDown(centreOf(food(home, 0)));
  qmtest::touchMove(centreOf(picture));
  EXPECT_FLOAT_EQ(picture->getScale(), 1.0f);
  // Longer than the half second of the gauge's growth, so a preview would have been visible by
  // now.
  advance(0.6);
  EXPECT_FALSE(shown(widget(home, "g_petdetail_gauge_exp_back")));
  qmtest::touchUp(centreOf(picture));
  EXPECT_FALSE(foodSprite(home));
  EXPECT_EQ(user()->getNumPlayerItem("2010"), 3);
  EXPECT_EQ(user()->getPetExp("14"), 0);
  EXPECT_TRUE(shown(smallBox(home)));
  EXPECT_EQ(childText(smallBox(home), "label"), "満腹");
}

TEST_F(ZDSceneHomePetFeedGridTest, MedicineIsUsedAfterTheConfirmationAndRefusedAtFullFeeds) {
  ZDSceneHome* home = openFeedPane("14", "item");
  ASSERT_TRUE(home);
  ASSERT_EQ(rows(home).size(), 1u);
  kit::ui::Widget* medicine = food(home, 0);
  ASSERT_TRUE(medicine);
  EXPECT_EQ(childText(medicine, "stso_name"), "くすり");
  EXPECT_EQ(childText(medicine, "stso_num"), "x2");
  EXPECT_EQ(childText(widget(home, "g_petdetail_feed_frame"), "stso_Label"), "アイテム");
  // Forgets the sounds of the opening, so that the effects checked next come from the tap.
  kit::SimpleAudioEngine::getInstance()->reset();
  tap(medicine);
  frames(2);
  EXPECT_TRUE(played(effects(), "SE_001.aac"));
  EXPECT_EQ(text(home, "g_home_useitem_message"), "使う?");
  EXPECT_EQ(widget<kit::ui::Button>(home, "g_stso_home_useitem_btn_ok")->getTitleText(), "使う");
  tap(widget(home, "g_stso_home_useitem_btn_ok"));
  advance(1.0);
  // One medicine adds five feeds: 0 becomes 5, which the hunger text below repeats.
  EXPECT_EQ(user()->getPetNumFeed("14"), 5);
  EXPECT_EQ(user()->getNumPlayerItem("5010"), 1);
  EXPECT_TRUE(played(effects(), "SE_802.aac"));
  EXPECT_EQ(childText(food(home, 0), "stso_num"), "x1");
  EXPECT_EQ(text(home, "g_stso_petdetail_hunger_next"), "あと5回");

  // "10" has all its feeds: "s325" and "SE_002", nothing used.
  home = openFeedPane("10", "item");
  ASSERT_TRUE(home);
  kit::SimpleAudioEngine::getInstance()->reset();
  tap(food(home, 0));
  frames(2);
  EXPECT_TRUE(played(effects(), "SE_002.aac"));
  EXPECT_TRUE(shown(smallBox(home)));
  EXPECT_EQ(childText(smallBox(home), "label"), "満タン");
  // Still 2, since openFeedPane stored the document again after the first part had used one.
  EXPECT_EQ(user()->getNumPlayerItem("5010"), 2);
}

}  // namespace
