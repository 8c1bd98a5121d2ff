#pragma once
// A full-screen layer that darkens what lies below it and swallows every
// touch, so that a menu laid on top of it is the only thing that can be
// touched. Removing it from its parent ends the block.
#include <functional>
#include <vector>

#include "kit/Scene.h"

namespace kit {
class DrawNode;
class Event;
class EventListener;
class Touch;
}  // namespace kit

class ZDModalLayer : public kit::Layer {
 public:
  using TouchBeganCallback = std::function<void(kit::Touch*, kit::Event*)>;

  // A new layer, or null when its set-up fails.
  static ZDModalLayer* create();
  ~ZDModalLayer() override;

  // Covers the design screen (540 x 960) with the colour.
  void draw(const kit::Color4B& colour);
  // Called for every touch that begins while the layer takes touches.
  void setCallbackTouchBegan(TouchBeganCallback callback);
  // Registers or removes the layer's touch listener.
  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return listener != nullptr; }
  kit::DrawNode* getDrawNode() const { return drawNode; }

  // Calls the touch-began callback and claims the touch.
  virtual bool onTouchBegan(kit::Touch* touch, kit::Event* event);
  virtual void onTouchMoved(kit::Touch* /*touch*/, kit::Event* /*event*/) {}
  virtual void onTouchEnded(kit::Touch* /*touch*/, kit::Event* /*event*/) {}
  virtual void onTouchCancelled(kit::Touch* /*touch*/, kit::Event* /*event*/) {}
  virtual void onTouchesBegan(const std::vector<kit::Touch*>& /*touches*/, kit::Event* /*event*/) {}
  virtual void onTouchesMoved(const std::vector<kit::Touch*>& /*touches*/, kit::Event* /*event*/) {}
  virtual void onTouchesEnded(const std::vector<kit::Touch*>& /*touches*/, kit::Event* /*event*/) {}
  virtual void onTouchesCancelled(const std::vector<kit::Touch*>& /*touches*/, kit::Event* /*event*/) {}

 protected:
  ZDModalLayer() = default;
  bool init() override;

 private:
  TouchBeganCallback touchBegan;
  bool oneByOne = true;  // one touch at a time, else all touches at once
  bool swallowTouches = true;
  kit::EventListener* listener = nullptr;  // the registered listener, held by the dispatcher
  kit::DrawNode* drawNode = nullptr;        // child
};
