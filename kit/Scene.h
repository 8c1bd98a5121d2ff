#pragma once
#include "kit/Node.h"

namespace kit {

// The root of a tree that the director runs; sized to the window.
class Scene : public Node {
 public:
  static Scene* create();
  std::string getDescription() const override;

 protected:
  Scene();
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
