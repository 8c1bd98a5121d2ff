#include "kit/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "kit/Director.h"
#include "kit/Node.h"
#include "kit/physics/PhysicsBody.h"

namespace kit {
namespace {
constexpr double kPi = 3.14159265358979323846;
// A body that has moved slower than the idle speed for this long sleeps: it
// leaves the broadphase's moving bodies, and costs nothing per step until a
// touch, a push or a move of its node wakes it. The idle speed is
// Chipmunk's default, the speed gravity adds in one step.
constexpr double kSleepAfterSeconds = 0.5;

// The node's anchor point in world coordinates.
Vec2 worldPosition(const Node* node) {
  const Node* parent = node->getParent();
  return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

// Node rotation is in degrees clockwise, a body's angle in radians the other way.
double bodyAngle(float nodeDegrees) { return -static_cast<double>(nodeDegrees) * kPi / 180.0; }
float nodeDegrees(double bodyAngle) { return static_cast<float>(-bodyAngle * 180.0 / kPi); }

// A new space. A Chipmunk built with its debug checks (as Debian's is)
// prints two lines on standard output as it makes its first space, about
// how Chipmunk itself was compiled; they say nothing of the program that
// runs, so that first space is made with standard output sent to
// /dev/null.
cpSpace* newSpace() {
  static std::once_flag first;
  cpSpace* space = nullptr;
  std::call_once(first, [&] {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool quiet = saved >= 0 && null >= 0 && dup2(null, STDOUT_FILENO) >= 0;
    space = cpSpaceNew();
    std::fflush(stdout);
    if (quiet) dup2(saved, STDOUT_FILENO);
    if (null >= 0) close(null);
    if (saved >= 0) close(saved);
  });
  return space ? space : cpSpaceNew();
}
}  // namespace

PhysicsWorld::PhysicsWorld(Scene* scene) : scene_(scene), space_(newSpace()) {
  cpSpaceSetGravity(space_, cpv(0, -980));
  cpSpaceSetSleepTimeThreshold(space_, kSleepAfterSeconds);
}

PhysicsWorld::~PhysicsWorld() {
  removeAllBodies();
  cpSpaceFree(space_);
}

void PhysicsWorld::setGravity(const Vec2& gravity) { cpSpaceSetGravity(space_, cpv(gravity.x, gravity.y)); }

Vec2 PhysicsWorld::getGravity() const {
  cpVect g = cpSpaceGetGravity(space_);
  return Vec2(static_cast<float>(g.x), static_cast<float>(g.y));
}

void PhysicsWorld::addBody(PhysicsBody* body) {
  if (!body || body->world_ == this) return;
  if (body->world_) body->world_->removeBody(body);
  bodies_.push_back(body);
  body->world_ = this;
  if (Node* node = body->node_) {
    const Vec2 p = worldPosition(node);
    cpBodySetPosition(body->body_, cpv(p.x + body->positionOffset_.x, p.y + body->positionOffset_.y));
    cpBodySetAngle(body->body_, bodyAngle(node->getRotation()));
    body->syncedPosition_ = p;
    body->syncedRotation_ = node->getRotation();
  }
  if (body->enabled_) body->enterSpace();
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
  auto it = std::find(bodies_.begin(), bodies_.end(), body);
  if (it == bodies_.end()) return;
  body->leaveSpace();
  body->world_ = nullptr;
  bodies_.erase(it);
}

void PhysicsWorld::removeAllBodies() {
  while (!bodies_.empty()) removeBody(bodies_.back());
}

void PhysicsWorld::update(float dt) {
  const double interval = Director::getInstance()->getAnimationInterval() > 0
                              ? Director::getInstance()->getAnimationInterval()
                              : 1.0 / 60.0;
  carried_ += dt;
  // A little slack so that a frame of exactly one interval is one step.
  long n = static_cast<long>(carried_ / interval + 1e-6);
  const long most = static_cast<long>(std::ceil(1.0 / interval));
  if (n > most) {
    n = most;
    carried_ = 0;
  } else {
    carried_ = std::max(0.0, carried_ - static_cast<double>(n) * interval);
  }
  for (long i = 0; i < n; ++i) step(static_cast<float>(interval));
}

void PhysicsWorld::step(float dt) {
  if (!(dt > 0)) return;
  pullFromNodes();
  cpSpaceStep(space_, dt);
  pushToNodes();
}

void PhysicsWorld::pullFromNodes() {
  for (PhysicsBody* body : bodies_) {
    Node* node = body->node_;
    if (!node || !body->inSpace_) continue;
    const Vec2 p = worldPosition(node);
    if (p == body->syncedPosition_ && node->getRotation() == body->syncedRotation_) continue;
    cpBodySetPosition(body->body_, cpv(p.x + body->positionOffset_.x, p.y + body->positionOffset_.y));
    cpBodySetAngle(body->body_, bodyAngle(node->getRotation()));
    if (!body->dynamic_) {
      cpSpaceReindexShapesForBody(space_, body->body_);
      // Bodies asleep on it wake up and follow.
      cpBodyActivateStatic(body->body_, nullptr);
    }
    body->syncedPosition_ = p;
    body->syncedRotation_ = node->getRotation();
  }
}

void PhysicsWorld::pushToNodes() {
  // Setting a node's place runs no game code, so the list stays as it is.
  for (PhysicsBody* body : bodies_) {
    Node* node = body->node_;
    if (!node || !body->inSpace_ || !body->dynamic_ || cpBodyIsSleeping(body->body_)) continue;
    const cpVect b = cpBodyGetPosition(body->body_);
    const Vec2 p(static_cast<float>(b.x) - body->positionOffset_.x, static_cast<float>(b.y) - body->positionOffset_.y);
    const Node* parent = node->getParent();
    node->setPosition(parent ? parent->convertToNodeSpace(p) : p);
    if (body->rotationEnabled_) node->setRotation(nodeDegrees(cpBodyGetAngle(body->body_)));
    body->syncedPosition_ = worldPosition(node);
    body->syncedRotation_ = node->getRotation();
  }
}

}  // namespace kit
