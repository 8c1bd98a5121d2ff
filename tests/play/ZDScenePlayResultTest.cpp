/*
 * Follows a finished dig through its result screen. doFinish() takes the reason; a clear first
 * shows a display that waits for a tap, while a failure goes straight on. Then the floors are
 * counted up, the rating event is sent, the experience is counted and the OK button appears.
 * resultTapState holds the current step and decides what a tap does, so the tests move time
 * forward and tap in exactly that order. Battle fields show a rank line in place of the floor
 * count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/armature/Armature.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Layout.h"
#include "kit/ui/ListView.h"
#include "kit/ui/LoadingBar.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"
#include "shell/ZDSceneBridge.h"

namespace {

using qmtest::writeFile;

// Opens digs at a chosen floor and records the result events by name. The events vector outlives a
// single dig, so a test that opens several clears it for each case.
class ZDScenePlayResultTest : public qmtest::ScenePlayTest {
 protected:
  void SetUp() override {
    ScenePlayTest::SetUp();
    for (const char* name : {"GAME_EVENT_FIELD_TREASURE_GET", "GAME_EVENT_SHOW_RESULT", "GAME_EVENT_RESULT_EXCELLENT",
                             "GAME_EVENT_RESULT_GOOD", "GAME_EVENT_RESULT_BAD", "GAME_EVENT_LEVEL_UP"})
      QMGameEvent::getInstance()->addListener(name, "Test", [this, name](void*) { events.push_back(name); });
  }
  // The ten-floor fixture field, experience 100, dug down to the floor.
  void openAt(int floor) {
    if (dig) {
      // The dig before goes first: its end releases the layouts' animations.
      kit::Director::getInstance()->replaceScene(kit::Scene::create());
      // These frames let the empty scene take over, so the old dig is gone before the next one
      // opens.
      frames(2);
    }
    dig = open();
    ASSERT_NE(dig, nullptr);
    advance(1.2);
    dig->fieldRow["経験値"] = "100";
    // The floor is an index from 0: 9 is the last of the ten floors and shows as B10/10.
    dig->field->currentFloor = floor;
  }
  kit::ui::Widget* widget(const std::string& name) const { return zdsh_widget(dig->widgetMap, name); }
  // Reads a label of either text class. A missing widget and a widget of another class both give
  // an empty string, so an empty result does not prove that the widget exists.
  std::string text(const std::string& name) const {
    kit::ui::Widget* w = widget(name);
    if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(w)) return font->getString();
    if (auto* label = dynamic_cast<kit::ui::Text*>(w)) return label->getString();
    return "";
  }
  void tapOverlay() { tap(widget("g_result_blackoverlay")); }
  // Counts the played effects whose file name contains the given part, so the folder and extension
  // do not matter.
  size_t seCount(const std::string& name) const {
    const std::vector<std::string> played = effects();
    return size_t(std::count_if(played.begin(), played.end(),
                                [&](const std::string& file) { return file.find(name) != std::string::npos; }));
  }
  bool has(const std::string& event) const { return std::count(events.begin(), events.end(), event) > 0; }
  // Gives null when no scene is running or when the running scene holds no bridge under that name,
  // which is the case until the dig has been left.
  static ZDSceneBridge* runningBridge() {
    kit::Scene* running = kit::Director::getInstance()->getRunningScene();
    return running ? dynamic_cast<ZDSceneBridge*>(running->getChildByName("ZDSceneBridge")) : nullptr;
  }

  ZDScenePlay* dig = nullptr;
  std::vector<std::string> events;
};

// The steps seen in resultTapState are 0 while the screen appears, 3 during the floor count, 5
// during the experience count and 6 once OK is shown. A clear adds 1, its display waiting for a
// tap, and 4, a floor count cut short by a tap.
TEST_F(ZDScenePlayResultTest, AFailureSkipsTheClearDisplayAndCountsToOk) {
  openAt(2);
  dig->gainedItemIds = {"1000", "1000", "1000"};
  dig->doFinish("スタミナ切れ");
  EXPECT_FALSE(has("GAME_EVENT_FIELD_TREASURE_GET"));
  EXPECT_EQ(seCount("SE_302"), 0u) << "no celebration";
  // Floor index 2 means three of ten floors, so 100 experience gives 100 x 3 / 10 = 30 points.
  EXPECT_EQ(text("g_result_exp_gained"), "30pt");
  EXPECT_EQ(text("g_result_label_floor"), "B0/10");
  EXPECT_EQ(dig->resultTapState, 0) << "the result screen is appearing";
  tapOverlay();
  EXPECT_EQ(dig->resultTapState, 0) << "a tap before the floor count does nothing";

  advance(0.55);
  EXPECT_TRUE(has("GAME_EVENT_SHOW_RESULT"));
  EXPECT_EQ(dig->resultTapState, 3);
  frames(5);
  EXPECT_EQ(text("g_result_label_floor"), "B2/10");
  advance(0.2);
  EXPECT_EQ(text("g_result_label_floor"), "B3/10") << "the count stops at the floor reached";
  EXPECT_TRUE(has("GAME_EVENT_RESULT_BAD")) << "floor index 2 of 9 is below two thirds";
  EXPECT_EQ(dig->resultTapState, 5);

  // 30 points at 30 a second: one second.
  kit::ui::Widget* ok = widget("g_stso_result_btn_ok");
  // The count began within the 0.2 s before. Another 0.7 s still falls inside its one second, and
  // the 0.4 s after that passes its end.
  advance(0.7);
  EXPECT_FALSE(ok->isVisible());
  EXPECT_GT(dig->shownExp, 0);
  EXPECT_LT(dig->shownExp, 30);
  advance(0.4);
  EXPECT_EQ(dig->shownExp, 30);
  EXPECT_EQ(dig->resultTapState, 6);
  EXPECT_TRUE(ok->isVisible());

  // The minerals kept: half of three rounded up.
  auto* list = dynamic_cast<kit::ui::ListView*>(widget("g_result_list_kouseki"));
  // The list's items are rows, and a row is itself a list holding the mineral entries.
  ASSERT_EQ(list->getItems().size(), 1u);
  auto* row = dynamic_cast<kit::ui::ListView*>(list->getItems()[0]);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->getItems().size(), 1u);
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(row->getItems()[0]->getChildByName("num"))->getString(), "x2");

  // OK counts the day's results, saves them and goes home.
  dig->dailyQuestIds = {"100", "220"};
  tap(ok);
  // No frame runs between the two taps, so the guard against a second OK has to work at once, not
  // when the scene changes.
  tap(ok);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "GAME_EVENT_BTN_OK"), 1) << "OK is taken once";
  // The values are read back from the store, which shows that they were saved and not just counted
  // in the scene.
  ASSERT_TRUE(openStore());
  const auto& daily = store->getDictionary("dailyquest");
  EXPECT_EQ(qm_mvss(daily, "100_val", ""), "1");
  EXPECT_EQ(qm_mvss(daily, "220_val", ""), "1");
  EXPECT_EQ(qm_mvss(daily, "200_val", ""), "") << "not a quest of today";
  advance(1.0);
  ZDSceneBridge* bridge = runningBridge();
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->getNextScene(), ZDSceneBridge::SCENE_TYPE_HOME);
}

TEST_F(ZDScenePlayResultTest, AClearShowsItsTreasureAndGoesOnWithoutTheMissingAnimations) {
  openAt(9);
  dig->doFinish("クリア");
  // The layout has no "TreasureGet出現": the display waits for its tap at once.
  EXPECT_TRUE(has("GAME_EVENT_FIELD_TREASURE_GET"));
  EXPECT_EQ(dig->resultTapState, 1);
  EXPECT_EQ(seCount("SE_302"), 1u);
  tapOverlay();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "GAME_EVENT_BTN_OK"), 1);
  advance(0.55);
  EXPECT_EQ(dig->resultTapState, 3);
  // A tap during the floor count jumps to its end at the next tick.
  tapOverlay();
  EXPECT_EQ(dig->resultTapState, 4);
  // A little more than one 0.06 s tick of the floor count, enough for the tap to take effect.
  advance(0.07);
  EXPECT_EQ(text("g_result_label_floor"), "B10/10");
  EXPECT_TRUE(has("GAME_EVENT_RESULT_EXCELLENT")) << "a treasure was won";
  // Excellent waits 0.5 s before the experience count.
  EXPECT_EQ(dig->resultTapState, 4);
  advance(0.5);
  EXPECT_EQ(dig->resultTapState, 5);
  // A tap during the experience count jumps to its final value in the same way.
  tapOverlay();
  frames(2);
  EXPECT_EQ(dig->shownExp, 105);
  EXPECT_TRUE(has("GAME_EVENT_LEVEL_UP")) << "a level crossed on the way is still shown";
  EXPECT_TRUE(widget("g_result_frame_lvup")->isVisible());
  EXPECT_TRUE(widget("g_stso_result_btn_ok")->isVisible());
}

// The clear display's and the result's widgets of a time-attack or battle
// field, which the fixture's layout lacks.
class ZDScenePlayClearDisplayTest : public ZDScenePlayResultTest {
 protected:
  void SetUp() override {
    ZDScenePlayResultTest::SetUp();
    // The medal's name goes in place of __name__ in s276, in brackets when there is a medal:
    // ランク[金メダル]. A lost battle puts s277 there, without brackets: ランクなし.
    strings({{"s220", "銅メダル"}, {"s221", "銀メダル"}, {"s222", "金メダル"}, {"s060", "コイン"}, {"s066", "獲得"},
             {"s276", "ランク__name__"}, {"s277", "なし"}});
    // The clear effects' movements, one second each.
    std::string movements;
    for (const char* name : {"TreasureGet", "ボスクリア"})
      movements += std::string(movements.empty() ? "" : ",") + R"({"name":")" + name +
                   R"(","frame_count":60,"duration_to":0,"loop":false,"bones":{}})";
    // Written during set-up, before a test opens its scene. The movements need no bone data,
    // because the tests read just the id of the one playing.
    writeFile(tempDir() / "Anim_Play.ExportJson",
              R"({"armatures":[{"name":"Anim_Play","bones":[{"name":"fx","parent":"","displays":[]}]}],)"
              R"("animations":[{"name":"Anim_Play","movements":[)" + movements + R"(]}],"config_file_path":[]})");
  }
  // Call it after openAt() and before doFinish(): a newly opened dig has its own widgetMap, and
  // the display looks for these widgets when the dig ends.
  void addWidgets() {
    ASSERT_NE(dig, nullptr);
    ASSERT_NE(widget("g_result_blackoverlay"), nullptr);
    kit::Node* parent = widget("g_result_blackoverlay")->getParent();
    for (const char* name : {"g_result_clear_effect_reward", "g_result_clear_img_reward", "g_boss_clear_effect",
                             "g_result_rankmedal"}) {
      kit::ui::Layout* holder = kit::ui::Layout::create();
      holder->setName(name);
      holder->setContentSize(kit::Size(100, 60));
      parent->addChild(holder);
      // Adding the node to the parent is not enough, since zdsh_widget() finds widgets through
      // this map.
      dig->widgetMap[name] = holder;
    }
    for (const char* name : {"g_result_clear_name_reward", "g_result_clear_num_coin", "g_result_label_10"}) {
      kit::ui::Text* label = kit::ui::Text::create("-", "", 20);
      label->setName(name);
      parent->addChild(label);
      dig->widgetMap[name] = label;
    }
  }
  // Gives the first armature among the direct children, or null when the holder is missing or has
  // none, so a display that did not play reads as null.
  static kit::armature::Armature* armatureIn(kit::Node* holder) {
    if (!holder) return nullptr;
    for (kit::Node* child : holder->getChildren())
      if (auto* armature = dynamic_cast<kit::armature::Armature*>(child)) return armature;
    return nullptr;
  }
  // Gives the file of the first picture directly under the holder. A missing holder and one
  // without a picture both give an empty string.
  static std::string pictureIn(kit::Node* holder) {
    if (!holder) return "";
    for (kit::Node* child : holder->getChildren())
      if (auto* image = dynamic_cast<kit::ui::ImageView*>(child)) return image->getTextureFile();
    return "";
  }
};

// A time-attack clear shows the best medal the time earned (none better
// after a recover chance) with its name and the field's coins.
TEST_F(ZDScenePlayClearDisplayTest, ATimeAttackClearShowsItsMedalAndCoins) {
  struct Case {
    int usedSeconds;
    bool recovered;
    const char* picture;
    const char* name;
  } cases[] = {
      {20, false, "t_medal_4.png", "金メダル"}, {45, false, "t_medal_2.png", "銀メダル"},
      {80, false, "t_medal_1.png", "銅メダル"}, {20, true, "t_medal_1.png", "銅メダル"},
  };
  // With limits of 30, 60 and 100 s, 20 s earns gold, 45 s silver and 80 s bronze. The last case
  // repeats the 20 s but with a recover chance used, which brings gold down to bronze.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usedSeconds);
    openAt(9);
    addWidgets();
    events.clear();
    dig->isTimeAttack = true;
    // The field's values are set again in each pass, because openAt() has just opened a new dig.
    dig->fieldRow["制限時間"] = "100";
    dig->fieldRow["経過時間1"] = "30";
    dig->fieldRow["経過時間2"] = "60";
    dig->fieldRow["コイン"] = "50";
    dig->timeLimit = 100;
    dig->elapsedTime = float(c.usedSeconds);
    dig->usedRecoverChance = c.recovered;
    dig->doFinish("クリア");
    EXPECT_EQ(pictureIn(widget("g_result_clear_img_reward")), c.picture);
    EXPECT_EQ(widget("g_result_clear_img_reward")->getOpacity(), 0) << "the appearance fades it in";
    EXPECT_EQ(text("g_result_clear_name_reward"), c.name);
    // The line joins the field's coin value with the texts s060 and s066.
    EXPECT_EQ(text("g_result_clear_num_coin"), "50コイン獲得");
    kit::armature::Armature* effect = armatureIn(widget("g_result_clear_effect_reward"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getAnimation()->getCurrentMovementID(), "TreasureGet");
    EXPECT_TRUE(has("GAME_EVENT_FIELD_TREASURE_GET"));
    EXPECT_EQ(pictureIn(widget("g_result_img_reward")), "") << "not the treasure display";
    EXPECT_EQ(dig->resultTapState, 1);
    tapOverlay();
    advance(0.55);
    EXPECT_TRUE(has("GAME_EVENT_SHOW_RESULT"));
  }
}

// A boss clear plays its own display; the result then names the rank medal
// of the turns taken (here none, against the field's turn limits) in place
// of the floor count, or no rank after a lost battle.
TEST_F(ZDScenePlayClearDisplayTest, ABossClearShowsItsDisplayAndTheRankMedal) {
  struct Case {
    const char* kind;
    const char* limit1;
    const char* limit2;
    bool clearDisplay;
    const char* line;
  } cases[] = {{"討伐成功", "0", "0", true, "ランク[金メダル]"},
               {"討伐成功", "-1", "0", true, "ランク[銀メダル]"},
               {"討伐成功", "-1", "-1", true, "ランク[銅メダル]"},
               {"討伐失敗", "0", "0", false, "ランクなし"}};
  // No turns are taken, so a limit of 0 is met and a limit of -1 cannot be. Limits 0 and 0 give
  // gold, -1 and 0 give silver, and -1 twice leaves bronze. The lost battle has gold's limits and
  // still gets no rank.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.limit1 + " " + c.limit2);
    openAt(9);
    addWidgets();
    events.clear();
    dig->isBattleField = true;
    dig->fieldRow["経過時間1"] = c.limit1;
    dig->fieldRow["経過時間2"] = c.limit2;
    dig->doFinish(c.kind);
    kit::armature::Armature* effect = armatureIn(widget("g_boss_clear_effect"));
    EXPECT_EQ(effect != nullptr, c.clearDisplay);
    EXPECT_EQ(has("GAME_EVENT_FIELD_TREASURE_GET"), c.clearDisplay);
    EXPECT_EQ(widget("g_result_clear_img_reward")->getChildrenCount(), 0u) << "no time-attack display";
    if (c.clearDisplay) {
      EXPECT_EQ(effect->getAnimation()->getCurrentMovementID(), "ボスクリア");
      EXPECT_EQ(dig->resultTapState, 1);
      // The display of a won battle waits for this tap; a lost battle has none and goes on by
      // itself.
      tapOverlay();
      EXPECT_FALSE(widget("g_boss_clear_effect")->isVisible()) << "hidden as the display leaves";
    }
    advance(0.55);
    EXPECT_TRUE(has("GAME_EVENT_SHOW_RESULT"));
    EXPECT_FALSE(widget("g_result_label_floor")->isVisible()) << "no floor count after a battle";
    advance(0.2);
    EXPECT_EQ(text("g_result_label_10"), c.line);
    // The holder was added empty, so its one child after a win is the medal and a lost battle
    // leaves it empty.
    EXPECT_EQ(widget("g_result_rankmedal")->getChildrenCount(), c.clearDisplay ? 1u : 0u) << "the medal's sprite";
  }
}

TEST_F(ZDScenePlayResultTest, RatingFollowsTheFloorsReached) {
  struct Case {
    int floor;
    const char* rating;
  };
  // Ten floors: good from index ceiling(9 x 2 / 3) = 6.
  for (const Case& c : {Case{5, "GAME_EVENT_RESULT_BAD"}, Case{6, "GAME_EVENT_RESULT_GOOD"}, Case{0, "GAME_EVENT_RESULT_BAD"}}) {
    SCOPED_TRACE(c.floor);
    events.clear();
    openAt(c.floor);
    dig->doFinish("スタミナ切れ");
    // Allows 0.55 s for the screen to appear, then 0.06 s for each of the floor + 1 floors counted
    // and one tick to spare. Floor index 6 waits 0.55 + 0.06 x 8 = 1.03 s.
    advance(0.55 + 0.06 * (c.floor + 2));
    EXPECT_TRUE(has(c.rating));
    // Counts the events that start with the rating prefix, so a second rating sent beside the
    // expected one would fail the test.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.rfind("GAME_EVENT_RESULT_", 0) == 0; }),
              1);
  }
}

TEST_F(ZDScenePlayResultTest, TheExperienceCountLastsAtMostFourSeconds) {
  struct Case {
    int64_t gain;
    double seconds;
  };
  // At 30 points a second, 60 points take 2 s. 300 points would take 10 s and are held to 4, and a
  // gain of 0 takes no time.
  for (const Case& c : {Case{60, 2.0}, Case{300, 4.0}, Case{0, 0.0}}) {
    SCOPED_TRACE(c.gain);
    openAt(0);
    dig->startExp = 1000;
    dig->expAfterPlay = 1000 + c.gain;
    // Called directly with totals set by hand, so doFinish() does not work out a gain of its own.
    // The empty summary shows no clear display, and the floor count starts without a tap.
    dig->showClearDisplay(ZDScenePlay::FinishSummary{});
    advance(0.55);
    ASSERT_EQ(dig->resultTapState, 3);
    tapOverlay();
    advance(0.07);
    // Nothing to count ends the count on its first frame.
    ASSERT_EQ(dig->resultTapState, c.gain > 0 ? 5 : 6);
    if (c.seconds > 0) {
      // Stops 0.1 s before the expected end, where the count must still be running; the 0.3 s
      // below then carries it past the end.
      advance(c.seconds - 0.1);
      EXPECT_EQ(dig->resultTapState, 5);
      EXPECT_LT(dig->shownExp, 1000 + c.gain);
    }
    advance(0.3);
    EXPECT_EQ(dig->resultTapState, 6);
    EXPECT_EQ(dig->shownExp, 1000 + c.gain);
  }
}

TEST_F(ZDScenePlayResultTest, TheGaugeFillsBetweenLevelTotals) {
  openAt(0);
  auto* gauge = dynamic_cast<kit::ui::LoadingBar*>(widget("g_result_gauge_exp"));
  ASSERT_NE(gauge, nullptr);
  // Level 2 spans 100 to 300.
  dig->shownExp = 150;
  // The argument is the level and shownExp the points: (150 - 100) / (300 - 100) fills a quarter
  // of the gauge.
  dig->drawResultExpGauge(2);
  EXPECT_FLOAT_EQ(gauge->getPercent(), 25.0f);
  EXPECT_TRUE(gauge->isVisible());
  EXPECT_EQ(text("g_result_exp"), "150pt");
  // Level 4 has no row: its total reads 0, not above level 3's, and the
  // gauge stays empty.
  dig->shownExp = 700;
  dig->drawResultExpGauge(4);
  EXPECT_FLOAT_EQ(gauge->getPercent(), 0.0f);
  EXPECT_FALSE(gauge->isVisible());
}

TEST_F(ZDScenePlayResultTest, GainedMineralsTwoToARowInIdOrder) {
  openAt(0);
  dig->isBattleField = true;
  // Four items of three kinds, given out of order: the first row has to hold 1000 and 1001, the
  // second 2050.
  dig->gainedItemIds = {"2050", "1001", "1000", "1000"};
  dig->showGainedItems(false);
  auto* list = dynamic_cast<kit::ui::ListView*>(widget("g_result_list_kouseki"));
  ASSERT_EQ(list->getItems().size(), 2u);
  auto entries = [&](size_t row) { return dynamic_cast<kit::ui::ListView*>(list->getItems()[row])->getItems(); };
  ASSERT_EQ(entries(0).size(), 2u);
  ASSERT_EQ(entries(1).size(), 1u);
  auto num = [](kit::ui::Widget* entry) { return dynamic_cast<kit::ui::Text*>(entry->getChildByName("num"))->getString(); };
  // A lost battle keeps nothing.
  EXPECT_EQ(num(entries(0)[0]), "x0");
  EXPECT_EQ(num(entries(1)[0]), "x0");
  dig->showGainedItems(true);
  // Still two rows after the second call, so the list is rebuilt and not added to. A won battle
  // keeps the full counts, without the halving of a failed dig.
  ASSERT_EQ(list->getItems().size(), 2u);
  EXPECT_EQ(num(entries(0)[0]), "x2") << "1000 first";
  EXPECT_EQ(num(entries(0)[1]), "x1");
  EXPECT_EQ(num(entries(1)[0]), "x1");
}

}  // namespace
