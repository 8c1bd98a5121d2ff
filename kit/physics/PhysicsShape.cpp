/*
 * Holds shape geometry and material, and turns them into Chipmunk shapes when a body takes them.
 * The factories turn down unusable sizes and return autoreleased objects whose area is fixed at
 * construction, so mass and moment can be asked for before any body exists. PhysicsBody::addShape
 * then calls attach, which builds the Chipmunk shape through the virtual makeShape, and
 * applyFilter, which sets the group and bitmasks. A group set earlier is kept in group_ until
 * then.
 */
#include "kit/physics/PhysicsShape.h"

#include <chipmunk/chipmunk.h>

#include <cmath>

namespace kit {
namespace {
cpVect cp(const Vec2& v) { return cpv(v.x, v.y); }

std::vector<cpVect> cpPoints(const std::vector<Vec2>& points) {
  std::vector<cpVect> out;
  out.reserve(points.size());
  for (const Vec2& p : points) out.push_back(cp(p));
  return out;
}

// The convex hull of the points, counter-clockwise.
std::vector<Vec2> hull(const Vec2* points, int count) {
  // No input gives an empty hull, which create turns into null.
  if (!points || count <= 0) return {};
  // A hull has at most as many points as its input, so count entries are enough. The corners of a
  // square plus its middle point come back as the four corners.
  std::vector<cpVect> in, out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) in.push_back(cp(points[i]));
  const int n = cpConvexHull(count, in.data(), out.data(), nullptr, 0.0);
  std::vector<Vec2> result;
  for (int i = 0; i < n; ++i)
    result.emplace_back(static_cast<float>(out[static_cast<size_t>(i)].x),
                        static_cast<float>(out[static_cast<size_t>(i)].y));
  return result;
}
}  // namespace

const PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT(0.1f, 0.5f, 0.5f);

PhysicsShape::~PhysicsShape() {
  // The body takes the shape out of its space before it lets go of it.
  if (shape_) cpShapeFree(shape_);
}

// Runs once per shape: addShape ignores a shape that already has its Chipmunk shape, so nothing is
// overwritten or leaked here.
void PhysicsShape::attach(PhysicsBody* body, cpBody* cpb) {
  body_ = body;
  shape_ = makeShape(cpb);
  cpShapeSetElasticity(shape_, material_.restitution);
  cpShapeSetFriction(shape_, material_.friction);
  cpShapeSetUserData(shape_, this);
}

void PhysicsShape::applyFilter(unsigned categories, unsigned mask) {
  if (!shape_) return;
  // Widening through intptr_t keeps the sign, so a negative group becomes a distinct non-zero
  // value, and setGroup converts the same way. Group 0 is Chipmunk's "no group".
  cpShapeSetFilter(shape_, cpShapeFilterNew(static_cast<cpGroup>(static_cast<intptr_t>(group_)), categories, mask));
}

void PhysicsShape::setGroup(int group) {
  group_ = group;
  if (!shape_) return;
  // The current filter is read back and changed in one field, so the body's category and collision
  // bits survive.
  cpShapeFilter f = cpShapeGetFilter(shape_);
  f.group = static_cast<cpGroup>(static_cast<intptr_t>(group));
  cpShapeSetFilter(shape_, f);
}

// --- circle

PhysicsShapeCircle::PhysicsShapeCircle(float radius, const PhysicsMaterial& material, const Vec2& offset)
    : PhysicsShape(Type::CIRCLE, material), radius_(radius), offset_(offset) {
  area_ = calculateArea(radius);
}

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const PhysicsMaterial& material, const Vec2& offset) {
  // Written as a negation so that NaN is turned down along with zero and negative radii.
  if (!(radius > 0)) return nullptr;
  auto* s = new PhysicsShapeCircle(radius, material, offset);
  s->autorelease();
  return s;
}

float PhysicsShapeCircle::calculateArea(float radius) {
  return static_cast<float>(cpAreaForCircle(0, radius));
}

float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset) {
  // Inner radius 0 makes it a full disc: mass x (radius squared / 2 + distance squared). Mass 2,
  // radius 2 and offset (3, 0) give 2 x (2 + 9) = 22.
  return static_cast<float>(cpMomentForCircle(mass, 0, radius, cp(offset)));
}

cpShape* PhysicsShapeCircle::makeShape(cpBody* body) const {
  return cpCircleShapeNew(body, radius_, cp(offset_));
}

// --- polygon

PhysicsShapePolygon::PhysicsShapePolygon(Type type, std::vector<Vec2> points, const PhysicsMaterial& material,
                                         const Vec2& offset)
    : PhysicsShape(type, material), points_(std::move(points)), offset_(offset) {
  area_ = calculateArea(points_.data(), static_cast<int>(points_.size()));
}

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                 const Vec2& offset) {
  std::vector<Vec2> outline = hull(points, count);
  // Points on one line, or fewer than three distinct ones, leave no outline with an area.
  if (outline.size() < 3) return nullptr;
  auto* s = new PhysicsShapePolygon(Type::POLYGON, std::move(outline), material, offset);
  s->autorelease();
  return s;
}

float PhysicsShapePolygon::calculateArea(const Vec2* points, int count) {
  double twice = 0;
  for (int i = 0; i < count; ++i) {
    const Vec2& a = points[i];
    const Vec2& b = points[(i + 1) % count];
    // Cross products of neighbouring corners add up to twice the signed area: a 4 x 2 rectangle
    // gives 16 or -16 depending on its direction, and 8 is returned for both. The offset is left
    // out because moving an outline does not change its area.
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(std::fabs(twice) / 2);
}

float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset) {
  if (!points || count < 3) return 0;
  std::vector<cpVect> verts;
  for (int i = 0; i < count; ++i) verts.push_back(cp(points[i]));
  // The offset moves the outline away from the axis and so raises the moment: a centred 2 x 2
  // square of mass 3 has 2, and with offset (1, 0) it has 2 + 3 = 5.
  return static_cast<float>(std::fabs(cpMomentForPoly(mass, count, verts.data(), cp(offset), 0)));
}

float PhysicsShapePolygon::calculateMoment(float mass) const {
  return calculateMoment(mass, points_.data(), static_cast<int>(points_.size()), offset_);
}

// The offset goes in as a translation, matching calculateMoment, so the shape collides where its
// moment was worked out.
cpShape* PhysicsShapePolygon::makeShape(cpBody* body) const {
  std::vector<cpVect> verts = cpPoints(points_);
  return cpPolyShapeNew(body, static_cast<int>(verts.size()), verts.data(),
                        cpTransformTranslate(cp(offset_)), 0);
}

// --- box

PhysicsShapeBox::PhysicsShapeBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
    : PhysicsShapePolygon(Type::BOX,
                          {Vec2(-size.width / 2, -size.height / 2), Vec2(size.width / 2, -size.height / 2),
                           Vec2(size.width / 2, size.height / 2), Vec2(-size.width / 2, size.height / 2)},
                          material, offset),
      size_(size) {}

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
  // Both sides must be positive because the constructor passes its four corners straight to the
  // base class without going through hull. A 4 x 2 box gets (-2, -1), (2, -1), (2, 1), (-2, 1),
  // already convex and counter-clockwise.
  if (!(size.width > 0) || !(size.height > 0)) return nullptr;
  auto* s = new PhysicsShapeBox(size, material, offset);
  s->autorelease();
  return s;
}

}  // namespace kit
