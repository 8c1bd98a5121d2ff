/*
 * Drives two pop-ups with simulated touches: a window that announces one reward, and a list of the
 * effects a set of pets brings. The window ignores touches until its show animation has ended; the
 * next touch sends the OK event and closes it, and the close callback may draw another reward. The
 * effect list is joined from two CSV tables, one by pet and one by effect, and can change its mode
 * while open. Its close callback runs while the panel is still shown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/ZDMstPet.h"
#include "foundation/services/QMCSVData.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperRewards.h"
#include "tests/support/shell/SceneUiFixture.h"

using namespace kit;

namespace {

class RewardsWindowTest : public qmtest::SceneUiTest {
 protected:
  void SetUp() override {
    SceneUiTest::SetUp();
    addSampleSpriteFrames();
    // The fixture file is packed under the entry name that loadLayout asks for below, which
    // differs from its name on disk.
    archive = packArchive({{"SceneHomeUi_001.ExportJson",
                            qmtest::readFile(qmtest::fixturesDir() / "ui" / "RewardsWindow.ExportJson")}});
    ASSERT_NE(loadLayout(archive, "SceneHomeUi_001.ExportJson"), nullptr);
  }
  ui::Widget* window() { return widgets.at("g_reward_window"); }
  ui::Widget* background() { return widgets.at("g_reward_window_bg"); }
  std::string panelText(const char* child) {
    return widgets.at("g_reward_window_panel")->getChildByName<ui::Text>(child)->getString();
  }
  // Taps a fixed screen point and not a given widget, so what receives the touch depends on what
  // is there at that moment.
  void touchBackground() { tapAt(Vec2(10, 10)); }
  // The show or hide animation (12 frames) runs to its end.
  void settle() { frames(15); }
  int closed = 0;
};

TEST_F(RewardsWindowTest, ShowsTheRewardAndClosesOnceOnATouchAfterItHasAppeared) {
  zdsh_drawRewardsWindow(widgets, "icon_def_kouseki.png", "エメラルド", "3", "プレゼント", true, [&] { ++closed; });
  EXPECT_TRUE(window()->isVisible());
  EXPECT_EQ(panelText("title"), "プレゼント");
  EXPECT_EQ(panelText("name"), "エメラルド");
  EXPECT_EQ(panelText("num"), "x3");
  auto* icon = widgets.at("g_reward_window_panel")->getChildByName<ui::ImageView>("icon");
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(icon->getTextureFile(), "icon_def_kouseki.png");
  EXPECT_TRUE(widgets.at("g_reward_window_panel")->getChildByName("first")->isVisible());

  // Five of the 12 frames have run, so this touch falls inside the show animation. That sent is
  // still empty after settling shows the touch was dropped, not kept for later.
  frames(5);
  touchBackground();  // during the show animation
  settle();
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(window()->isVisible());

  touchBackground();
  frames(3);
  touchBackground();  // during the hide animation
  settle();
  touchBackground();  // on the hidden window
  settle();
  EXPECT_FALSE(window()->isVisible());
  // Four touches gave one event and one callback; the two during the animations and the one on the
  // hidden window count for nothing.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(sent, std::vector<std::string>{"GAME_EVENT_BTN_OK"});
}

TEST_F(RewardsWindowTest, BackgroundOutsideTheWindowClosesItOnlyOnce) {
  // A layout whose touch area stays on screen when the window hides.
  kit::RefPtr<ui::Widget> bg(background());
  // bg holds a reference across the move. removeFromParent gives up the parent's, and without
  // another the node could be freed before addChild.
  bg->removeFromParent();
  scene->addChild(bg.get());
  zdsh_drawRewardsWindow(widgets, "icon_def_kouseki.png", "名前", "1", "題", false, [&] { ++closed; });
  settle();
  touchBackground();
  settle();
  // The background no longer disappears with the window, so this touch does reach it. The helper
  // itself has to remember that the window is closed.
  touchBackground();
  settle();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(RewardsWindowTest, RewardWithoutCountShowsNoNumberAndNoFirstMark) {
  zdsh_drawRewardsWindow(widgets, "missing_icon.png", "コイン", "", "ログインボーナス", false, [] {});
  // An empty count gives an empty text and not a lone "x"; the count "3" in the first test became
  // "x3".
  EXPECT_EQ(panelText("num"), "");
  EXPECT_FALSE(widgets.at("g_reward_window_panel")->getChildByName("first")->isVisible());
  EXPECT_FALSE(widgets.at("g_reward_window_panel")->getChildByName("icon")->isVisible());
}

TEST_F(RewardsWindowTest, CloseCallbackShowsTheNextRewardOfAChain) {
  std::vector<std::string> rewards = {"一つ目", "二つ目", "三つ目"};
  std::vector<std::string> seen;
  // A std::function, so that the lambda can call itself. The callbacks hold it and both vectors by
  // reference, which works because they run before this test ends.
  std::function<void(size_t)> show = [&](size_t i) {
    if (i == rewards.size()) {
      seen.push_back("done");
      return;
    }
    // i is copied: it is a parameter of show, which has returned by the time the window closes.
    zdsh_drawRewardsWindow(widgets, "icon_def_kouseki.png", rewards[i], "1", "報酬", false, [&, i] {
      seen.push_back(rewards[i]);
      show(i + 1);
    });
  };
  show(0);
  for (int i = 0; i < 3; ++i) {
    settle();
    touchBackground();
    // This second touch comes while the window is closing and must not use up the next reward: six
    // touches close three windows and send three events.
    touchBackground();
    settle();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"一つ目", "二つ目", "三つ目", "done"}));
  EXPECT_FALSE(window()->isVisible());
  EXPECT_EQ(sent.size(), 3u);
}

TEST_F(RewardsWindowTest, WindowWithoutItsPanelDoesNothing) {
  // Leaves the panel out of the map. The window must then stay hidden and take no touch, so the
  // callback does not run either.
  WidgetNameMap windowOnly{{"g_reward_window", window()}, {"g_reward_window_bg", background()}};
  zdsh_drawRewardsWindow(windowOnly, "icon_def_kouseki.png", "名前", "1", "題", false, [&] { ++closed; });
  settle();
  touchBackground();
  settle();
  EXPECT_FALSE(window()->isVisible());
  EXPECT_EQ(closed, 0);
}

// A column name joins a slot and a level step: 効果1-10 is slot 1 from step 10. Pet 10001 thus has
// 101 in slot 1 at first and 102 from step 10. Effect 999 of pet 10002 has no row in kMstKouka and
// brings no row to the list.
const char kMstPet[] =
    "id,名前,効果1-1,効果2-1,効果3-1,効果4-1,効果1-10,効果2-10\n"
    "10001,ペットA,101,205,,,102,205\n"
    "10002,ペットB,101,1010,999,,101,1010\n";
// The third column explains an effect in normal mode, the fourth in battle mode. An awakening
// count moves the explanation down the ids: 101 with count 2 keeps the name of 101 but takes the
// text of 103.
const char kMstKouka[] =
    "id,名称,効果,戦闘効果\n"
    "101,採掘力アップ,採掘力が少し上がる,攻撃力が少し上がる\n"
    "102,採掘力アップ中,採掘力が上がる,攻撃力が上がる\n"
    "103,採掘力アップ大,採掘力が大きく上がる,攻撃力が大きく上がる\n"
    "205,鉱石発見,鉱石が見つかりやすい,回復する\n"
    "1010,体力アップ,体力が上がる,防御が上がる\n";

class PetKoukaListTest : public qmtest::SceneUiTest {
 protected:
  void SetUp() override {
    SceneUiTest::SetUp();
    ASSERT_NE(loadCommonLayout({{"MstPet.csv", kMstPet}, {"MstKouka.csv", kMstKouka}}), nullptr);
    // Has to precede the two tables, which load from this archive while they are constructed;
    // ZDMstPet is not even given a file name.
    QMCSVData::setZipInfo(archive, password());
    mstPet = std::make_unique<ZDMstPet>();
    mstKouka = std::make_unique<QMCSVData>("MstKouka.csv");
    ASSERT_FALSE(mstKouka->loadFailed);
  }
  void TearDown() override {
    // The archive setting is static and would outlast this test, so it is emptied again.
    QMCSVData::setZipInfo("", "");
    SceneUiTest::TearDown();
  }
  // The callback notes whether the panel is still visible at the moment it runs, which lets a test
  // check the order of closing and hiding.
  kit::Node* show(const std::vector<int>& pets, const std::vector<int>& levels,
                  const std::vector<ZDPetKakuseiData>& kakuseis, const std::string& mode) {
    return zdsh_showPetKoukaList("Ui_Common01.ExportJson", widgets, mstPet.get(), mstKouka.get(), pets, levels,
                                 kakuseis, mode, [this] { calls.push_back(panelShown() ? "closed, panel shown" : "closed"); });
  }
  bool panelShown() { return widgets.at("g_petkoukalist_list")->getParent()->getParent()->isVisible(); }
  // "name / explain" of every row, in order.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (ui::Widget* row : dynamic_cast<ui::ListView*>(widgets.at("g_petkoukalist_list"))->getItems())
      out.push_back(row->getChildByName<ui::Text>("name")->getString() + " / " +
                    row->getChildByName<ui::Text>("explain")->getString());
    return out;
  }
  ui::Button* button(const char* name) { return dynamic_cast<ui::Button*>(widgets.at(name)); }
  std::string title() { return dynamic_cast<ui::Text*>(widgets.at("g_stso_petkoukalist_title"))->getString(); }

  std::unique_ptr<ZDMstPet> mstPet;
  std::unique_ptr<QMCSVData> mstKouka;
  std::vector<std::string> calls;
};

// Rows are unique by id and count together: 101 without a count and 101 with count 2 are two rows.
// 1010 comes before 101, which neither numbers nor bare id strings would give; text with a
// separator after the id does, if that sorts after the digit 0, as the colon in "205:1" does.
TEST_F(PetKoukaListTest, EffectsAreListedOncePerIdAndCountInTextOrder) {
  struct Case {
    const char* what;
    std::vector<int> pets, levels;
    std::vector<ZDPetKakuseiData> kakuseis;
    std::vector<std::string> rows;
  } cases[] = {
      {"shared effect without awakening", {10001, 10002}, {1, 1}, {{}, {}},
       {"体力アップ / 体力が上がる", "採掘力アップ / 採掘力が少し上がる", "鉱石発見 / 鉱石が見つかりやすい"}},
      {"shared effect with two counts", {10001, 10002}, {1, 1}, {{{"101", 2}}, {}},
       {"体力アップ / 体力が上がる", "採掘力アップ / 採掘力が少し上がる", "採掘力アップ＋2 / 採掘力が大きく上がる",
        "鉱石発見 / 鉱石が見つかりやすい"}},
      {"level step 10", {10001}, {15}, {{}}, {"採掘力アップ中 / 採掘力が上がる", "鉱石発見 / 鉱石が見つかりやすい"}},
      {"levels and awakenings missing", {10002}, {}, {}, {"体力アップ / 体力が上がる", "採掘力アップ / 採掘力が少し上がる"}},
      {"no pets", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is shown again without being closed, so rows left from the case before would turn
    // up in rows(). The levels and awakenings may be shorter than the pets, and no pets at all
    // still gives a visible, empty panel.
    kit::Node* panel = show(c.pets, c.levels, c.kakuseis, "normal");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getName(), "petkoukalist");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(title(), "採掘効果");
  }
}

TEST_F(PetKoukaListTest, ModeButtonsRedrawTheListInPlace) {
  show({10001}, {1}, {{}}, "normal");
  // The button of the current mode is highlighted and takes no touch, so a mode cannot be chosen
  // twice in a row.
  EXPECT_TRUE(button("g_stso_petkoukalist_mode_mine")->isHighlighted());
  EXPECT_FALSE(button("g_stso_petkoukalist_mode_mine")->isTouchEnabled());
  EXPECT_TRUE(button("g_stso_petkoukalist_mode_battle")->isTouchEnabled());

  // Sends the bare touch without running frames, so that the old title can still be seen before
  // the redraw.
  qmtest::touchDown(centreOf(button("g_stso_petkoukalist_mode_battle")));
  qmtest::touchUp(centreOf(button("g_stso_petkoukalist_mode_battle")));
  EXPECT_EQ(effects(), std::vector<std::string>{"SE_001.aac"});
  EXPECT_EQ(title(), "採掘効果");  // redrawn in a later frame
  frames(2);
  EXPECT_EQ(title(), "バトル効果");
  EXPECT_EQ(rows(), (std::vector<std::string>{"採掘力アップ / 攻撃力が少し上がる", "鉱石発見 / 回復する"}));
  EXPECT_TRUE(button("g_stso_petkoukalist_mode_battle")->isHighlighted());
  EXPECT_FALSE(button("g_stso_petkoukalist_mode_battle")->isTouchEnabled());
  EXPECT_TRUE(button("g_stso_petkoukalist_mode_mine")->isTouchEnabled());
  EXPECT_FALSE(button("g_stso_petkoukalist_mode_mine")->isHighlighted());

  tap(button("g_stso_petkoukalist_mode_mine"));
  frames(2);
  EXPECT_EQ(title(), "採掘効果");
  EXPECT_EQ(rows().front(), "採掘力アップ / 採掘力が少し上がる");
}

TEST_F(PetKoukaListTest, ClosingCallsBackBeforeThePanelHides) {
  show({10001}, {1}, {{}}, "battle");
  frames(10);
  // The close button is a sibling of the list, found through their common parent.
  ui::Widget* close = widgets.at("g_petkoukalist_list")->getParent()->getChildByName<ui::Widget>("stso_btn_close");
  tap(close);
  EXPECT_EQ(sent, std::vector<std::string>{"GAME_EVENT_BTN_CANCEL"});
  frames(10);
  EXPECT_EQ(calls, std::vector<std::string>{"closed, panel shown"});
  EXPECT_FALSE(panelShown());
}

TEST_F(PetKoukaListTest, WithoutTheListNothingIsShown) {
  // The list is the one widget taken away. The call returns nullptr, so a caller cannot count on
  // getting a panel.
  widgets.erase("g_petkoukalist_list");
  EXPECT_EQ(show({10001}, {1}, {{}}, "normal"), nullptr);
  EXPECT_EQ(title(), "採掘効果");  // the title is drawn before the list is looked up
}

TEST_F(PetKoukaListTest, PlayersOwnPetsAreReadFromTheUserData) {
  // Of the three ids asked for, the empty and the unknown one are skipped, and u2 is not asked
  // for, so its 1010 is absent. u1 leads to pet 10001, whose awakening "205:1" turns 205 into
  // 鉱石発見＋1. Its explanation would be that of 206, which kMstKouka lacks, so that part of the row
  // is empty.
  document(R"({"petIds":{"u1":"10001","u2":"10002"},"petExp":{"u1":"0","u2":"0"},"petNumKakusei":{"u1":"205:1"}})");
  kit::Node* panel = zdsh_showPetKoukaList("Ui_Common01.ExportJson", widgets, mstPet.get(), mstKouka.get(),
                                           {"", "u1", "unknown"}, "normal");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(rows(), (std::vector<std::string>{"採掘力アップ / 採掘力が少し上がる", "鉱石発見＋1 / "}));
}

}  // namespace
