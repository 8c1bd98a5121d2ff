/*
 * Describes timed grid effects as plain data. GridAction passes the duration to ActionInterval and
 * holds the grid size, and the effects with settings add them as read-only values with getters.
 * None of these classes overrides update or startWithTarget, so running one takes up time, for
 * example in a sequence, without touching the target through code of its own. Constructors are
 * private or protected, so objects come from create or clone.
 */
#pragma once
// Grid effects. Nothing is rendered: each keeps its parameters and runs for
// its duration like any interval action.
#include "kit/ActionInterval.h"

namespace kit {

class GridAction : public ActionInterval {
 public:
  const Size& getGridSize() const { return gridSize_; }

 protected:
  // A negative duration becomes 0 in the ActionInterval constructor.
  GridAction(float duration, const Size& grid) : ActionInterval(duration), gridSize_(grid) {}
  // A copy of the caller's size, so a temporary may be passed.
  Size gridSize_;
};

class Waves : public GridAction {
 public:
  // The two flags are independent: both, one or neither may be set, and they are stored unchecked.
  static Waves* create(float duration, const Size& grid, unsigned waves, float amplitude, bool horizontal,
                       bool vertical);
  Waves* clone() const override;
  unsigned getWaves() const { return waves_; }
  float getAmplitude() const { return amplitude_; }
  bool isHorizontal() const { return horizontal_; }
  bool isVertical() const { return vertical_; }

 private:
  Waves(float d, const Size& g, unsigned w, float a, bool h, bool v)
      : GridAction(d, g), waves_(w), amplitude_(a), horizontal_(h), vertical_(v) {}
  // There are no setters, so the parameters stay as given for the action's life and clone can pass
  // them on at any time.
  unsigned waves_;
  float amplitude_;
  bool horizontal_, vertical_;
};

class Waves3D : public GridAction {
 public:
  static Waves3D* create(float duration, const Size& grid, unsigned waves, float amplitude);
  Waves3D* clone() const override;
  unsigned getWaves() const { return waves_; }
  float getAmplitude() const { return amplitude_; }

 private:
  Waves3D(float d, const Size& g, unsigned w, float a) : GridAction(d, g), waves_(w), amplitude_(a) {}
  unsigned waves_;
  float amplitude_;
};

class Twirl : public GridAction {
 public:
  static Twirl* create(float duration, const Size& grid, const Vec2& position, unsigned twirls,
                       float amplitude);
  Twirl* clone() const override;
  const Vec2& getPosition() const { return position_; }
  unsigned getTwirls() const { return twirls_; }
  float getAmplitude() const { return amplitude_; }

 private:
  Twirl(float d, const Size& g, const Vec2& p, unsigned n, float a)
      : GridAction(d, g), position_(p), twirls_(n), amplitude_(a) {}
  Vec2 position_;
  unsigned twirls_;
  float amplitude_;
};

class Liquid : public GridAction {
 public:
  static Liquid* create(float duration, const Size& grid, unsigned waves, float amplitude);
  Liquid* clone() const override;
  unsigned getWaves() const { return waves_; }
  float getAmplitude() const { return amplitude_; }

 private:
  Liquid(float d, const Size& g, unsigned w, float a) : GridAction(d, g), waves_(w), amplitude_(a) {}
  unsigned waves_;
  float amplitude_;
};

// Flips in depth around the x or the y axis.
class FlipX3D : public GridAction {
 public:
  static FlipX3D* create(float duration);
  FlipX3D* clone() const override;

 private:
  // The caller gives no grid; getGridSize reports 1 by 1.
  explicit FlipX3D(float d) : GridAction(d, Size(1, 1)) {}
};

class FlipY3D : public GridAction {
 public:
  static FlipY3D* create(float duration);
  FlipY3D* clone() const override;

 private:
  explicit FlipY3D(float d) : GridAction(d, Size(1, 1)) {}
};

}  // namespace kit
