// The tree, the scene stack and the touch state changed from inside the
// callbacks that walk them: schedules, updates, actions, touch listeners,
// onExit and destructors. Run under the sanitizers these catch dangling
// pointers and lost or doubled references.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/ActionManager.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"
#include "kit/Ref.h"
#include "kit/Scene.h"
#include "kit/Touch.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;

namespace {

// A node that counts its deaths and runs hooks when it leaves the scene or
// updates.
class Probe : public Node {
 public:
  // The counter may be null, in which case the death goes uncounted. The node comes back
  // autoreleased, so it needs a parent or a retain to live past the frame.
  static Probe* create(int* deaths = nullptr) {
    auto* p = new Probe(deaths);
    p->autorelease();
    return p;
  }
  ~Probe() override {
    if (deaths_) ++*deaths_;
  }
  void onExit() override {
    // The base class handles the exit first, so the hook changes the tree after this node's own
    // exit work is done.
    Node::onExit();
    if (exitHook) exitHook();
  }
  void update(float) override {
    if (updateHook) updateHook();
  }
  // Both hooks may stay empty. A test sets the one whose callback it wants to change the tree
  // from.
  std::function<void()> exitHook;
  std::function<void()> updateHook;

 private:
  explicit Probe(int* deaths) : deaths_(deaths) {}
  int* deaths_;
};

// A scene that counts how often it is entered and when it is freed. Unlike the probe node it needs
// both counters, and they must outlive it because the destructor writes to one.
class SceneProbe : public Scene {
 public:
  static SceneProbe* create(int* deaths, int* entries) {
    auto* s = new SceneProbe(deaths, entries);
    s->autorelease();
    return s;
  }
  ~SceneProbe() override { ++*deaths_; }
  void onEnter() override {
    Scene::onEnter();
    ++*entries_;
  }

 private:
  SceneProbe(int* deaths, int* entries) : deaths_(deaths), entries_(entries) {}
  int* deaths_;
  int* entries_;
};

class TreeChangesInCallbacksTest : public qmtest::SceneTest {
 protected:
  EventDispatcher& dispatcher() { return *Director::getInstance()->getEventDispatcher(); }
};

TEST_F(TreeChangesInCallbacksTest, RemovingASiblingFromOnExitKeepsTheOtherChildren) {
  int deaths = 0;
  auto* before = Probe::create(&deaths);
  auto* leaving = Probe::create(&deaths);
  auto* after = Probe::create(&deaths);
  scene->addChild(before);
  scene->addChild(leaving);
  scene->addChild(after);
  // Leaving stands at index 1. Once its hook has removed the sibling before it, it stands at 0,
  // and an index taken earlier would now erase the sibling after it.
  leaving->exitHook = [&] { before->removeFromParent(); };
  frames(1);  // only the scene holds them now

  scene->removeChild(leaving);
  ASSERT_EQ(scene->getChildrenCount(), 1u);
  EXPECT_EQ(scene->getChildren()[0], after);
  EXPECT_EQ(after->getParent(), scene);
  EXPECT_TRUE(after->isRunning());
  // The pool was drained above, so both nodes die inside the removal. The further frame below
  // shows that neither is freed a second time.
  EXPECT_EQ(deaths, 2);
  frames(1);
  EXPECT_EQ(deaths, 2);
}

TEST_F(TreeChangesInCallbacksTest, ANodeRemovesItselfOrItsParentFromItsOwnCallbacks) {
  // Each way a node can be told to go, run against the node and against its
  // parent. The tree must come apart cleanly and free both nodes.
  struct Case {
    const char* name;
    // Ties go to one kind of callback of the node, so the same removal can be run from each of
    // them.
    std::function<void(Probe* self, std::function<void()> go)> arm;
  };
  const std::vector<Case> cases = {
      {"schedule", [](Probe* self, std::function<void()> go) { self->schedule([go](float) { go(); }, "go"); }},
      {"once", [](Probe* self, std::function<void()> go) { self->scheduleOnce([go](float) { go(); }, 0.1f, "go"); }},
      {"update",
       [](Probe* self, std::function<void()> go) {
         self->updateHook = go;
         self->scheduleUpdate();
       }},
      {"action",
       [](Probe* self, std::function<void()> go) {
         // The move after the call leaves the sequence with work still to do when its node is
         // gone, so a running action has to survive losing its target.
         self->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create(go),
                                          MoveBy::create(0.1f, Vec2(5, 0)), nullptr));
       }},
      {"repeat forever",
       [](Probe* self, std::function<void()> go) {
         // Here the call is the last step, so the repeat would start its sequence over just after
         // the node was removed.
         self->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.05f), CallFunc::create(go), nullptr)));
       }},
      {"touch",
       [](Probe* self, std::function<void()> go) {
         auto* l = EventListenerTouchOneByOne::create();
         l->onTouchBegan = [go](Touch*, Event*) {
           go();
           return true;
         };
         Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, self);
       }},
  };
  for (const auto& c : cases) {
    for (bool parentGoes : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (parentGoes ? " removes its parent" : " removes itself"));
      int deaths = 0;
      auto* parent = Probe::create(&deaths);
      auto* self = Probe::create(&deaths);
      parent->addChild(self);
      scene->addChild(parent);
      // The pointers are copied and own nothing. That holds as long as go runs once, since the
      // node that calls it is removed by that call.
      c.arm(self, [parent, self, parentGoes] {
        if (parentGoes)
          parent->removeFromParent();
        else
          self->removeFromParent();
      });
      // The every-frame schedule and the update fire in this frame, the touch case in the touch
      // below, and the delayed ones during the half second after it.
      frames(1);
      qmtest::touchDown(Vec2(1, 1));
      advance(0.5);
      qmtest::touchUp(Vec2(1, 1));
      frames(1);
      // Removing the parent frees both nodes, as nothing else holds the child. Removing the child
      // alone leaves the parent for the block below.
      EXPECT_EQ(deaths, parentGoes ? 2 : 1);
      if (!parentGoes) {
        EXPECT_EQ(parent->getChildrenCount(), 0u);
        parent->removeFromParent();
        frames(1);
      }
      EXPECT_EQ(scene->getChildrenCount(), 0u);
      EXPECT_EQ(dispatcher().listenerCount(), 0u);
      // Listeners and timers are counted as well as nodes, because one left behind would keep
      // pointing at a freed node.
      EXPECT_EQ(Director::getInstance()->getScheduler()->timerCount(), 0u);
    }
  }
}

TEST_F(TreeChangesInCallbacksTest, TouchCallbacksMayEndOrResetTheTouchTheyAreHandling) {
  // The touch began frames ago, so only the dispatcher holds it when a
  // callback ends it, cancels it, begins it again or drops every touch.
  struct Case {
    const char* name;
    std::function<void()> inside;
    // Whether the listener behind still hears the move during which the one in front changed the
    // touch. Ending or cancelling takes its claim away at once; a new begin or a clear lets this
    // move finish.
    bool backKeepsItsClaim;
  };
  const std::vector<Case> cases = {
      {"ended", [] { qmtest::touchUp(Vec2(2, 2)); }, false},
      {"cancelled", [] { qmtest::touchCancel(Vec2(2, 2)); }, false},
      {"began again", [] { qmtest::touchDown(Vec2(3, 3)); }, true},
      {"cleared", [] { Director::getInstance()->getEventDispatcher()->clearTouches(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    auto* front = Node::create();
    auto* back = Node::create();
    scene->addChild(back, 0);
    scene->addChild(front, 1);
    bool fired = false;
    auto* first = EventListenerTouchOneByOne::create();
    first->onTouchBegan = [](Touch*, Event*) { return true; };
    first->onTouchMoved = [&](Touch* t, Event*) {
      seen.push_back("front moved " + std::to_string(t->getId()));
      // Limits the change to the first move, so the callback can't set it off again.
      if (!fired) {
        fired = true;
        c.inside();
      }
    };
    dispatcher().addEventListenerWithSceneGraphPriority(first, front);
    auto* second = EventListenerTouchOneByOne::create();
    second->onTouchBegan = [](Touch*, Event*) { return true; };
    second->onTouchMoved = [&](Touch* t, Event*) { seen.push_back("back moved " + std::to_string(t->getId())); };
    dispatcher().addEventListenerWithSceneGraphPriority(second, back);
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesMoved = [&](const std::vector<Touch*>& ts, Event*) {
      // Reads the touch after the front listener may have ended or cleared it, so the touch has to
      // live until the whole dispatch is over.
      seen.push_back("all moved " + std::to_string(ts[0]->getId()));
    };
    dispatcher().addEventListenerWithSceneGraphPriority(all, scene);

    qmtest::touchDown(Vec2(1, 1));
    frames(2);
    qmtest::touchMove(Vec2(2, 2));
    std::vector<std::string> expected{"front moved 0", "back moved 0", "all moved 0"};
    // Drops "back moved 0", the second entry. The all-at-once listener holds no claim, so it is
    // expected in every case.
    if (!c.backKeepsItsClaim) expected.erase(expected.begin() + 1);
    EXPECT_EQ(seen, expected);
    dispatcher().clearTouches();
    scene->removeAllChildren();
    // This listener belongs to the scene, which lives on through the loop, so it must be removed
    // by hand. Those of the two nodes go when the nodes are freed.
    dispatcher().removeEventListener(all);
    frames(1);
  }
}

TEST_F(TreeChangesInCallbacksTest, ReplacingTheSceneTwiceInOneFrameRunsOnlyTheLastAndFreesTheFirst) {
  auto* d = Director::getInstance();
  int deaths = 0, skippedEntries = 0, lastEntries = 0;
  auto* skipped = SceneProbe::create(&deaths, &skippedEntries);
  auto* last = SceneProbe::create(&deaths, &lastEntries);
  d->replaceScene(skipped);
  // A replacement waits for the next frame, so this call displaces the first scene before it was
  // ever entered.
  d->replaceScene(last);
  frames(1);
  EXPECT_EQ(d->getRunningScene(), last);
  EXPECT_EQ(d->getSceneStackSize(), 1u);
  EXPECT_EQ(skippedEntries, 0);
  EXPECT_EQ(lastEntries, 1);
  EXPECT_EQ(deaths, 1);  // the skipped one, at the end of the frame
  scene = nullptr;       // freed with its replacement

  // From inside a schedule of the running scene, the same.
  int more = 0, aEntries = 0, bEntries = 0;
  auto* a = SceneProbe::create(&more, &aEntries);
  auto* b = SceneProbe::create(&more, &bEntries);
  // The test holds both scenes so that their reference counts can still be read after the swap.
  a->retain();
  b->retain();
  // Both calls come from a timer of the scene being replaced, so that scene must stay alive until
  // its callback has returned.
  last->scheduleOnce(
      [&](float) {
        d->replaceScene(a);
        d->replaceScene(b);
      },
      0, "swap");
  frames(1);
  EXPECT_EQ(d->getRunningScene(), b);
  EXPECT_EQ(aEntries, 0);
  EXPECT_EQ(bEntries, 1);
  EXPECT_EQ(deaths, 2);  // last went with its replacement
  // The one reference left is the test's own: neither the director nor the pool still holds the
  // displaced scene.
  EXPECT_EQ(a->getReferenceCount(), 1u);
  EXPECT_EQ(b->getReferenceCount(), 3u);  // ours, the stack's, the running scene's
  a->release();
  b->release();
  d->reset();
  // The first died at its release above; the second was still held by the stack and as the running
  // scene until the reset let it go.
  EXPECT_EQ(more, 2);
}

TEST_F(TreeChangesInCallbacksTest, TheDirectorCanBeResetFromAnActionOrATouch) {
  auto* d = Director::getInstance();
  auto* child = Node::create();
  scene->addChild(child);
  // The reset comes in the middle of a sequence, with a move still to run, while the action
  // manager is stepping it.
  child->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([d] { d->reset(); }),
                                    MoveBy::create(0.1f, Vec2(1, 1)), nullptr));
  // Runs well past the 0.1 s at which the reset comes, so later frames pass with no running scene.
  advance(0.5);
  EXPECT_EQ(d->getRunningScene(), nullptr);
  EXPECT_EQ(d->getActionManager()->getNumberOfRunningActions(), 0u);

  auto* next = Scene::create();
  // The director has to take a new scene after a reset, and the touch half of the test relies on
  // it.
  d->runWithScene(next);
  auto* first = EventListenerTouchOneByOne::create();
  first->onTouchBegan = [d](Touch*, Event*) {
    d->reset();
    // The claim is made after the reset has dropped the touches and listeners, so the dispatcher
    // must not use what it held before the call.
    return true;
  };
  int behind = 0;
  auto* all = EventListenerTouchAllAtOnce::create();
  all->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) { ++behind; };
  dispatcher().addEventListenerWithSceneGraphPriority(first, next);
  // Both listeners sit on the same node, so the second was in line for this very touch when the
  // reset removed it.
  dispatcher().addEventListenerWithSceneGraphPriority(all, next);
  qmtest::touchDown(Vec2(1, 1));
  qmtest::touchUp(Vec2(1, 1));
  frames(1);
  EXPECT_EQ(behind, 0);  // removed by the reset
  EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

TEST_F(TreeChangesInCallbacksTest, ObjectsAutoreleasedWhileThePoolDrainsWaitForTheNextDrain) {
  // A node whose destructor hands a new node to the pool.
  struct Spawner : Node {
    Spawner(int* deaths, Probe** spawned) : deaths(deaths), spawned(spawned) {}
    ~Spawner() override { *spawned = Probe::create(deaths); }
    int* deaths;
    Probe** spawned;
  };
  int deaths = 0;
  Probe* spawned = nullptr;
  // The pool gets the one reference from new, so the next drain runs the destructor, which adds to
  // the pool while it is being emptied.
  auto* s = new Spawner(&deaths, &spawned);
  s->autorelease();
  frames(1);
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(deaths, 0);
  // The new node is born in the first drain and must be left for the second: deaths stays at 0
  // after one frame and is 1 after two.
  EXPECT_TRUE(AutoreleasePool::instance().contains(spawned));
  frames(1);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(AutoreleasePool::instance().size(), 0u);
}

}  // namespace
