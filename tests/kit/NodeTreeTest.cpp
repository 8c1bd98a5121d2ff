/*
 * Checks how nodes live, are ordered, run and are drawn in a tree, and how the director switches
 * between scenes. Objects come from create autoreleased, so advancing a frame drops the pool's
 * reference, and a node that has to survive a frame needs a parent, a retain or a RefPtr. The same
 * frames drive schedules, actions and pending scene changes, which is why the tests count exact
 * frames. Child order and tree versions are checked by running a sequence of changes on one tree
 * and comparing the result after each step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/Node.h"
#include "kit/Scene.h"
#include "tests/support/KitTestFixture.h"

using namespace kit;

namespace {

// Counts its live instances in an int owned by the test and its life-cycle calls in public fields.
// The int must outlive the node, because the destructor writes to it.
class TrackedNode : public Node {
 public:
  static TrackedNode* create(int* alive) {
    // The constructor is private, so create is the way in and a new node starts out owned by the
    // autorelease pool.
    auto* n = new TrackedNode(alive);
    n->autorelease();
    return n;
  }
  ~TrackedNode() override { --*alive_; }
  int enters = 0, exits = 0, cleanups = 0;
  // The base call comes first in these overrides: it does the real work of entering, leaving or
  // cleaning up, and the counter then records that it happened.
  void onEnter() override { Node::onEnter(); ++enters; }
  void onExit() override { Node::onExit(); ++exits; }
  void cleanup() override { Node::cleanup(); ++cleanups; }

 private:
  explicit TrackedNode(int* alive) : alive_(alive) { ++*alive_; }
  int* alive_;
};

class NodeTreeTest : public qmtest::KitTest {};

TEST_F(NodeTreeTest, AutoreleasedNodeIsFreedAtEndOfFrameUnlessRetained) {
  int alive = 0;
  TrackedNode::create(&alive);
  auto* kept = TrackedNode::create(&alive);
  // Adds a second reference beside the pool's. The frame below takes the pool's away, which frees
  // the first node and leaves this one alive.
  kept->retain();
  EXPECT_EQ(alive, 2);
  frames(1);
  EXPECT_EQ(alive, 1);
  // Drops the last reference, so the node is destroyed here and not at the end of a frame.
  kept->release();
  EXPECT_EQ(alive, 0);
}

TEST_F(NodeTreeTest, ChildrenAreOrderedByZThenByArrivalAndFoundByNameOrTag) {
  auto* root = Node::create();
  auto* a = Node::create();
  auto* b = Node::create();
  auto* c = Node::create();
  root->addChild(a, 1, "a");
  root->addChild(b, 0, 7);
  root->addChild(c, 1, "c");
  ASSERT_EQ(root->getChildrenCount(), 3u);
  // b was added second but has z 0, so it comes before a and c, which share z 1 and keep their
  // order of arrival.
  EXPECT_EQ(root->getChildren()[0], b);
  EXPECT_EQ(root->getChildren()[1], a);
  EXPECT_EQ(root->getChildren()[2], c);
  EXPECT_EQ(root->getChildByName("c"), c);
  EXPECT_EQ(root->getChildByTag(7), b);
  EXPECT_EQ(root->getChildByName("missing"), nullptr);
  EXPECT_EQ(root->getChildByName(""), nullptr);
  root->reorderChild(b, 1);  // same z as a and c: goes last
  EXPECT_EQ(root->getChildren()[2], b);
  a->setLocalZOrder(1);  // unchanged: keeps its place
  // After b moved to the end the order is a, c, b. Had setLocalZOrder counted as a new arrival, a
  // would now be last.
  EXPECT_EQ(root->getChildren(), (std::vector<Node*>{a, c, b}));
  root->removeChildByName("a");
  root->removeChildByTag(7);
  ASSERT_EQ(root->getChildrenCount(), 1u);
  EXPECT_EQ(root->getChildren()[0], c);
  EXPECT_EQ(c->getParent(), root);
}

// The children's order after each step of a road of inserts, removals and
// z-order changes: z-order first, then arrival, where a child reordered
// (even to its own z-order through reorderChild) arrives again and one given
// its own z-order through setLocalZOrder keeps its place.
TEST_F(NodeTreeTest, ChildOrderFollowsZOrderThenArrivalThroughInsertsRemovalsAndReorders) {
  Node* root = Node::create();
  std::map<std::string, Node*> nodes;
  // Creates a node on first use of its name. n refers to the map's own slot, so assigning to it
  // stores the node, and the extra retain keeps a removed node usable in later steps.
  auto node = [&nodes](const std::string& name) {
    Node*& n = nodes[name];
    if (!n) {
      n = Node::create();
      n->setName(name);
      n->retain();
    }
    return n;
  };
  auto order = [root] {
    std::string names;
    for (Node* child : root->getChildren()) names += (names.empty() ? "" : " ") + child->getName();
    return names;
  };
  // Each step works on the tree the previous one left, so inserting or moving a step changes the
  // expected orders after it. In the last step c is added before b, yet the result is "b c": c
  // still has z 5 from an earlier step and b has z 0.
  const std::vector<std::tuple<const char*, std::function<void()>, const char*>> steps = {
      {"first child", [&] { root->addChild(node("a")); }, "a"},
      {"same z arrives last", [&] { root->addChild(node("b")); }, "a b"},
      {"lower z goes first", [&] { root->addChild(node("c"), -1); }, "c a b"},
      {"higher z goes last", [&] { root->addChild(node("d"), 2); }, "c a b d"},
      {"among equals, after the earlier ones", [&] { root->addChild(node("e"), -1); }, "c e a b d"},
      {"between two z-orders", [&] { root->addChild(node("f"), 1); }, "c e a b f d"},
      {"reorder down", [&] { root->reorderChild(node("d"), -1); }, "c e d a b f"},
      {"reorder up", [&] { node("c")->setLocalZOrder(5); }, "e d a b f c"},
      {"reorder to its own z arrives again", [&] { root->reorderChild(node("a"), 0); }, "e d b a f c"},
      {"its own z through setLocalZOrder stays", [&] { node("b")->setLocalZOrder(0); }, "e d b a f c"},
      {"remove from the middle", [&] { root->removeChild(node("a")); }, "e d b f c"},
      {"remove the first", [&] { root->removeChild(node("e")); }, "d b f c"},
      {"added back arrives last of its z", [&] { root->addChild(node("e"), -1); }, "d e b f c"},
      {"the z given to addChild wins", [&] { root->addChild(node("a"), 1); }, "d e b f a c"},
      {"a node of another parent is refused", [&] { Node::create()->addChild(node("b")); }, "d e b f a c"},
      {"remove all", [&] { root->removeAllChildren(); }, ""},
      {"added again keeps the z it had", [&] { root->addChild(node("c")); root->addChild(node("b")); }, "b c"},
  };
  for (const auto& [what, step, expected] : steps) {
    step();
    EXPECT_EQ(order(), expected) << what;
  }
  // Balances the retain made when the node was created.
  for (auto& [name, n] : nodes) n->release();
}

// Random inserts, removals and reorders against a plain model: the children
// sorted stably by z-order, each child placed last among its equals when it
// is added or reordered.
TEST_F(NodeTreeTest, ChildOrderMatchesAStableSortByZOrderAndArrival) {
  // A fixed seed gives the same sequence on each run, so a failing step number can be reproduced.
  std::mt19937 random(7);
  Node* root = Node::create();
  // The pool owns the nodes, so one that is removed from root stays valid and can be added again
  // later.
  std::vector<RefPtr<Node>> pool;
  for (int i = 0; i < 40; ++i) pool.emplace_back(Node::create());
  struct Entry {
    Node* node;
    int z;
    int arrival;
  };
  // Mirrors root's children: an entry's position after sorting is the position its node should
  // have.
  std::vector<Entry> model;
  int arrivals = 0;
  auto inModel = [&model](Node* n) {
    return std::find_if(model.begin(), model.end(), [n](const Entry& e) { return e.node == n; });
  };
  // With up to 40 children on seven z values, ties are frequent, and ties are where arrival order
  // matters.
  for (int i = 0; i < 2000; ++i) {
    Node* n = pool[random() % pool.size()].get();
    // Gives -3 to 3. The cast comes before the subtraction, since an unsigned result would wrap
    // instead of going negative.
    const int z = static_cast<int>(random() % 7) - 3;
    auto it = inModel(n);
    if (it == model.end()) {
      root->addChild(n, z);
      model.push_back({n, z, ++arrivals});
    } else if (random() % 3 == 0) {
      root->removeChild(n);
      // The iterator is still valid here because nothing has changed the model since it was looked
      // up.
      model.erase(it);
    } else if (random() % 2 == 0) {
      // Takes a new arrival number even when z is unchanged, unlike setLocalZOrder below.
      root->reorderChild(n, z);
      *it = {n, z, ++arrivals};
    } else {
      n->setLocalZOrder(z);
      // An equal z keeps the old arrival number, so the node must hold its place among its equals.
      if (it->z != z) *it = {n, z, ++arrivals};
    }
    // Arrival numbers are never repeated, so two entries never compare as equal and the model has
    // exactly one valid order.
    std::stable_sort(model.begin(), model.end(), [](const Entry& a, const Entry& b) {
      return a.z != b.z ? a.z < b.z : a.arrival < b.arrival;
    });
    std::vector<Node*> expected;
    for (const Entry& e : model) expected.push_back(e.node);
    // Stops at the first mismatch, since tree and model would stay out of step and later failures
    // would tell nothing new.
    ASSERT_EQ(root->getChildren(), expected) << "after step " << i;
  }
}

// A search of a tree by name may keep its answer only while the root's tree
// version stays: every change below the root that can alter that answer
// moves it, and changes elsewhere, moves, looks and destructions of other
// nodes do not.
TEST_F(NodeTreeTest, TreeVersionMovesOnEveryChangeBelowTheNodeASearchByNameCanSee) {
  // The last change runs a frame, which empties the autorelease pool, so root needs an owner of
  // its own. It in turn keeps a and b alive.
  RefPtr<Node> root(Node::create());
  Node* a = Node::create();
  Node* a1 = Node::create();
  Node* b = Node::create();
  root->addChild(a);
  a->addChild(a1);
  root->addChild(b);
  // Held here so that it can still be renamed after it has been removed from the tree.
  RefPtr<Node> spare(Node::create());
  struct Change {
    const char* what;
    std::function<void()> change;
    std::vector<Node*> moved;  // the nodes whose version moves; of root, a, a1, b the others stay
  };
  // The changes build on each other: a1 must still be under a to be renamed, and spare must have
  // been added and removed before its rename can count as outside the tree. A change moves the
  // version of the node it happens on and of its ancestors; a child added to a1 moves a1, a and
  // root but leaves b alone.
  const std::vector<Change> changes = {
      {"a child added deep", [&] { a1->addChild(Node::create()); }, {root.get(), a, a1}},
      {"a deep node renamed", [&] { a1->setName("x"); }, {root.get(), a, a1}},
      {"a node renamed", [&] { b->setName("b"); }, {root.get(), b}},
      {"a child reordered", [&] { a->setLocalZOrder(5); }, {root.get()}},
      {"a child removed", [&] { a->removeChild(a1); }, {root.get(), a}},
      {"a child added", [&] { a->addChild(spare.get(), 0, "spare"); }, {root.get(), a}},
      {"all children removed", [&] { a->removeAllChildren(); }, {root.get(), a}},
      {"a removed child changed", [&] { spare->setName("gone"); }, {}},
      {"a node moved, hidden, its tag set, looked up", [&] {
         a->setPosition(Vec2(3, 4));
         b->setVisible(false);
         b->setTag(9);
         root->getChildByName("b");
       }, {}},
      {"another tree destroyed", [&] {
         // The pair has no other owner, so the frame that follows destroys it.
         Node::create()->addChild(Node::create());
         frames(1);
       }, {}},
  };
  const std::vector<Node*> watched = {root.get(), a, a1, b};
  // One change takes a1 out of the tree and a later one runs a frame. Without this reference its
  // version would then be read from a freed node.
  RefPtr<Node> keepA1(a1);
  for (const Change& c : changes) {
    std::vector<unsigned long long> before;
    for (Node* n : watched) before.push_back(n->getTreeVersion());
    c.change();
    for (size_t i = 0; i < watched.size(); ++i) {
      const bool moves = std::find(c.moved.begin(), c.moved.end(), watched[i]) != c.moved.end();
      // Tests both directions: a listed node must have moved, and an unlisted one must not have.
      EXPECT_EQ(watched[i]->getTreeVersion() != before[i], moves) << c.what << ", node " << i;
    }
  }
  // A new node never starts with a version another node has or had.
  std::set<unsigned long long> versions;
  for (Node* n : watched) versions.insert(n->getTreeVersion());
  // insert reports false for a value already in the set, so each new node has to differ from the
  // watched ones and from those created before it.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(versions.insert(Node::create()->getTreeVersion()).second);
}

TEST_F(NodeTreeTest, EnteringAndLeavingTheRunningSceneReachesDescendants) {
  int alive = 0;
  auto* scene = Scene::create();
  auto* parent = TrackedNode::create(&alive);
  auto* child = TrackedNode::create(&alive);
  parent->addChild(child);
  Director::getInstance()->runWithScene(scene);
  // The scene is running, but parent is not attached to it yet.
  EXPECT_FALSE(parent->isRunning());
  scene->addChild(parent);
  EXPECT_TRUE(parent->isRunning());
  // The child was attached before its parent joined the scene, so it can only have been started
  // through the parent.
  EXPECT_TRUE(child->isRunning());
  EXPECT_EQ(child->enters, 1);
  parent->removeFromParent();  // with clean-up
  EXPECT_EQ(child->exits, 1);
  EXPECT_EQ(child->cleanups, 1);
  // Removal gave up the scene's reference and the frame gives up the pool's, so parent is freed
  // and takes its child with it.
  frames(1);
  EXPECT_EQ(alive, 0);
}

TEST_F(NodeTreeTest, CleanupStopsSchedulesOfTheNodeAndItsChildren) {
  auto* scene = Scene::create();
  Director::getInstance()->runWithScene(scene);
  auto* parent = Node::create();
  auto* child = Node::create();
  parent->addChild(child);
  scene->addChild(parent);
  int ticks = 0;
  child->schedule([&](float) { ++ticks; }, "tick");
  frames(2);
  EXPECT_EQ(ticks, 2);
  // Keeps parent, and through it child, alive over the coming frames so that the child's schedule
  // can still be queried.
  parent->retain();
  parent->removeFromParentAndCleanup(true);
  frames(2);
  // Still the two ticks from before the removal.
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(child->isScheduled("tick"));
  parent->release();
}

TEST_F(NodeTreeTest, RemovalWithoutCleanupKeepsSchedulesForALaterReAdd) {
  auto* scene = Scene::create();
  Director::getInstance()->runWithScene(scene);
  auto* node = Node::create();
  scene->addChild(node);
  int ticks = 0;
  node->schedule([&](float) { ++ticks; }, "tick");
  // 60 units in one second is one unit per frame at 60 frames a second, which makes the position a
  // count of the frames the action has run.
  node->runAction(MoveBy::create(1, Vec2(60, 0)));
  // The scene's reference goes with the removal and the pool's with the next frame, so the node
  // needs this one to be added again.
  node->retain();
  node->removeFromParentAndCleanup(false);
  frames(2);
  EXPECT_EQ(ticks, 0);  // paused while off the scene
  EXPECT_EQ(node->getPositionX(), 0);
  scene->addChild(node);
  frames(1);
  EXPECT_EQ(ticks, 1);
  // One unit after one frame: the move was neither dropped nor advanced by the two frames spent
  // off the scene.
  EXPECT_FLOAT_EQ(node->getPositionX(), 1);
  node->release();

  // Started on a node whose tree is not on the scene yet, they wait for it.
  auto* holder = Node::create();
  auto* late = Node::create();
  holder->addChild(late);
  late->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
  int fired = 0;
  // The delay is about six frames, so it would fire well within the 60 frames below if time
  // counted for a node off the scene.
  late->scheduleOnce([&](float) { ++fired; }, 0.1f, "once");
  RefPtr<Node> keep(holder);
  frames(60);
  EXPECT_EQ(late->getPositionX(), 0);
  EXPECT_EQ(fired, 0);
  scene->addChild(holder);
  // Half a second, exactly the length of the move and well past the delay.
  frames(30);
  EXPECT_FLOAT_EQ(late->getPositionX(), 30);
  EXPECT_EQ(fired, 1);
}

TEST_F(NodeTreeTest, CascadingOpacityAndColourMultiplyIntoChildren) {
  auto* parent = Node::create();
  auto* child = Node::create();
  parent->addChild(child);
  child->setOpacity(128);
  parent->setOpacity(128);
  EXPECT_EQ(child->getDisplayedOpacity(), 128);  // no cascade yet
  // Turning the cascade on must update the child at once, without another setOpacity.
  parent->setCascadeOpacityEnabled(true);
  // 16384 / 255 in whole numbers is 64.
  EXPECT_EQ(child->getDisplayedOpacity(), 128 * 128 / 255);
  parent->setOpacity(255);
  EXPECT_EQ(child->getDisplayedOpacity(), 128);
  parent->setCascadeColorEnabled(true);
  parent->setColor(Color3B(255, 0, 128));
  EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 128));
  // The tint shows in the displayed colour only; the child's own colour is untouched, which makes
  // the restoring below possible.
  EXPECT_EQ(child->getColor(), Color3B::white());

  // Moved from a faded, tinted parent to one that does not cascade, the
  // child shows its own opacity and colour again.
  parent->setOpacity(0);
  ASSERT_EQ(child->getDisplayedOpacity(), 0);
  RefPtr<Node> keep(child);
  child->removeFromParent();
  auto* plain = Node::create();
  // Neither this opacity nor the black colour may reach the child, because plain has no cascade
  // enabled.
  plain->setOpacity(10);
  plain->setColor(Color3B(0, 0, 0));
  plain->addChild(child);
  EXPECT_EQ(child->getDisplayedOpacity(), 128);
  EXPECT_EQ(child->getDisplayedColor(), Color3B::white());
}

TEST_F(NodeTreeTest, TransformsConvertBetweenSpaces) {
  auto* parent = Node::create();
  parent->setPosition(100, 200);
  parent->setScale(2);
  auto* child = Node::create();
  child->setContentSize(Size(10, 20));
  child->setAnchorPoint(Vec2(0.5f, 0.5f));
  child->setPosition(5, 5);
  parent->addChild(child);
  Vec2 world = child->convertToWorldSpace(Vec2(0, 0));
  // The anchor is the middle of the 10 x 20 child, so its lower left corner lies at (0, -5) in the
  // parent. Doubled and moved by (100, 200), that is (100, 190).
  EXPECT_FLOAT_EQ(world.x, 100 + 2 * (5 - 5));
  EXPECT_FLOAT_EQ(world.y, 200 + 2 * (5 - 10));
  Vec2 back = child->convertToNodeSpace(world);
  EXPECT_NEAR(back.x, 0, 1e-4);
  EXPECT_NEAR(back.y, 0, 1e-4);
  // The box is in the parent's space, so the parent's scale does not enter: the width stays 10,
  // not 20.
  Rect box = child->getBoundingBox();
  EXPECT_FLOAT_EQ(box.getMinX(), 0);
  EXPECT_FLOAT_EQ(box.getMinY(), -5);
  EXPECT_FLOAT_EQ(box.size.width, 10);
  child->setRotation(90);  // clockwise
  Vec2 p = child->convertToWorldSpaceAR(Vec2(1, 0));
  Vec2 o = child->convertToWorldSpaceAR(Vec2(0, 0));
  // Subtracting the anchor's world position leaves just the direction. A quarter turn clockwise
  // takes (1, 0) to (0, -1), and the parent's scale makes that (0, -2).
  EXPECT_NEAR(p.x - o.x, 0, 1e-4);
  EXPECT_NEAR(p.y - o.y, -2, 1e-4);
}

TEST_F(NodeTreeTest, ReplaceSceneTakesEffectAtTheEndOfTheNextFrame) {
  auto* d = Director::getInstance();
  auto* first = Scene::create();
  d->runWithScene(first);
  EXPECT_EQ(d->getRunningScene(), first);
  auto* second = Scene::create();
  d->replaceScene(second);
  // The old scene keeps running until a frame has passed.
  EXPECT_EQ(d->getRunningScene(), first);
  frames(1);
  EXPECT_EQ(d->getRunningScene(), second);
  EXPECT_EQ(d->getSceneStackSize(), 1u);
  EXPECT_EQ(d->getTotalFrames(), 1u);
  d->pushScene(Scene::create());
  frames(1);
  EXPECT_EQ(d->getSceneStackSize(), 2u);
  d->popScene();
  frames(1);
  // Popping brings back the scene that was beneath, the same object and running again.
  EXPECT_EQ(d->getRunningScene(), second);
  EXPECT_TRUE(second->isRunning());
}

TEST_F(NodeTreeTest, SceneStackChangesInOneFrameCleanUpOnlyScenesThatLeaveTheStack) {
  // The base scene ticks every frame; the changes are made within one frame.
  // A scene still on the stack keeps its schedules for when it runs again; a
  // scene that left it ends.
  struct Case {
    const char* name;
    std::function<void(Director*)> change;
    size_t stack;
    bool baseRunsAgain;  // after popping back to it
  };
  const std::vector<Case> cases = {
      {"push then replace the pushed one",
       [](Director* d) {
         d->pushScene(Scene::create());
         d->replaceScene(Scene::create());
       },
       2, true},
      {"push then pop", [](Director* d) {
         d->pushScene(Scene::create());
         d->popScene();
       },
       1, true},
      {"replace then push",
       [](Director* d) {
         d->replaceScene(Scene::create());
         d->pushScene(Scene::create());
       },
       2, false},
      {"replace then pop the last", [](Director* d) {
         d->replaceScene(Scene::create());
         d->popScene();
       },
       0, false},
  };
  auto* d = Director::getInstance();
  int alive = 0, ticks = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from an empty director, so no scene of the previous case remains on the
    // stack.
    d->reset();
    alive = 0;
    auto* base = Scene::create();
    // Holds the node beyond its scene's life, so its counters can be read after the scene has left
    // the stack.
    RefPtr<TrackedNode> tracker(TrackedNode::create(&alive));
    base->addChild(tracker.get());
    d->runWithScene(base);
    tracker->schedule([&](float) { ++ticks; }, "tick");
    frames(1);
    c.change(d);
    // The changes queued above take effect during this single frame.
    frames(1);
    EXPECT_EQ(d->getSceneStackSize(), c.stack);
    EXPECT_EQ(tracker->cleanups, c.baseRunsAgain ? 0 : 1);
    if (c.baseRunsAgain) {
      // Does nothing when the stack is already down to the base scene, as after a push and a pop.
      while (d->getSceneStackSize() > 1) {
        d->popScene();
        frames(1);
      }
      EXPECT_EQ(d->getRunningScene(), base);
      // Drops the ticks from before, so the count below shows that the schedule survived and fires
      // once per frame.
      ticks = 0;
      frames(3);
      EXPECT_EQ(ticks, 3);
    } else {
      EXPECT_FALSE(tracker->isRunning());
      if (c.stack == 0) {
        EXPECT_EQ(d->getRunningScene(), nullptr);
      }
      // This must be the last reference; a count above zero would mean that the departed scene or
      // the director still holds the node.
      tracker.reset();
      EXPECT_EQ(alive, 0);
    }
  }
}

TEST_F(NodeTreeTest, FixedHeightPolicyWidensTheWindowOnWideScreens) {
  auto* d = Director::getInstance();
  d->setFrameSize(Size(1080, 1620));
  d->setDesignResolutionSize(540, 960, ResolutionPolicy::FIXED_HEIGHT);
  EXPECT_FLOAT_EQ(d->getWinSize().height, 960);
  // The height stays at 960 and the width follows the frame's shape: 1080 x 960 / 1620 is 640,
  // wider than the 540 asked for.
  EXPECT_FLOAT_EQ(d->getWinSize().width, 1080.0f * 960 / 1620);
  d->setDesignResolutionSize(540, 960, ResolutionPolicy::SHOW_ALL);
  EXPECT_EQ(d->getWinSize(), Size(540, 960));
}

}  // namespace
