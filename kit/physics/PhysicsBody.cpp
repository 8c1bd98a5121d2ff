/*
 * Wraps a Chipmunk body and keeps its mass, shapes and collision filter in step with it. Changes
 * to shapes, kind or rotation end in updateMass, which passes the figures on while the body is
 * dynamic. world_ tells which world the body belongs to, while inSpace_ tells whether it is in
 * that world's Chipmunk space; a disabled body can have the first without the second. enterSpace
 * and leaveSpace switch the second state and reach the space through world_, so that pointer must
 * still be set when a body leaves.
 */
#include "kit/physics/PhysicsBody.h"

#include <chipmunk/chipmunk.h>

#include "kit/physics/PhysicsWorld.h"

namespace kit {
namespace {
cpVect cp(const Vec2& v) { return cpv(v.x, v.y); }
Vec2 vec(cpVect v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }
}  // namespace

// Mass and moment 1 are starting values that stand until updateMass runs.
PhysicsBody::PhysicsBody() : body_(cpBodyNew(1, 1)) { cpBodySetUserData(body_, this); }

PhysicsBody::~PhysicsBody() {
  // Comes first because shapes and body must be out of the space before they are freed.
  if (world_) world_->removeBody(this);
  for (PhysicsShape* s : shapes_) {
    // Another holder may keep the shape alive, so its back pointer is cleared before the body
    // goes.
    s->body_ = nullptr;
    s->release();
  }
  cpBodyFree(body_);
}

PhysicsBody* PhysicsBody::create() {
  auto* b = new PhysicsBody();
  b->autorelease();
  return b;
}

PhysicsBody* PhysicsBody::create(float mass, float moment) {
  PhysicsBody* b = create();
  // Set before updateMass, which would otherwise replace the given figures with ones worked out
  // from the still empty shape list.
  b->explicitMass_ = true;
  b->mass_ = mass;
  b->moment_ = moment;
  b->updateMass();
  return b;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset) {
  PhysicsShape* shape = PhysicsShapeCircle::create(radius, material, offset);
  if (!shape) return nullptr;
  PhysicsBody* b = create();
  b->addShape(shape);
  return b;
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
  PhysicsShape* shape = PhysicsShapeBox::create(size, material, offset);
  if (!shape) return nullptr;
  PhysicsBody* b = create();
  b->addShape(shape);
  return b;
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                        const Vec2& offset) {
  PhysicsShape* shape = PhysicsShapePolygon::create(points, count, material, offset);
  if (!shape) return nullptr;
  PhysicsBody* b = create();
  b->addShape(shape);
  return b;
}

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape) {
  if (!shape || shape->shape_) return shape;  // a shape serves one body, once
  shape->retain();
  // Creates the Chipmunk shape that the filter and the space calls below work on.
  shape->attach(this, body_);
  shape->applyFilter(category_, collision_);
  shapes_.push_back(shape);
  // Outside a space the shape just waits in shapes_ until enterSpace adds it.
  if (inSpace_) cpSpaceAddShape(world_->space_, shape->shape_);
  updateMass();
  return shape;
}

void PhysicsBody::updateMass() {
  if (explicitMass_) {
    // as given
  } else {
    float mass = 0, moment = 0, area = 0;
    for (PhysicsShape* s : shapes_) {
      mass += s->getMass();
      moment += s->calculateMoment(s->getMass());
      area += s->getArea();
    }
    if (!(mass > 0)) {
      // Shapes without weight: a mass of 1 shared by area.
      mass = 1;
      moment = 0;
      // Areas 3 and 1 enter as masses 0.75 and 0.25.
      for (PhysicsShape* s : shapes_) moment += area > 0 ? s->calculateMoment(s->getArea() / area) : 0;
      if (!(moment > 0)) moment = 1;
    }
    mass_ = mass;
    moment_ = moment;
  }
  // Chipmunk refuses a mass or moment for a static body. The fields are already up to date here,
  // so the getters still answer and a later setDynamic(true) can pass them on.
  if (!dynamic_) return;
  cpBodySetMass(body_, mass_ > 0 ? mass_ : 1);
  // An infinite moment means no impact can turn the body.
  cpBodySetMoment(body_, rotationEnabled_ ? (moment_ > 0 ? moment_ : 1) : INFINITY);
}

void PhysicsBody::setDynamic(bool dynamic) {
  if (dynamic == dynamic_) return;
  dynamic_ = dynamic;
  cpBodySetType(body_, dynamic ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_STATIC);
  // Chipmunk resets mass and moment when the type changes, so they must be set again after it.
  updateMass();
}

float PhysicsBody::getMass() const { return mass_; }
float PhysicsBody::getMoment() const { return moment_; }

void PhysicsBody::setRotationEnable(bool enable) {
  rotationEnabled_ = enable;
  updateMass();
}

void PhysicsBody::setCategoryBitmask(unsigned bits) {
  category_ = bits;
  for (PhysicsShape* s : shapes_) s->applyFilter(category_, collision_);
}

void PhysicsBody::setCollisionBitmask(unsigned bits) {
  collision_ = bits;
  for (PhysicsShape* s : shapes_) s->applyFilter(category_, collision_);
}

void PhysicsBody::setGroup(int group) {
  for (PhysicsShape* s : shapes_) s->setGroup(group);
}

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset) {
  if (!dynamic_) return;
  if (inSpace_) cpBodyActivate(body_);
  // The offset is added without turning it by the body's angle: a body at (10, 5) with offset (0,
  // 2) is hit at (10, 7).
  cpBodyApplyImpulseAtWorldPoint(body_, cp(impulse), cpvadd(cpBodyGetPosition(body_), cp(offset)));
}

void PhysicsBody::setVelocity(const Vec2& velocity) {
  if (!dynamic_) return;
  if (inSpace_) cpBodyActivate(body_);
  cpBodySetVelocity(body_, cp(velocity));
}

Vec2 PhysicsBody::getVelocity() const { return vec(cpBodyGetVelocity(body_)); }
Vec2 PhysicsBody::getPosition() const { return vec(cpBodyGetPosition(body_)); }
float PhysicsBody::getRotation() const { return static_cast<float>(cpBodyGetAngle(body_)); }

void PhysicsBody::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Without a world only the flag is recorded.
  if (!world_) return;
  if (enabled)
    enterSpace();
  else
    leaveSpace();
}

void PhysicsBody::removeFromWorld() {
  if (world_) world_->removeBody(this);
}

void PhysicsBody::enterSpace() {
  if (inSpace_ || !world_) return;
  cpSpace* space = world_->space_;
  // The body goes in before its shapes, and leaveSpace takes them out in the reverse order. The
  // inSpace_ guards matter because Chipmunk rejects adding or removing the same object twice.
  cpSpaceAddBody(space, body_);
  for (PhysicsShape* s : shapes_) cpSpaceAddShape(space, s->shape_);
  inSpace_ = true;
}

void PhysicsBody::leaveSpace() {
  if (!inSpace_) return;
  cpSpace* space = world_->space_;
  for (PhysicsShape* s : shapes_) cpSpaceRemoveShape(space, s->shape_);
  cpSpaceRemoveBody(space, body_);
  inSpace_ = false;
}

}  // namespace kit
