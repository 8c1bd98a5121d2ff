/*
 * Follows a window through showing and hiding: which events it reports, where its panel ends up
 * and who may still be called. The manager builds a window around a root node and files it by
 * name; the window animates the root's child named "window", or skips the animation if there is
 * none. Handlers write to a shared log whose order the tests compare, and advance() runs the
 * animations. Ownership matters too: the manager and the fixture each hold a shared_ptr, and the
 * last tests drop them while the window is busy.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/QMUITapHelper.h"
#include "foundation/ui/QMUIWindowManager.h"
#include "kit/Clock.h"
#include "kit/ui/Button.h"
#include "kit/ui/Layout.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;
using W = QMUIWindow;

namespace {

// A full-screen root holding the panel "window" (300 x 200 at 100, 300) with
// a button "ok" that fills it.
class QMUIWindowTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    root = ui::Layout::create();
    root->setContentSize(Size(540, 960));
    scene->addChild(root);
    panel = ui::Layout::create();
    panel->setName("window");
    panel->setContentSize(Size(300, 200));
    panel->setPosition(Vec2(100, 300));
    root->addChild(panel);
    ok = ui::Button::create();
    ok->setAnchorPoint(Vec2(0, 0));
    ok->setContentSize(Size(300, 200));
    panel->addChild(ok);
    // A tap that gets through to the panel's button shows up in the log as "ok".
    qm_setTapCallback(ok, [this] { log.push_back("ok"); });
    window = manager.create("friends", root);
  }
  void record(W::EVENT e, const std::string& name) {
    // The explicit std::function type picks the overload without parameters; another one takes a
    // handler that receives the show map.
    window->setDefalutHandlers(e, std::function<void()>([this, name] { log.push_back(name); }));
  }
  void tapPanel() {
    // This point is the middle of the panel at its home place: 100 + 300 / 2 and 300 + 200 / 2. A
    // panel that has slid away is not under it.
    qmtest::touchDown(Vec2(250, 400));
    qmtest::touchUp(Vec2(250, 400));
  }
  size_t filters() const {
    size_t n = 0;
    // While it hides, the window puts a child called "filter" on the panel to hold back touches;
    // the tests count these to find leftovers.
    for (Node* c : panel->getChildren()) n += c->getName() == "filter";
    return n;
  }
  kit::clock::FakeClock clock;
  QMUIWindowManager manager;
  ui::Layout* root = nullptr;
  ui::Layout* panel = nullptr;
  ui::Button* ok = nullptr;
  std::shared_ptr<W> window;
  std::vector<std::string> log;
};

TEST_F(QMUIWindowTest, ManagerRegistersHiddenWindowsByName) {
  EXPECT_FALSE(root->isVisible());
  EXPECT_EQ(root->getName(), "friends");
  EXPECT_EQ(manager.get("friends"), window);
  EXPECT_EQ(manager.get("missing"), nullptr);
  EXPECT_EQ(window->getWindowPosition(), Vec2(100, 300));
  // A weak_ptr does not keep the old window alive, so it expires once the manager's entry and the
  // fixture's pointer have both moved on to the new one.
  std::weak_ptr<W> old = window;
  window = manager.create("friends", root);
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(manager.get("friends"), window);
  EXPECT_EQ(manager.create("none", nullptr), nullptr);
}

TEST_F(QMUIWindowTest, ShowAndHideReportTheirEventsInOrder) {
  record(W::FIRST_SHOW, "first");
  record(W::WILL_SHOW, "willShow");
  record(W::DID_SHOW, "didShow");
  record(W::WILL_HIDE, "willHide");
  record(W::DID_HIDE, "didHide");
  // With a default handler set, a listener on FIRST_SHOW is not called, as the log below confirms.
  window->addListener(W::FIRST_SHOW, "never", [this] { log.push_back("first listener"); }, 0);
  window->show();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "willShow"}));
  EXPECT_TRUE(root->isVisible());
  EXPECT_TRUE(window->isShowOnce());
  // The show animation ends between 0.25 and 0.35 s, and DID_SHOW must wait for that end.
  advance(0.25);
  EXPECT_EQ(log.size(), 2u);
  advance(0.1);
  EXPECT_EQ(log.back(), "didShow");
  EXPECT_FLOAT_EQ(panel->getScale(), 1);
  EXPECT_EQ(panel->getOpacity(), 255);
  EXPECT_EQ(panel->getPosition(), Vec2(100, 300));

  log.clear();
  window->hide();
  EXPECT_EQ(log, (std::vector<std::string>{"willHide"}));
  advance(0.35);
  EXPECT_EQ(log, (std::vector<std::string>{"willHide", "didHide"}));
  EXPECT_FALSE(root->isVisible());
  EXPECT_FALSE(panel->isVisible());

  log.clear();
  window->show();
  EXPECT_EQ(log, (std::vector<std::string>{"willShow"}));
  // Clearing the flag arms FIRST_SHOW again. The window is already showing at this point, yet
  // show() reports WILL_SHOW once more.
  window->setShowOnce(false);
  window->show();
  EXPECT_EQ(log, (std::vector<std::string>{"willShow", "first", "willShow"}));
}

TEST_F(QMUIWindowTest, SlidesEndWhereTheirTypesSay) {
  struct Case {
    const char* show;
    const char* hide;
    Vec2 shown, hidden;
  };
  // The panel's home is (100, 300). The slides change one axis and keep the other: sliding in from
  // the bottom ends at y = 480, half the window height, and from the right at x = 270, half its
  // width. Empty types leave the panel at home.
  const std::vector<Case> cases = {
      {"SlideFromBottom", "SlideFromBottom", {100, 480}, {100, -600}},
      {"SlideFromRight", "SlideToLeft", {270, 300}, {-400, 300}},
      {"", "", {100, 300}, {100, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.show);
    window->setShowingActionType(c.show);
    window->setHidingActionType(c.hide);
    int shown = 0, hidden = 0;
    // The counters live for one pass, so listeners holding references to them must be gone by its
    // end. Each fires once within its pass and is then dropped.
    window->addOnceListener(W::DID_SHOW, [&] { ++shown; }, 0);
    window->addOnceListener(W::DID_HIDE, [&] { ++hidden; }, 0);
    window->show();
    advance(0.4);
    EXPECT_EQ(panel->getPosition(), c.shown);
    EXPECT_EQ(shown, 1);
    window->hide();
    advance(0.4);
    EXPECT_EQ(panel->getPosition(), c.hidden);
    EXPECT_EQ(hidden, 1);
  }
}

TEST_F(QMUIWindowTest, InstantShowAndARootWithoutPanelSkipTheAnimation) {
  window->setShowingActionType("Instant");
  panel->setOpacity(0);
  panel->setPosition(Vec2(0, 0));
  record(W::DID_SHOW, "didShow");
  window->show();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->getOpacity(), 255);
  EXPECT_EQ(panel->getPosition(), Vec2(100, 300));
  advance(0.5);
  // An instant show puts position and opacity right at once but reports no DID_SHOW, not even
  // later. Code waiting for that event would wait in vain.
  EXPECT_TRUE(log.empty());

  auto* bare = Node::create();
  scene->addChild(bare);
  auto plain = manager.create("bare", bare);
  std::vector<std::string> events;
  // With no child named "window" there is nothing to animate, so the "did" events follow within
  // the same call. The logged numbers are the enum values, 1 for WILL_SHOW up to 4 for DID_HIDE.
  for (W::EVENT e : {W::WILL_SHOW, W::DID_SHOW, W::WILL_HIDE, W::DID_HIDE})
    plain->setDefalutHandlers(e, std::function<void()>([&events, e] { events.push_back(std::to_string(e)); }));
  bare->setPosition(Vec2(5, 5));
  plain->show();
  // A show() without a map moves the root back to the origin.
  EXPECT_EQ(bare->getPosition(), Vec2(0, 0));
  EXPECT_TRUE(bare->isVisible());
  plain->hide();
  EXPECT_FALSE(bare->isVisible());
  EXPECT_EQ(events, (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(QMUIWindowTest, ListenersRunByPriorityAndRemovalWaitsForTheNextDispatch) {
  window->addListener(W::WILL_SHOW, "five", [this] { log.push_back("5"); }, 5);
  window->addListener(W::WILL_SHOW, "zeroA", [this] { log.push_back("0a"); }, 0);
  window->addListener(W::WILL_SHOW, "zeroB", [this] { log.push_back("0b"); }, 0);
  window->show();
  // Lower priorities run first, and equal ones keep the order in which they were added.
  EXPECT_EQ(log, (std::vector<std::string>{"0a", "0b", "5"}));
  log.clear();
  // Removal only marks the listener. The next dispatch still calls it and then drops it, so "0a"
  // appears in the first of the two shows below but not in the second.
  window->removeListener("zeroA");
  window->show();  // still called once, then removed
  window->show();
  EXPECT_EQ(log, (std::vector<std::string>{"0a", "0b", "5", "0b", "5"}));

  int once = 0;
  window->addOnceListener(W::DID_HIDE, [&] { ++once; }, 0);
  window->hide();
  advance(0.4);
  window->show();
  window->hide();
  advance(0.4);
  EXPECT_EQ(once, 1);
}

TEST_F(QMUIWindowTest, MapHandlersReplacePlainOnesAndTakeTheShowMap) {
  record(W::WILL_SHOW, "plain");
  W::Params got;
  window->setDefalutHandlers(W::WILL_SHOW, std::function<void(const W::Params&)>([&](const W::Params& p) {
                               got = p;
                             }));
  window->show();
  EXPECT_TRUE(log.empty());
  // The map handler took the place of the plain one, and a show() without a map hands it an empty
  // one.
  EXPECT_TRUE(got.empty());
  root->setPosition(Vec2(7, 7));
  window->show(W::Params{{"page", "2"}});
  EXPECT_EQ(got["page"], "2");
  // Showing with a map leaves the root where the caller put it.
  EXPECT_EQ(root->getPosition(), Vec2(7, 7));
  // Replacement works the other way round too: the plain handler pushes out the map handler, so
  // "got" stays empty.
  record(W::WILL_SHOW, "plain");
  got.clear();
  window->show(W::Params{{"page", "3"}});
  EXPECT_TRUE(got.empty());
}

TEST_F(QMUIWindowTest, PanelTakesNoTapWhileLeavingAndNoFilterStaysBehind) {
  window->setShowingActionType("Instant");
  window->setHidingActionType("SlideFromBottom");
  window->show();
  tapPanel();
  EXPECT_EQ(log, (std::vector<std::string>{"ok"}));
  log.clear();
  window->hide();
  EXPECT_EQ(filters(), 1u);
  advance(0.05);
  panel->setPosition(Vec2(100, 300));  // keep the panel under the finger
  tapPanel();
  EXPECT_TRUE(log.empty());
  window->hide();  // again while leaving
  // The second hide() finds a filter in place and must not stack another, which could outlive the
  // animation and block the panel for good.
  EXPECT_EQ(filters(), 1u);
  advance(0.3);
  EXPECT_EQ(filters(), 0u);
  window->show();
  tapPanel();
  EXPECT_EQ(log, (std::vector<std::string>{"ok"}));
}

TEST_F(QMUIWindowTest, ShowingAgainWhileLeavingLeavesThePanelTappable) {
  window->setShowingActionType("Instant");
  window->setHidingActionType("SlideFromBottom");
  window->show();
  window->hide();
  advance(0.05);
  window->show();  // the slide-out never ends
  // The interrupted slide-out cannot clean up after itself, so show() has to take the filter off.
  EXPECT_EQ(filters(), 0u);
  // Waiting past the time the slide-out would have ended shows that nothing of it is left to move
  // or hide the panel.
  advance(0.3);
  tapPanel();
  EXPECT_EQ(log, (std::vector<std::string>{"ok"}));
}

TEST_F(QMUIWindowTest, WindowDroppedDuringItsAnimationReportsNothingMore) {
  int didHide = 0;
  window->setDefalutHandlers(W::DID_HIDE, std::function<void()>([&] { ++didHide; }));
  window->show();
  window->hide();
  // Two owners must go: the fixture's pointer here, the manager's entry on the next line. The root
  // and panel stay in the scene, so a running animation could otherwise still call back into the
  // destroyed window.
  window.reset();
  manager.create("friends", Node::create());  // drops the last owner
  advance(0.4);
  EXPECT_EQ(didHide, 0);
  EXPECT_EQ(filters(), 0u);
  // A handler that drops its own window.
  auto* other = Node::create();
  scene->addChild(other);
  auto w = manager.create("self", other);
  w->setDefalutHandlers(W::WILL_SHOW, std::function<void()>([this] { manager.create("self", Node::create()); }));
  w->addListener(W::WILL_SHOW, "after", [&] { ++didHide; }, 0);
  W* raw = w.get();
  // Now the manager is the sole owner, and the handler replaces its entry in the middle of
  // raw->show(). The dispatch has to stop there: the listener "after" would raise the counter. The
  // raw pointer must not be used after this call.
  w.reset();
  raw->show();
  EXPECT_EQ(didHide, 0);
}

}  // namespace
