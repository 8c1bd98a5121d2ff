/*
 * Builds and copies the grid effects: create returns a new action through autoreleased, and clone
 * passes the stored parameters back to create, so a copy starts fresh with the same settings.
 */
#include "kit/ActionGrid.h"

namespace kit {
Waves* Waves::create(float d, const Size& g, unsigned w, float a, bool h, bool v) {
  return autoreleased(new Waves(d, g, w, a, h, v));
}
Waves* Waves::clone() const {
  // Duration and grid size come from the base classes; a parameter added to the class must be
  // passed on here too, or copies would lose it.
  return create(duration_, gridSize_, waves_, amplitude_, horizontal_, vertical_);
}

Waves3D* Waves3D::create(float d, const Size& g, unsigned w, float a) {
  return autoreleased(new Waves3D(d, g, w, a));
}
Waves3D* Waves3D::clone() const { return create(duration_, gridSize_, waves_, amplitude_); }

Twirl* Twirl::create(float d, const Size& g, const Vec2& p, unsigned n, float a) {
  return autoreleased(new Twirl(d, g, p, n, a));
}
Twirl* Twirl::clone() const { return create(duration_, gridSize_, position_, twirls_, amplitude_); }

Liquid* Liquid::create(float d, const Size& g, unsigned w, float a) {
  return autoreleased(new Liquid(d, g, w, a));
}
Liquid* Liquid::clone() const { return create(duration_, gridSize_, waves_, amplitude_); }

FlipX3D* FlipX3D::create(float d) { return autoreleased(new FlipX3D(d)); }
// The 1 by 1 grid is fixed in the constructor, so only the duration is copied.
FlipX3D* FlipX3D::clone() const { return create(duration_); }

FlipY3D* FlipY3D::create(float d) { return autoreleased(new FlipY3D(d)); }
FlipY3D* FlipY3D::clone() const { return create(duration_); }

}  // namespace kit
