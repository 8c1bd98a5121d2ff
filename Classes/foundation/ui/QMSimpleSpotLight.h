#pragma once
// Darkens the screen except for a lit spot that can glide and grow towards a
// point. Touches outside the spot are blocked, and every touch while the
// spot moves.
#include "kit/Node.h"

namespace kit {
class EventListenerTouchOneByOne;
class Sprite;
namespace ui {
class Scale9Sprite;
}
}  // namespace kit

class QMSimpleSpotLight : public kit::Node {
 public:
  // Null when either picture is missing.
  static QMSimpleSpotLight* create(kit::ui::Scale9Sprite* cover, kit::Sprite* light);
  // From the window centre to the target, scaling from start to end, both
  // with sine ease-out over the duration; the colour tints both pictures.
  void run(float duration, const kit::Vec2& target, const kit::Color3B& colour, float startScale, float endScale);
  bool isRunning() const { return running; }
  kit::ui::Scale9Sprite* getCover() const { return cover; }
  kit::Sprite* getLight() const { return light; }

 protected:
  QMSimpleSpotLight() = default;

 private:
  kit::ui::Scale9Sprite* cover = nullptr;  // child
  kit::Sprite* light = nullptr;            // child
  kit::Vec2 centre;
  kit::EventListenerTouchOneByOne* touchListener = nullptr;  // held by the dispatcher
  bool running = false;
};
