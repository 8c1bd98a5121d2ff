#include <gtest/gtest.h>

#include "kit/Director.h"
#include "kit/Node.h"
#include "kit/Scene.h"
#include "kit/physics/PhysicsBody.h"
#include "kit/physics/PhysicsShape.h"
#include "kit/physics/PhysicsWorld.h"
#include "tests/support/KitTestFixture.h"

using namespace kit;

namespace {

// A running scene with a physics world and a static floor whose top lies at
// y = 100: a box of 2000 x 200 centred on (270, 0), category 2, colliding
// with category 1, as the pit and the dig set theirs up.
class PhysicsWorldTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    scene = Scene::createWithPhysics();
    Director::getInstance()->runWithScene(scene);
    world = scene->getPhysicsWorld();
    floor = Node::create();
    floor->setPosition(270, 0);
    PhysicsBody* body = PhysicsBody::createBox(Size(2000, 200), PHYSICSBODY_MATERIAL_DEFAULT);
    body->setDynamic(false);
    body->setCategoryBitmask(2);
    body->setCollisionBitmask(1);
    floor->setPhysicsBody(body);
    scene->addChild(floor, 1000);
  }

  // A 30 x 30 piece like the pit's: density 0, bouncy, category 1.
  Node* piece(Node* parent, const Vec2& at, unsigned category = 1, unsigned collision = 2) {
    Node* n = Node::create();
    n->setPosition(at);
    PhysicsBody* body = PhysicsBody::createBox(Size(30, 30), PhysicsMaterial(0, 0.0f, 0.05f));
    body->setCategoryBitmask(category);
    body->setCollisionBitmask(collision);
    n->setPhysicsBody(body);
    parent->addChild(n);
    return n;
  }

  Scene* scene = nullptr;
  PhysicsWorld* world = nullptr;
  Node* floor = nullptr;
};

TEST_F(PhysicsWorldTest, SceneWorldHasTheDefaultGravityAndADebugSwitch) {
  EXPECT_EQ(Scene::create()->getPhysicsWorld(), nullptr);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->getGravity(), Vec2(0, -980));
  EXPECT_EQ(world->getDebugDrawMask(), PhysicsWorld::DEBUGDRAW_NONE);
  world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_ALL);
  EXPECT_EQ(world->getDebugDrawMask(), PhysicsWorld::DEBUGDRAW_ALL);
  world->setGravity(Vec2(0, -100));
  EXPECT_EQ(world->getGravity(), Vec2(0, -100));
}

TEST_F(PhysicsWorldTest, PiecesFallOntoTheFloorAndPassThroughEachOther) {
  Node* a = piece(scene, Vec2(270, 400));
  Node* b = piece(scene, Vec2(270, 440));
  EXPECT_EQ(world->getAllBodies().size(), 3u);
  advance(0.2);
  EXPECT_LT(a->getPositionY(), 400);  // the director steps the world
  advance(3.0);
  // Both rest on the floor's top (100 + half the piece), one inside the other.
  EXPECT_NEAR(a->getPositionY(), 115, 2);
  EXPECT_NEAR(b->getPositionY(), 115, 2);
  EXPECT_NEAR(a->getPositionX(), 270, 1);
}

TEST_F(PhysicsWorldTest, CollisionNeedsEachCategoryToMeetTheOthersMask) {
  struct Case {
    unsigned category, collision;
    bool lands;
  } cases[] = {
      {1, 2, true},   // the pit's and the dig's pieces
      {1, 1, false},  // the piece does not collide with category 2
      {4, 2, false},  // the floor does not collide with category 4
      {PhysicsBody::kAllBits, PhysicsBody::kAllBits, true},
  };
  for (const Case& c : cases) {
    Node* n = piece(scene, Vec2(270, 300), c.category, c.collision);
    advance(2.0);
    if (c.lands)
      EXPECT_NEAR(n->getPositionY(), 115, 2) << c.category << "/" << c.collision;
    else
      EXPECT_LT(n->getPositionY(), 0) << c.category << "/" << c.collision;
    n->removeFromParent();
  }
}

TEST_F(PhysicsWorldTest, BodyMovesItsNodeInTheParentsSpace) {
  Node* frame = Node::create();
  frame->setPosition(100, 200);
  scene->addChild(frame);
  world->setGravity(Vec2(0, 0));
  Node* n = piece(frame, Vec2(0, 0));
  EXPECT_EQ(n->getPhysicsBody()->getPosition(), Vec2(100, 200));
  // With mass 1 the impulse becomes the velocity.
  n->getPhysicsBody()->applyImpulse(Vec2(60, 0));
  EXPECT_EQ(n->getPhysicsBody()->getVelocity(), Vec2(60, 0));
  advance(1.0);
  EXPECT_NEAR(n->getPositionX(), 60, 0.5);
  EXPECT_NEAR(n->getPositionY(), 0, 0.01);
  // An impulse off the centre turns the body and its node: an upward push
  // right of the centre turns it counter-clockwise, which is a negative node
  // rotation.
  n->getPhysicsBody()->applyImpulse(Vec2(0, 10), Vec2(10, 0));
  advance(0.1);
  EXPECT_LT(n->getRotation(), 0);
}

TEST_F(PhysicsWorldTest, MovedNodeCarriesItsBody) {
  // The pool's way: a hidden piece is placed again, then pushed.
  Node* n = piece(scene, Vec2(270, 300));
  advance(2.0);
  n->setPosition(600, 500);
  advance(1.0 / 60.0);
  EXPECT_NEAR(n->getPositionX(), 600, 0.01);
  EXPECT_GT(n->getPositionY(), 480);
  // A static body follows its node: the floor moved down takes the piece with it.
  floor->setPosition(270, -200);
  advance(3.0);
  EXPECT_NEAR(n->getPositionY(), -85, 2);
}

// A piece at rest falls asleep and costs nothing until something wakes it:
// each of these moves it again as if it had never slept.
TEST_F(PhysicsWorldTest, RestingPiecesWakeWhenPushedMovedOrLeftWithoutFloor) {
  struct Case {
    const char* what;
    void (*wake)(Node* piece, Node* floor, PhysicsWorld* world);
    bool (*moved)(const Node* piece);
  } cases[] = {
      {"an impulse", [](Node* p, Node*, PhysicsWorld*) { p->getPhysicsBody()->applyImpulse(Vec2(0, 400)); },
       [](const Node* p) { return p->getPositionY() > 130; }},
      {"a velocity", [](Node* p, Node*, PhysicsWorld*) { p->getPhysicsBody()->setVelocity(Vec2(200, 0)); },
       [](const Node* p) { return p->getPositionX() > 280; }},
      {"its node placed higher", [](Node* p, Node*, PhysicsWorld*) { p->setPosition(270, 300); },
       [](const Node* p) { return p->getPositionY() < 200 && p->getPositionY() > 110; }},
      {"the floor moved down", [](Node*, Node* f, PhysicsWorld*) { f->setPosition(270, -200); },
       [](const Node* p) { return p->getPositionY() < 50; }},
      {"gravity turned upward", [](Node*, Node*, PhysicsWorld* w) { w->setGravity(Vec2(0, 980)); },
       [](const Node* p) { return p->getPositionY() > 130; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    floor->setPosition(270, 0);
    world->setGravity(Vec2(0, -980));
    Node* n = piece(scene, Vec2(270, 300));
    advance(3.0);
    ASSERT_NEAR(n->getPositionY(), 115, 2);
    c.wake(n, floor, world);
    advance(0.5);
    EXPECT_TRUE(c.moved(n)) << n->getPositionX() << ", " << n->getPositionY();
    n->removeFromParent();
  }
}

TEST_F(PhysicsWorldTest, DisabledRemovedAndDetachedBodiesStayWhereTheyAre) {
  Node* n = piece(scene, Vec2(270, 300));
  PhysicsBody* body = n->getPhysicsBody();
  body->setEnabled(false);
  advance(0.5);
  EXPECT_EQ(n->getPosition(), Vec2(270, 300));
  body->setEnabled(true);
  advance(0.2);
  EXPECT_LT(n->getPositionY(), 300);

  body->removeFromWorld();
  EXPECT_EQ(body->getWorld(), nullptr);
  const Vec2 at = n->getPosition();
  advance(0.5);
  EXPECT_EQ(n->getPosition(), at);

  // A node leaving the scene takes its body out; coming back puts it in.
  n->retain();
  n->removeFromParent();
  n->setPhysicsBody(PhysicsBody::createBox(Size(30, 30)));
  EXPECT_EQ(n->getPhysicsBody()->getWorld(), nullptr);
  scene->addChild(n);
  EXPECT_EQ(n->getPhysicsBody()->getWorld(), world);
  n->release();

  // Replacing a body takes the old one out of the world.
  PhysicsBody* old = n->getPhysicsBody();
  old->retain();
  n->setPhysicsBody(PhysicsBody::createCircle(10));
  EXPECT_EQ(old->getWorld(), nullptr);
  EXPECT_EQ(old->getNode(), nullptr);
  old->release();
}

TEST_F(PhysicsWorldTest, PausedDirectorHoldsTheWorld) {
  Node* n = piece(scene, Vec2(270, 300));
  Director::getInstance()->pause();
  advance(0.5);
  EXPECT_EQ(n->getPosition(), Vec2(270, 300));
}

TEST_F(PhysicsWorldTest, EndingTheSceneLetsGoOfBodiesStillHeldElsewhere) {
  Node* n = piece(scene, Vec2(270, 300));
  PhysicsBody* body = n->getPhysicsBody();
  body->retain();
  Director::getInstance()->replaceScene(Scene::create());
  advance(0.1);  // the old scene and its world are gone
  EXPECT_EQ(body->getWorld(), nullptr);
  body->applyImpulse(Vec2(1, 1));
  body->release();
}

TEST(PhysicsBodyTest, MassComesFromShapesUnlessGiven) {
  struct Case {
    const char* what;
    PhysicsBody* body;
    float mass, moment;
  } cases[] = {
      // density x area; a box's moment m (w^2 + h^2) / 12
      {"box", PhysicsBody::createBox(Size(10, 20), PhysicsMaterial(0.1f, 0, 0)), 20, 20 * (100 + 400) / 12.0f},
      // density 0 weighs 1
      {"weightless box", PhysicsBody::createBox(Size(30, 30), PhysicsMaterial(0, 1, 0.05f)), 1, 150},
      // a disc's moment m r^2 / 2, moved by m d^2
      {"circle", PhysicsBody::createCircle(2, PhysicsMaterial(1, 0, 0), Vec2(3, 4)),
       4 * 3.14159265f, 4 * 3.14159265f * (2 + 25)},
      {"given", PhysicsBody::create(4, 250), 4, 250},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.body, nullptr) << c.what;
    EXPECT_NEAR(c.body->getMass(), c.mass, 1e-3) << c.what;
    EXPECT_NEAR(c.body->getMoment(), c.moment, 1e-2) << c.what;
  }
  // Shapes added to a body of given mass add nothing.
  PhysicsBody* given = cases[3].body;
  given->addShape(PhysicsShapeCircle::create(24, PhysicsMaterial(1, 1, 0.05f)));
  EXPECT_EQ(given->getMass(), 4);
  EXPECT_EQ(given->getMoment(), 250);
  EXPECT_EQ(given->getShapes().size(), 1u);
  // A shape belongs to one body.
  PhysicsBody* other = PhysicsBody::create();
  other->addShape(given->getShapes()[0]);
  EXPECT_TRUE(other->getShapes().empty());
  AutoreleasePool::instance().clear();
}

TEST(PhysicsShapeTest, ShapesMeasureTheirOutline) {
  // Clockwise or not, a polygon's area is positive; stray inner points drop.
  const Vec2 clockwise[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const Vec2 withInner[] = {{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}};
  PhysicsShapePolygon* square = PhysicsShapePolygon::create(clockwise, 4);
  PhysicsShapePolygon* big = PhysicsShapePolygon::create(withInner, 5);
  ASSERT_TRUE(square && big);
  EXPECT_FLOAT_EQ(square->getArea(), 1);
  EXPECT_FLOAT_EQ(big->getArea(), 4);
  EXPECT_EQ(big->getPointsCount(), 4);
  EXPECT_FLOAT_EQ(square->getMass(), 0.1f);  // the default density
  // A unit square about its corner: m (w^2 + h^2) / 12 + m |c|^2, c its centre.
  EXPECT_NEAR(PhysicsShapePolygon::calculateMoment(6, clockwise, 4), 6 * (2 / 12.0f + 0.5f), 1e-4);
  EXPECT_FLOAT_EQ(PhysicsShapeCircle::calculateArea(10), 314.159265f);
  EXPECT_FLOAT_EQ(PhysicsShapeBox::create(Size(30, 30))->getArea(), 900);
  // Degenerate outlines give no shape.
  const Vec2 line[] = {{0, 0}, {1, 1}, {2, 2}};
  EXPECT_EQ(PhysicsShapePolygon::create(line, 3), nullptr);
  EXPECT_EQ(PhysicsShapeCircle::create(0), nullptr);
  EXPECT_EQ(PhysicsShapeBox::create(Size(0, 5)), nullptr);
  AutoreleasePool::instance().clear();
}

}  // namespace
