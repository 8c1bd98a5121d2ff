/*
 * Checks the helpers that fill the shared status bar, mark the current page in the global menu and
 * show or hide the connecting overlay. The tests set the user document, call a helper with the
 * widgets of the common layout and read the widgets back. The heart countdown runs on a timer node
 * under its text, so it changes only as time passes after the draw, and it both rewrites the text
 * and adds hearts to the user's data. A heart takes 12 minutes, or 720 seconds.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "tests/support/shell/SceneUiFixture.h"

using namespace kit;

namespace {

class StatusBarTest : public qmtest::SceneUiTest {
 protected:
  void SetUp() override {
    SceneUiTest::SetUp();
    ASSERT_NE(loadCommonLayout(), nullptr);
  }
  // Lets wall-clock and frame time pass together, a second at a time.
  void pass(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      // The clock moves before the frames run, so that the timer's tick already sees the new time.
      clock.advanceSeconds(1);
      advance(1.0);
    }
  }
  bool heartShown(int i) { return widgets.at("g_home_heart_" + std::to_string(i))->isVisible(); }
  std::string countdown() { return text("g_stso_home_time_heart"); }
  std::string text(const std::string& name) { return dynamic_cast<ui::Text*>(widgets.at(name))->getString(); }
  ui::Button* plus() { return dynamic_cast<ui::Button*>(widgets.at("g_home_btn_heart_plus")); }
  // Counts the countdown text's children named "timer"; more than one would mean that a redraw had
  // stacked a second countdown.
  size_t timers() {
    size_t n = 0;
    for (Node* c : widgets.at("g_stso_home_time_heart")->getChildren()) n += c->getName() == "timer";
    return n;
  }
};

TEST_F(StatusBarTest, FullHeartsGreyThePlusButtonAndStopTheCountdown) {
  document(R"({"heart":5,"maxHeart":5,"coin":1234,"dia":56,"items":{"6990":"7"}})");
  zdsh_drawStatusbar(widgets);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(heartShown(i)) << i;
  EXPECT_FALSE(plus()->isBright());
  EXPECT_FALSE(plus()->isTouchEnabled());
  EXPECT_EQ(text("g_stso_home_label_num_coin"), "1234");
  EXPECT_EQ(text("g_stso_home_label_num_dia"), "56");
  // This label shows the user's stock of item 6990.
  EXPECT_EQ(text("g_stso_home_arigataito"), "7");
  pass(1);
  EXPECT_EQ(countdown(), "--:--");
}

TEST_F(StatusBarTest, CountdownRefillsAHeartWhenItRunsOut) {
  // The last heart came 11 min 30 s ago.
  document(R"({"heart":2,"maxHeart":5,"last_heart_recovered_ts":")" + nowText(-690) + R"("})");
  zdsh_drawStatusbar(widgets);
  EXPECT_TRUE(heartShown(0));
  EXPECT_TRUE(heartShown(1));
  EXPECT_FALSE(heartShown(2));
  EXPECT_TRUE(plus()->isBright());
  EXPECT_TRUE(plus()->isTouchEnabled());
  EXPECT_EQ(countdown(), "--:--");  // the layout's text until the first tick
  pass(1);
  EXPECT_EQ(countdown(), "00:29");
  pass(29);
  EXPECT_EQ(countdown(), "00:00");
  EXPECT_EQ(user->getNumHeart(), 3);
  EXPECT_TRUE(heartShown(2));
  EXPECT_EQ(timers(), 1u);
  pass(1);
  // The refill starts the next wait from the moment the heart came, so one second later 719 s
  // remain, using the same timer.
  EXPECT_EQ(countdown(), "11:59");
}

TEST_F(StatusBarTest, LastHeartFillsTheStockAndStopsTheCountdown) {
  // One second short of a heart: the first tick brings the fifth, which also turns the plus button
  // off without a redraw.
  document(R"({"heart":4,"maxHeart":5,"last_heart_recovered_ts":")" + nowText(-719) + R"("})");
  zdsh_drawStatusbar(widgets);
  pass(2);
  EXPECT_EQ(user->getNumHeart(), 5);
  EXPECT_TRUE(heartShown(4));
  EXPECT_FALSE(plus()->isTouchEnabled());
  pass(1);
  EXPECT_EQ(countdown(), "--:--");
}

TEST_F(StatusBarTest, CountdownFromAFutureRefillTimeRunsPastTwelveMinutes) {
  // The stored time lies 61 s ahead, and 60 s ahead after one tick, so the wait is 720 + 60 = 780
  // s. The countdown does not cap it at 12 minutes, and no heart is added.
  document(R"({"heart":1,"maxHeart":5,"last_heart_recovered_ts":")" + nowText(61) + R"("})");
  zdsh_drawStatusbar(widgets);
  pass(1);
  EXPECT_EQ(countdown(), "13:00");
  EXPECT_EQ(user->getNumHeart(), 1);
}

TEST_F(StatusBarTest, RedrawingKeepsOneTimerAndLeavesHeartsAboveTheMaximumAlone) {
  document(R"({"heart":1,"maxHeart":3,"last_heart_recovered_ts":")" + nowText(-10) + R"("})");
  // Hearts 3 and 4 are beyond the maximum of 3. They get opposite states here, so that a draw that
  // showed or hid both would be noticed.
  widgets.at("g_home_heart_3")->setVisible(true);
  widgets.at("g_home_heart_4")->setVisible(false);
  zdsh_drawStatusbar(widgets);
  zdsh_drawStatusbar(widgets);
  EXPECT_EQ(timers(), 1u);
  EXPECT_TRUE(heartShown(0));
  EXPECT_FALSE(heartShown(1));
  EXPECT_FALSE(heartShown(2));
  EXPECT_TRUE(heartShown(3));
  EXPECT_FALSE(heartShown(4));
}

TEST_F(StatusBarTest, MissingWidgetsAreSkipped) {
  document(R"({"heart":1,"maxHeart":5,"coin":9})");
  // Covers both kinds of gap: names absent from the map and a name mapped to null. Heart 0 would
  // be lit with one heart in stock, so its null entry is really reached.
  WidgetNameMap coinsOnly{{"g_stso_home_label_num_coin", widgets.at("g_stso_home_label_num_coin")},
                          {"g_home_heart_0", nullptr}};
  zdsh_drawStatusbar(coinsOnly);
  EXPECT_EQ(text("g_stso_home_label_num_coin"), "9");
  // The countdown text was not in the map passed, so no timer may have been attached to it.
  EXPECT_EQ(timers(), 0u);
}

TEST_F(StatusBarTest, GlobalMenuHighlightsTheCurrentPageOnly) {
  struct Case {
    const char* menu;
    int current;
  } cases[] = {{"ホーム", 0}, {"採掘", 4}, {"クエスト", 5}, {"ガチャ詳細", -1}, {"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    zdsh_drawGlobalMenu(widgets, c.menu);
    for (int i = 0; i < 6; ++i) {
      auto* b = dynamic_cast<ui::Button*>(widgets.at("g_home_globalmenu_btn_" + std::to_string(i)));
      EXPECT_EQ(b->isHighlighted(), i == c.current) << i;
      EXPECT_EQ(b->isTouchEnabled(), i != c.current) << i;
    }
  }
}

TEST_F(StatusBarTest, ConnectingOverlayComesAndGoesWithItsAnimations) {
  ui::Widget* overlay = widgets.at("g_home_con");
  zdsh_showConnecting(widgets);
  EXPECT_TRUE(overlay->isVisible());
  frames(10);
  EXPECT_EQ(overlay->getOpacity(), 255);
  zdsh_hideConnecting(widgets);
  // Hiding fades the overlay first; it has to stay visible until the animation ends, or the fade
  // would not be seen.
  EXPECT_TRUE(overlay->isVisible());
  frames(10);
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_EQ(overlay->getOpacity(), 0);

  // Without the overlay's name the animation still plays; nothing is hidden.
  overlay->setVisible(true);
  zdsh_hideConnecting(WidgetNameMap{});
  frames(10);
  EXPECT_EQ(overlay->getOpacity(), 0);
  EXPECT_TRUE(overlay->isVisible());
}

}  // namespace
