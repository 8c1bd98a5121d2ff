#pragma once
// Collision shapes of a physics body: circles, boxes and convex polygons with
// their material. A shape's mass is its density times its area; a shape made
// with density 0 adds no mass to its body.
#include <vector>

#include "kit/Geometry.h"
#include "kit/Ref.h"

struct cpBody;
struct cpShape;

namespace kit {

class PhysicsBody;

struct PhysicsMaterial {
  float density = 0;
  float restitution = 0;
  float friction = 0;
  PhysicsMaterial() = default;
  PhysicsMaterial(float d, float r, float f) : density(d), restitution(r), friction(f) {}
};

// The world's default material: density 0.1, restitution 0.5, friction 0.5.
extern const PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT;

class PhysicsShape : public Ref {
 public:
  enum class Type { CIRCLE, POLYGON, BOX };
  ~PhysicsShape() override;

  Type getType() const { return type_; }
  const PhysicsMaterial& getMaterial() const { return material_; }
  float getArea() const { return area_; }
  // density x area
  float getMass() const { return material_.density * area_; }
  // The moment of inertia of this shape with the given mass about the body's
  // origin.
  virtual float calculateMoment(float mass) const = 0;
  // Shapes of one body, or of bodies, sharing a group other than 0 never
  // collide with each other.
  void setGroup(int group);
  int getGroup() const { return group_; }
  PhysicsBody* getBody() const { return body_; }

 protected:
  PhysicsShape(Type type, const PhysicsMaterial& material) : type_(type), material_(material) {}
  virtual cpShape* makeShape(cpBody* body) const = 0;
  float area_ = 0;

 private:
  friend class PhysicsBody;
  void attach(PhysicsBody* body, cpBody* cp);
  void applyFilter(unsigned categories, unsigned mask);

  Type type_;
  PhysicsMaterial material_;
  int group_ = 0;
  PhysicsBody* body_ = nullptr;  // the owner; it retains the shape
  cpShape* shape_ = nullptr;
};

class PhysicsShapeCircle : public PhysicsShape {
 public:
  static PhysicsShapeCircle* create(float radius, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                    const Vec2& offset = Vec2());
  static float calculateArea(float radius);
  // A solid disc of the radius whose centre is `offset` from the origin.
  static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2());
  float calculateMoment(float mass) const override { return calculateMoment(mass, radius_, offset_); }
  float getRadius() const { return radius_; }
  const Vec2& getOffset() const { return offset_; }

 private:
  PhysicsShapeCircle(float radius, const PhysicsMaterial& material, const Vec2& offset);
  cpShape* makeShape(cpBody* body) const override;
  float radius_;
  Vec2 offset_;
};

// A convex polygon; points that do not run round a convex outline are
// replaced by their convex hull.
class PhysicsShapePolygon : public PhysicsShape {
 public:
  static PhysicsShapePolygon* create(const Vec2* points, int count,
                                     const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2());
  // Unsigned area of the polygon.
  static float calculateArea(const Vec2* points, int count);
  static float calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset = Vec2());
  float calculateMoment(float mass) const override;
  int getPointsCount() const { return static_cast<int>(points_.size()); }
  // Points relative to the body's origin (the offset added).
  Vec2 getPoint(int i) const { return points_.at(static_cast<size_t>(i)) + offset_; }

 protected:
  PhysicsShapePolygon(Type type, std::vector<Vec2> points, const PhysicsMaterial& material, const Vec2& offset);

 private:
  cpShape* makeShape(cpBody* body) const override;
  std::vector<Vec2> points_;
  Vec2 offset_;
};

// An axis-aligned rectangle centred on the offset.
class PhysicsShapeBox : public PhysicsShapePolygon {
 public:
  static PhysicsShapeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                 const Vec2& offset = Vec2());
  const Size& getSize() const { return size_; }

 private:
  PhysicsShapeBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset);
  Size size_;
};

}  // namespace kit
