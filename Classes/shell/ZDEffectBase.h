#pragma once
// The base of a visual effect that acts on a target node: subclasses
// override setup to start their effect on the target.
#include "kit/Node.h"

class ZDEffectBase : public kit::Node {
 public:
  static ZDEffectBase* create();
  ~ZDEffectBase() override = default;

  // Stores the target (not owned).
  virtual void setup(kit::Node* target) { this->target = target; }
  kit::Node* getTarget() const { return target; }

 protected:
  ZDEffectBase() = default;

 private:
  kit::Node* target = nullptr;
};
