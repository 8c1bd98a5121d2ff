/*
 * Sends made-up touches through the Director's event dispatcher and checks which listeners hear
 * them and in what order. The fixture's helpers attach listeners that append short strings to one
 * shared log, so a single comparison covers order, missing calls and surplus calls alike.
 * Listeners belong either to a node, whose place in the scene graph decides their turn, or to a
 * fixed priority. Several tests step a frame after removing nodes, since a removed node is freed,
 * and its listeners with it, once the autorelease pool has let go.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"
#include "kit/Scene.h"
#include "kit/Touch.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/TouchInput.h"

using namespace kit;
using qmtest::touchDown;
using qmtest::touchMove;
using qmtest::touchUp;

namespace {

class TouchDispatchTest : public qmtest::SceneTest {
 protected:
  EventDispatcher& dispatcher() { return *Director::getInstance()->getEventDispatcher(); }

  // An all-at-once listener on the node that logs "<name>:<phase>".
  void listenAll(Node* node, const std::string& name) {
    auto* l = EventListenerTouchAllAtOnce::create();
    l->onTouchesBegan = [this, name](const std::vector<Touch*>& t, Event*) {
      // The number of touches is logged here so that one call with two touches differs from two
      // calls with one.
      log.push_back(name + ":began" + std::to_string(t.size()));
    };
    l->onTouchesMoved = [this, name](const std::vector<Touch*>&, Event*) { log.push_back(name + ":moved"); };
    l->onTouchesEnded = [this, name](const std::vector<Touch*>&, Event*) { log.push_back(name + ":ended"); };
    dispatcher().addEventListenerWithSceneGraphPriority(l, node);
  }
  // The claim is what onTouchBegan returns: a listener that returns false gets no later phase of
  // that touch. Swallowing is a separate setting and takes effect together with a claim.
  EventListenerTouchOneByOne* listenOne(Node* node, const std::string& name, bool claim, bool swallow) {
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(swallow);
    l->onTouchBegan = [this, name, claim](Touch*, Event*) {
      log.push_back(name + ":began");
      return claim;
    };
    l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ":moved"); };
    l->onTouchEnded = [this, name](Touch* t, Event*) {
      // The x position is cut to an int, so a release at (3, 3) is logged as "ended@3".
      log.push_back(name + ":ended@" + std::to_string(int(t->getLocation().x)));
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, node);
    return l;
  }

  std::vector<std::string> log;
};

TEST_F(TouchDispatchTest, SceneGraphListenersRunFrontMostNodeFirst) {
  auto* back = Layer::create();
  auto* front = Layer::create();
  auto* behindBack = Node::create();
  auto* onTopOfFront = Node::create();
  scene->addChild(back, 0);
  scene->addChild(front, 1);
  // A child with a negative order lies behind its own parent, so it hears the touch after it; the
  // child of front has order 0 and comes before its parent.
  back->addChild(behindBack, -1);
  front->addChild(onTopOfFront, 0);
  listenAll(back, "back");
  listenAll(behindBack, "behindBack");
  listenAll(front, "front");
  listenAll(onTopOfFront, "onTop");
  touchDown(Vec2(10, 10));
  EXPECT_EQ(log, (std::vector<std::string>{"onTop:began1", "front:began1", "back:began1", "behindBack:began1"}));

  // Fixed priorities below 0 come first, the others after the scene graph.
  log.clear();
  // The higher number is added first, so the order seen below must come from the priorities.
  for (int priority : {5, -1}) {
    auto* l = EventListenerTouchAllAtOnce::create();
    l->onTouchesEnded = [this, priority](const std::vector<Touch*>&, Event*) {
      log.push_back("fixed" + std::to_string(priority));
    };
    dispatcher().addEventListenerWithFixedPriority(l, priority);
  }
  touchUp(Vec2(10, 10));
  EXPECT_EQ(log, (std::vector<std::string>{"fixed-1", "onTop:ended", "front:ended", "back:ended", "behindBack:ended",
                                           "fixed5"}));
}

TEST_F(TouchDispatchTest, SwallowingClaimerTakesTheWholeTouchFromThoseBehind) {
  auto* layer = Layer::create();
  auto* top = Node::create();
  scene->addChild(layer);
  scene->addChild(top, 5);
  listenAll(layer, "layer");
  listenOne(top, "top", /*claim=*/true, /*swallow=*/true);
  touchDown(Vec2(1, 1));
  touchMove(Vec2(2, 2));
  touchUp(Vec2(3, 3));
  // The layer logs nothing at all: the claim made at the start keeps the move and the release from
  // it too.
  EXPECT_EQ(log, (std::vector<std::string>{"top:began", "top:moved", "top:ended@3"}));
}

TEST_F(TouchDispatchTest, NonSwallowingOrDecliningListenersLetTheTouchThrough) {
  auto* layer = Layer::create();
  auto* a = Node::create();
  auto* b = Node::create();
  scene->addChild(layer);
  scene->addChild(a, 2);
  scene->addChild(b, 1);
  listenAll(layer, "layer");
  // This one would swallow but declines, so the touch goes on to b. b claims without swallowing,
  // so the layer hears it as well.
  listenOne(a, "a", /*claim=*/false, /*swallow=*/true);
  listenOne(b, "b", /*claim=*/true, /*swallow=*/false);
  touchDown(Vec2(1, 1));
  touchUp(Vec2(4, 1));
  // a declined the touch and hears no more of it.
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "b:began", "layer:began1", "b:ended@4", "layer:ended"}));
}

TEST_F(TouchDispatchTest, NodesOutsideTheRunningSceneHearNothingAndDeadNodesDropTheirListeners) {
  auto* loose = Node::create();
  // No parent holds this node, so the test keeps it alive itself.
  loose->retain();
  listenAll(loose, "loose");
  auto* child = Node::create();
  scene->addChild(child);
  listenAll(child, "child");
  touchDown(Vec2(1, 1));
  EXPECT_EQ(log, (std::vector<std::string>{"child:began1"}));
  // The loose node's listener is still registered; it was passed over because its node is not in
  // the running scene.
  EXPECT_EQ(dispatcher().listenerCount(), 2u);
  loose->release();
  child->removeFromParent();
  // The pool still holds both nodes from their creation, so they die in this frame and not at the
  // calls above.
  frames(1);
  EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

// A node's listeners removed one by one, by their node or all at once: what
// a node is said to have follows each, and a dead node takes only its own.
TEST_F(TouchDispatchTest, ListenersOfANodeFollowEachRemoval) {
  auto* a = Node::create();
  auto* b = Node::create();
  scene->addChild(a);
  scene->addChild(b);
  EventListenerTouchOneByOne* first = listenOne(a, "a1", true, false);
  listenOne(a, "a2", true, false);
  listenAll(b, "b");
  auto* fixed = EventListenerTouchAllAtOnce::create();
  dispatcher().addEventListenerWithFixedPriority(fixed, 1);
  EXPECT_TRUE(dispatcher().hasListenerFor(a));
  EXPECT_FALSE(dispatcher().hasListenerFor(nullptr)) << "a fixed-priority listener belongs to no node";

  dispatcher().removeEventListener(first);
  EXPECT_TRUE(dispatcher().hasListenerFor(a)) << "a's second listener is still there";
  dispatcher().removeEventListener(first);  // a second removal changes nothing
  // Four were added: two for a, one for b and the fixed one. Had the second removal counted again,
  // this would be 2.
  EXPECT_EQ(dispatcher().listenerCount(), 3u);

  a->removeFromParent();
  frames(1);
  EXPECT_FALSE(dispatcher().hasListenerFor(a));
  EXPECT_TRUE(dispatcher().hasListenerFor(b));
  // The death of a took its remaining listener and left those of b and of the fixed priority.
  EXPECT_EQ(dispatcher().listenerCount(), 2u);
  touchDown(Vec2(1, 1));
  // The fixed listener was given no callbacks, so it adds nothing to the log.
  EXPECT_EQ(log, (std::vector<std::string>{"b:began1"}));

  // A listener added again to a new node after all were removed.
  dispatcher().removeAllEventListeners();
  EXPECT_FALSE(dispatcher().hasListenerFor(b));
  listenAll(b, "b again");
  EXPECT_TRUE(dispatcher().hasListenerFor(b));
  b->removeFromParent();
  frames(1);
  EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

TEST_F(TouchDispatchTest, CallbacksMayRemoveNodesAndListenersDuringDispatch) {
  auto* a = Node::create();
  auto* b = Node::create();
  scene->addChild(a, 2);
  scene->addChild(b, 1);
  auto* l = EventListenerTouchAllAtOnce::create();
  l->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) {
    log.push_back("a");
    // The node goes while its own listener is being called, so the dispatcher has to keep that
    // listener alive until the callback returns.
    a->removeFromParent();
    b->removeFromParent();
  };
  dispatcher().addEventListenerWithSceneGraphPriority(l, a);
  listenAll(b, "b");
  touchDown(Vec2(1, 1));
  frames(1);
  // b's listener would log the release too, so a surplus entry here would mean that it outlived
  // its node.
  touchUp(Vec2(1, 1));
  // b was still in the list of this touch but is gone: it is skipped.
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

TEST_F(TouchDispatchTest, AllAtOnceListenersGetEveryTouchOfTheEvent) {
  listenAll(scene, "scene");
  // Both touches go in as one event and must arrive in one call, hence "began2" and not two
  // entries of "began1".
  dispatcher().touchesBegan({{0, Vec2(1, 1)}, {1, Vec2(5, 5)}});
  EXPECT_EQ(log, (std::vector<std::string>{"scene:began2"}));
  // A move of an id that never began is dropped.
  touchMove(Vec2(3, 3), 9);
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace
