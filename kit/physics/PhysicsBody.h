#pragma once
// A rigid body attached to a node. While the node runs in a scene that has a
// physics world, and the body is enabled, the body takes part in the world's
// steps: a dynamic body moves its node, a static one follows its node.
//
// Mass: a body made with an explicit mass and moment keeps them whatever
// shapes it gets; otherwise it weighs what its shapes weigh (density x area)
// and turns as they do. A dynamic body needs a positive mass, so one whose
// shapes weigh nothing (density 0) weighs 1, spread over its shapes by area.
#include <vector>

#include "kit/Geometry.h"
#include "kit/Ref.h"
#include "kit/physics/PhysicsShape.h"

struct cpBody;

namespace kit {

class Node;
class PhysicsWorld;

class PhysicsBody : public Ref {
 public:
  static constexpr unsigned kAllBits = 0xFFFFFFFFu;

  // An empty dynamic body that weighs what its shapes weigh.
  static PhysicsBody* create();
  // An empty dynamic body of this mass and moment of inertia.
  static PhysicsBody* create(float mass, float moment);
  static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                   const Vec2& offset = Vec2());
  static PhysicsBody* createBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                const Vec2& offset = Vec2());
  static PhysicsBody* createPolygon(const Vec2* points, int count,
                                    const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                    const Vec2& offset = Vec2());
  ~PhysicsBody() override;

  // --- shapes (retained); a null shape, or one that belongs to a body
  // already, is ignored
  PhysicsShape* addShape(PhysicsShape* shape);
  const std::vector<PhysicsShape*>& getShapes() const { return shapes_; }

  // --- kind and mass
  // A body that is not dynamic is static: it never moves by itself.
  void setDynamic(bool dynamic);
  bool isDynamic() const { return dynamic_; }
  float getMass() const;
  float getMoment() const;
  // A body without rotation keeps its angle whatever hits it.
  void setRotationEnable(bool enable);
  bool isRotationEnabled() const { return rotationEnabled_; }

  // --- collision filter: two bodies collide when each one's category
  // bitmask meets the other's collision bitmask. Both start with all bits.
  void setCategoryBitmask(unsigned bits);
  unsigned getCategoryBitmask() const { return category_; }
  void setCollisionBitmask(unsigned bits);
  unsigned getCollisionBitmask() const { return collision_; }
  // Sets the group of every shape the body has now.
  void setGroup(int group);

  // --- motion (world coordinates)
  // Applies an impulse at an offset from the body's centre, in world axes.
  void applyImpulse(const Vec2& impulse, const Vec2& offset = Vec2());
  void setVelocity(const Vec2& velocity);
  Vec2 getVelocity() const;
  Vec2 getPosition() const;
  // Radians, counter-clockwise.
  float getRotation() const;
  // Where the body sits relative to its node's position.
  void setPositionOffset(const Vec2& offset) { positionOffset_ = offset; }
  const Vec2& getPositionOffset() const { return positionOffset_; }

  // --- world membership
  // A disabled body stays in its world but takes no part in the steps.
  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }
  // Takes the body out of its world; it joins a world again when its node
  // enters a scene with one.
  void removeFromWorld();
  PhysicsWorld* getWorld() const { return world_; }
  Node* getNode() const { return node_; }

 private:
  friend class Node;
  friend class PhysicsWorld;
  PhysicsBody();
  void updateMass();
  // Into and out of the world's space.
  void enterSpace();
  void leaveSpace();
  void setNode(Node* node) { node_ = node; }

  cpBody* body_;
  std::vector<PhysicsShape*> shapes_;  // retained
  bool dynamic_ = true;
  bool explicitMass_ = false;
  float mass_ = 1;
  float moment_ = 1;
  bool rotationEnabled_ = true;
  unsigned category_ = kAllBits;
  unsigned collision_ = kAllBits;
  Vec2 positionOffset_;
  bool enabled_ = true;
  bool inSpace_ = false;
  PhysicsWorld* world_ = nullptr;  // not owned; the world lets go of its bodies when it ends
  Node* node_ = nullptr;           // not owned; the node retains the body
  // The node's world position and rotation last written to or read from the
  // body, so that a move of the node is seen at the next step.
  Vec2 syncedPosition_;
  float syncedRotation_ = 0;
};

}  // namespace kit
