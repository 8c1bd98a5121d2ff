/*
 * Drives the message box helper as a player would: a test shows a box from the common layout, lets
 * frames pass, taps a button and compares two records. One is sent, the game events; the other is
 * calls, which the recording callbacks fill in the order they run. That order is the main
 * contract: the button's own callback comes first, then the hide animation, then the close
 * callback with its cancelled flag. Frames have to run after a show or a tap before the settled
 * state can be checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "tests/support/shell/SceneUiFixture.h"

using namespace kit;

namespace {

// If the layout cannot be loaded, the ASSERT in SetUp fails and gtest skips the test body, so the
// widgets.at() calls below can count on the layout being there.
class MessageBoxTest : public qmtest::SceneUiTest {
 protected:
  void SetUp() override {
    SceneUiTest::SetUp();
    ASSERT_NE(loadCommonLayout(), nullptr);
  }
  ui::Widget* box(bool large) { return widgets.at(large ? "g_message_box_large" : "g_message_box"); }
  ui::Button* child(bool large, const char* name) { return box(large)->getChildByName<ui::Button>(name); }
  // Asks the box's parent node, not the box. The box has a visible flag of its own, which some
  // tests check as well.
  bool shown(bool large) { return box(large)->getParent()->isVisible(); }
  // Lets the show or hide animation (6 frames) run to its end.
  void settle() { frames(10); }

  std::vector<std::string> calls;
  // Copies what, because the returned callback runs after the argument is gone. The log is reached
  // through this, so the fixture has to outlive the callback.
  std::function<void()> record(const std::string& what) {
    return [this, what] { calls.push_back(what); };
  }
  zdsh_MessageBoxCloseCallback recordClose() {
    return [this](bool cancelled) { calls.push_back(cancelled ? "close(cancelled)" : "close(ok)"); };
  }
};

TEST_F(MessageBoxTest, DefaultBoxHasOneCentredOkThatClosesAfterTheHideAnimation) {
  zdsh_MessageBoxParameter p;
  p.message = "保存しました";
  p.onOk = record("ok");
  zdsh_showMessageBox(widgets, p, recordClose());
  settle();
  ASSERT_TRUE(shown(false));
  EXPECT_FALSE(shown(true));
  ui::Button* ok = child(false, "stso_btn_ok");
  EXPECT_TRUE(ok->isVisible());
  EXPECT_EQ(ok->getTitleText(), "ＯＫ");
  EXPECT_EQ(ok->getPositionX(), 200);
  EXPECT_FALSE(child(false, "stso_btn_ok_red")->isVisible());
  EXPECT_FALSE(child(false, "stso_btn_cancel")->isVisible());
  // Being hidden and refusing touches are separate flags, so the unused button is checked for
  // both.
  EXPECT_FALSE(child(false, "stso_btn_cancel")->isTouchEnabled());
  auto* label = box(false)->getChildByName<ui::Text>("label");
  EXPECT_EQ(label->getString(), "保存しました");
  EXPECT_EQ(label->getColor(), Color3B(59, 33, 13));

  tap(ok);
  EXPECT_EQ(sent, std::vector<std::string>{"GAME_EVENT_BTN_OK"});
  EXPECT_EQ(calls, std::vector<std::string>{"ok"});  // onOk before the box hides
  // Right after the tap the box is still up and close(ok) is not logged yet; both change once
  // settle() has run the hide animation.
  EXPECT_TRUE(shown(false));
  settle();
  EXPECT_FALSE(shown(false));
  EXPECT_EQ(calls, (std::vector<std::string>{"ok", "close(ok)"}));
}

// A title picks the large box. A cancel text moves OK aside to make room, from 200 to 293 in the
// small box and from 230 to 345 in the large one. The red flag swaps which OK button is visible
// but not its place: both small rows with cancel expect 293.
TEST_F(MessageBoxTest, LayoutFollowsTitleButtonsAndRedOk) {
  struct Case {
    const char* name;
    std::string title, cancel;
    bool red;
    float okX;
  } cases[] = {
      {"small, OK only", "", "", false, 200},
      {"small, red OK and cancel", "", "やめる", true, 293},
      {"small, OK and cancel", "", "やめる", false, 293},
      {"large, OK only", "おしらせ", "", false, 230},
      {"large, red OK and cancel", "おしらせ", "やめる", true, 345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool large = !c.title.empty();
    zdsh_showMessageBox(widgets, c.title, "本文", "はい", c.red, c.cancel, nullptr, nullptr, nullptr);
    settle();
    EXPECT_TRUE(shown(large));
    ui::Button* ok = child(large, c.red ? "stso_btn_ok_red" : "stso_btn_ok");
    // The widgets are shared by the rows, so the button a former row showed has to be hidden
    // again: row 3 uses the plain OK in the box where row 2 used the red one.
    ui::Button* other = child(large, c.red ? "stso_btn_ok" : "stso_btn_ok_red");
    EXPECT_TRUE(ok->isVisible());
    EXPECT_TRUE(ok->isTouchEnabled());
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(ok->getTitleText(), "はい");
    EXPECT_EQ(ok->getPositionX(), c.okX);
    ui::Button* cancel = child(large, "stso_btn_cancel");
    EXPECT_EQ(cancel->isVisible(), !c.cancel.empty());
    EXPECT_EQ(cancel->isTouchEnabled(), !c.cancel.empty());
    if (!c.cancel.empty()) {
      EXPECT_EQ(cancel->getTitleText(), c.cancel);
    }
    if (large) {
      EXPECT_EQ(box(true)->getChildByName<ui::Text>("title")->getString(), c.title);
      EXPECT_EQ(box(true)->getChildByName<ui::Text>("label")->getLineHeight(), 32);
    }
    // Hides the container directly, without the hide animation, so that the next row starts from a
    // hidden box.
    box(large)->getParent()->setVisible(false);
  }
}

TEST_F(MessageBoxTest, CancelSendsItsEventRunsOnCancelThenClosesCancelled) {
  zdsh_showMessageBox(widgets, "", "捨てますか", "捨てる", true, "やめる", record("ok"), record("cancel"),
                      recordClose());
  settle();
  tap(child(false, "stso_btn_cancel"));
  settle();
  EXPECT_EQ(sent, std::vector<std::string>{"GAME_EVENT_BTN_CANCEL"});
  // An "ok" callback was passed too and must stay out of the log.
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel", "close(cancelled)"}));
  EXPECT_FALSE(shown(false));
}

// The overload follows from the callback's type: a function without arguments becomes the OK
// action, one taking a bool the close action. The first form labels its button とじる, unlike the ＯＫ
// of the parameter struct; the third takes the label as an argument.
TEST_F(MessageBoxTest, ShortFormsFillTheRest) {
  zdsh_showMessageBox(widgets, "通信エラー", record("ok"));
  settle();
  EXPECT_EQ(child(false, "stso_btn_ok")->getTitleText(), "とじる");
  EXPECT_FALSE(child(false, "stso_btn_cancel")->isVisible());
  tap(child(false, "stso_btn_ok"));
  settle();
  EXPECT_EQ(calls, std::vector<std::string>{"ok"});

  calls.clear();
  zdsh_showMessageBox(widgets, "通信エラー", recordClose());
  settle();
  tap(child(false, "stso_btn_ok"));
  settle();
  EXPECT_EQ(calls, std::vector<std::string>{"close(ok)"});

  calls.clear();
  zdsh_showMessageBox(widgets, "受け取りました", "わかった", recordClose());
  settle();
  EXPECT_EQ(child(false, "stso_btn_ok")->getTitleText(), "わかった");
  tap(child(false, "stso_btn_ok"));
  settle();
  EXPECT_EQ(calls, std::vector<std::string>{"close(ok)"});
}

TEST_F(MessageBoxTest, MissingBoxShowsNothingAndNeverCallsBack) {
  // The title asks for the large box, whose key is present but holds nullptr; the small box must
  // not step in for it. The later call passes an empty map, where the key itself is missing.
  WidgetNameMap smallOnly{{"g_message_box", widgets.at("g_message_box")}, {"g_message_box_large", nullptr}};
  zdsh_MessageBoxParameter p;
  p.title = "おしらせ";
  p.onOk = record("ok");
  zdsh_showMessageBox(smallOnly, p, recordClose());
  settle();
  EXPECT_FALSE(shown(false));
  EXPECT_FALSE(shown(true));
  // These taps land where the buttons would be. The empty logs at the end show that the failed
  // calls left no handler behind.
  tap(child(true, "stso_btn_ok"));
  tap(child(false, "stso_btn_ok"));
  settle();
  zdsh_showMessageBox(WidgetNameMap{}, "本文", recordClose());
  settle();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(sent.empty());
}

TEST_F(MessageBoxTest, ShowingClosesOnceWhateverIsTouched) {
  zdsh_showMessageBox(widgets, "", "本文", "はい", false, "いいえ", record("ok"), record("cancel"), recordClose());
  settle();
  ui::Button* ok = child(false, "stso_btn_ok");
  ui::Button* cancel = child(false, "stso_btn_cancel");
  // Two fingers: one on each button, lifted one after the other.
  qmtest::touchDown(centreOf(ok), 1);
  // Both fingers are down before either is lifted, so the second touch is already under way when
  // OK closes the box. Its lift must then count for nothing.
  qmtest::touchDown(centreOf(cancel), 2);
  qmtest::touchUp(centreOf(ok), 1);
  qmtest::touchUp(centreOf(cancel), 2);
  tap(ok);  // again during the hide animation
  tap(cancel);
  settle();
  tap(ok);
  settle();
  EXPECT_EQ(sent, std::vector<std::string>{"GAME_EVENT_BTN_OK"});
  EXPECT_EQ(calls, (std::vector<std::string>{"ok", "close(ok)"}));
}

TEST_F(MessageBoxTest, CloseCallbackMayShowTheNextBox) {
  // The next box goes up on the same widgets from inside the first one's closing. Nothing the
  // first showing still does afterwards may hide it, hence the checks of both the container and
  // the box.
  zdsh_showMessageBox(widgets, "一つ目", [this](bool) {
    calls.push_back("first closed");
    zdsh_showMessageBox(widgets, "", "二つ目", "次へ", "", record("second ok"), nullptr,
                        [this](bool) { calls.push_back("second closed"); });
  });
  settle();
  tap(child(false, "stso_btn_ok"));
  settle();
  EXPECT_TRUE(shown(false));
  EXPECT_TRUE(box(false)->isVisible());
  EXPECT_EQ(box(false)->getChildByName<ui::Text>("label")->getString(), "二つ目");
  tap(child(false, "stso_btn_ok"));
  settle();
  EXPECT_FALSE(shown(false));
  EXPECT_EQ(calls, (std::vector<std::string>{"first closed", "second ok", "second closed"}));
}

TEST_F(MessageBoxTest, CallbackMayReplaceTheWholeLayoutWhileTheBoxCloses) {
  // Taken now, because the callback clears widgets and the old root could not be found through it
  // any more.
  Node* oldRoot = widgets.at("g_message_box")->getParent()->getParent();
  zdsh_MessageBoxParameter p;
  p.message = "タイトルへ";
  p.onOk = [&] {
    // The next screen reads the layout again, which drops the old one's
    // animations with it.
    oldRoot->removeFromParent();
    widgets.clear();
    // Fills widgets again, so box() and child() reach the new layout's nodes from here on.
    loadLayout(archive, "Ui_Common01.ExportJson");
    calls.push_back("replaced");
  };
  // This is expected to run although the old layout is gone by then, so closing cannot rely on the
  // hide animation reaching its end.
  zdsh_showMessageBox(widgets, p, [&](bool) { calls.push_back("old closed"); });
  settle();
  tap(child(false, "stso_btn_ok"));
  EXPECT_FALSE(box(false)->isVisible());  // the new layout's box is left alone
  settle();
  zdsh_showMessageBox(widgets, "新しい画面", [&](bool) { calls.push_back("new closed"); });
  settle();
  tap(child(false, "stso_btn_ok"));
  settle();
  EXPECT_EQ(calls, (std::vector<std::string>{"replaced", "old closed", "new closed"}));
}

TEST_F(MessageBoxTest, BoxWithoutButtonsClosesOnlyByHiding) {
  // Empty OK and cancel texts leave out the buttons, so no tap can end this showing.
  zdsh_showMessageBox(widgets, "", "お待ちください", "", false, "", record("ok"), record("cancel"), recordClose());
  settle();
  EXPECT_TRUE(box(false)->isVisible());
  EXPECT_FALSE(child(false, "stso_btn_ok")->isVisible());
  EXPECT_FALSE(child(false, "stso_btn_ok_red")->isVisible());
  EXPECT_FALSE(child(false, "stso_btn_cancel")->isVisible());
  int hidden = 0;
  // The hide call brings its own callback, run at the end of the animation: hidden is 0 right
  // after the call and 1 once settled. The callbacks given to the show call stay silent.
  zdsh_hideMessageBox(widgets, [&] { ++hidden; });
  EXPECT_EQ(hidden, 0);
  settle();
  EXPECT_EQ(hidden, 1);
  EXPECT_FALSE(box(false)->isVisible());
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(sent.empty());

  zdsh_hideMessageBox(widgets, [&] { ++hidden; });
  settle();
  EXPECT_EQ(hidden, 1);  // nothing was visible
}

}  // namespace
