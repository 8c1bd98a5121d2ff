#pragma once
// A scene's physics world on Chipmunk2D: gravity, the bodies of the scene's
// running nodes, and a debug-draw switch (the kit draws nothing; the mask is
// kept for the game to read). The director steps the running scene's world
// once per frame, in fixed steps of the frame interval. A dynamic body that
// has come to rest for half a second sleeps, at no cost per step, until a
// touch, a push, a new velocity or a move of its node wakes it.
#include <vector>

#include "kit/Geometry.h"

struct cpSpace;

namespace kit {

class PhysicsBody;
class Scene;

class PhysicsWorld {
 public:
  static constexpr int DEBUGDRAW_NONE = 0;
  static constexpr int DEBUGDRAW_ALL = 0xFFFF;

  explicit PhysicsWorld(Scene* scene);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // (0, -980) at the start.
  void setGravity(const Vec2& gravity);
  Vec2 getGravity() const;
  void setDebugDrawMask(int mask) { debugDrawMask_ = mask; }
  int getDebugDrawMask() const { return debugDrawMask_; }

  // Bodies join the world when their node enters the scene; these calls are
  // for bodies whose node is elsewhere.
  void addBody(PhysicsBody* body);
  void removeBody(PhysicsBody* body);
  void removeAllBodies();
  const std::vector<PhysicsBody*>& getAllBodies() const { return bodies_; }
  Scene* getScene() const { return scene_; }

  // Advances the world by dt in steps of the director's frame interval; time
  // below one step is carried to the next call, and at most one second of
  // steps is taken per call (the rest is dropped).
  void update(float dt);
  // One step of dt: the nodes' moves into their bodies, the simulation, then
  // the dynamic bodies' places back into their nodes.
  void step(float dt);

 private:
  friend class PhysicsBody;
  void pullFromNodes();
  void pushToNodes();

  Scene* scene_;
  cpSpace* space_;
  std::vector<PhysicsBody*> bodies_;  // not retained: a body leaves when it dies
  int debugDrawMask_ = DEBUGDRAW_NONE;
  double carried_ = 0;
};

}  // namespace kit
