#pragma once
#include <memory>

#include "kit/Node.h"

namespace kit {

class PhysicsWorld;

// The root of a tree that the director runs; sized to the window. A scene
// made with physics owns a physics world that the director steps while the
// scene runs.
class Scene : public Node {
 public:
  static Scene* create();
  static Scene* createWithPhysics();
  ~Scene() override;
  std::string getDescription() const override;
  // Null for a scene made without physics.
  PhysicsWorld* getPhysicsWorld() const { return physicsWorld_.get(); }

 protected:
  Scene();
  // Gives the scene its world; for scenes that derive from Scene.
  void initPhysicsWorld();

 private:
  std::unique_ptr<PhysicsWorld> physicsWorld_;
};

// A full-window node that scenes and screens derive from.
class Layer : public Node {
 public:
  static Layer* create();
  std::string getDescription() const override;
  virtual bool init();

 protected:
  Layer();
};

// A layer filled with one colour.
class LayerColor : public Layer {
 public:
  static LayerColor* create(const Color4B& color);
  static LayerColor* create(const Color4B& color, float width, float height);

 protected:
  LayerColor() = default;
};

}  // namespace kit
