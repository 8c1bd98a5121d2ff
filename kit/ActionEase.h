/*
 * Declares the easing curves and the action that applies them. An ActionEase lasts as long as its
 * inner action and forwards reshaped progress to it; EaseOf fixes the kind at compile time and
 * supplies default parameters, which gives each alias its own type. EaseBezierAction stands apart,
 * as its four points are set after creation. The static create functions return null for a null
 * action.
 */
#pragma once
// Eases: wrap an interval action and reshape its progress curve.
#include "kit/ActionInterval.h"

namespace kit {

// easeValue and reversedEase both switch over these names; a kind without a case in easeValue
// would fall through to linear progress.
enum class EaseKind {
  RateIn, RateOut, RateInOut,
  ExponentialIn, ExponentialOut, ExponentialInOut,
  SineIn, SineOut, SineInOut,
  ElasticIn, ElasticOut, ElasticInOut,
  BounceIn, BounceOut, BounceInOut,
  BackIn, BackOut, BackInOut,
  QuadraticIn, QuadraticOut, QuadraticInOut,
  QuarticIn, QuarticOut, QuarticInOut,
  QuinticIn, QuinticOut, QuinticInOut,
  CircleIn, CircleOut, CircleInOut,
  CubicIn, CubicOut, CubicInOut,
  Bezier,
};

// The eased progress for t in 0..1. Rate eases read params[0] (the rate),
// elastic eases params[0] (the period), the Bezier ease params[0..3].
float easeValue(EaseKind kind, float t, const float* params);
// In and out swap; in-out stays.
EaseKind reversedEase(EaseKind kind);

// Give each ease its own inner action: two eases round the same one would restart it and overwrite
// its target.
class ActionEase : public ActionInterval {
 public:
  ~ActionEase() override;
  ActionEase* clone() const override;
  ActionEase* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  EaseKind getKind() const { return kind_; }
  ActionInterval* getInnerAction() const { return inner_; }
  // i must be 0 to 3; there is no range check.
  float getParam(int i) const { return params_[i]; }

  // Parameters left out are 0 here, so a rate or elastic kind needs p0 given; EaseOf fills in a
  // default for them.
  static ActionEase* create(EaseKind kind, ActionInterval* action, float p0 = 0, float p1 = 0,
                            float p2 = 0, float p3 = 0);

 protected:
  // The action must not be null, since its duration is read at once, and params must point at four
  // floats.
  ActionEase(EaseKind kind, ActionInterval* action, const float* params);
  EaseKind kind_;
  ActionInterval* inner_;
  // Copied at construction, so the caller's array may be temporary.
  float params_[4];
};

// One named type per ease, e.g. EaseSineOut::create(MoveTo::create(...)).
template <EaseKind K>
class EaseOf : public ActionEase {
 public:
  static EaseOf* create(ActionInterval* action) { return make(action, defaults()); }
  // Rate eases: the rate; elastic eases: the period.
  static EaseOf* create(ActionInterval* action, float param) {
    float p[4] = {param, 0, 0, 0};
    return make(action, p);
  }
  // Null is refused before the constructor, which reads the action's duration.
  static EaseOf* make(ActionInterval* action, const float* p) {
    if (!action) return nullptr;
    auto* e = new EaseOf(action, p);
    e->autorelease();
    return e;
  }

 private:
  static const float* defaults() {
    // Rate 2 turns t = 0.5 into 0.25 for rate-in.
    static const float rate[4] = {2, 0, 0, 0};
    static const float elastic[4] = {0.3f, 0, 0, 0};
    static const float none[4] = {0, 0, 0, 0};
    // K is fixed per instantiation, so an alias gets the same table on each call: EaseElasticOut
    // gets 0.3, EaseSineIn gets zeros that its curve does not read.
    if (K == EaseKind::RateIn || K == EaseKind::RateOut || K == EaseKind::RateInOut) return rate;
    if (K == EaseKind::ElasticIn || K == EaseKind::ElasticOut || K == EaseKind::ElasticInOut) return elastic;
    return none;
  }
  EaseOf(ActionInterval* action, const float* p) : ActionEase(K, action, p) {}
};

using EaseIn = EaseOf<EaseKind::RateIn>;
using EaseOut = EaseOf<EaseKind::RateOut>;
using EaseInOut = EaseOf<EaseKind::RateInOut>;
using EaseExponentialIn = EaseOf<EaseKind::ExponentialIn>;
using EaseExponentialOut = EaseOf<EaseKind::ExponentialOut>;
using EaseExponentialInOut = EaseOf<EaseKind::ExponentialInOut>;
using EaseSineIn = EaseOf<EaseKind::SineIn>;
using EaseSineOut = EaseOf<EaseKind::SineOut>;
using EaseSineInOut = EaseOf<EaseKind::SineInOut>;
using EaseElasticIn = EaseOf<EaseKind::ElasticIn>;
using EaseElasticOut = EaseOf<EaseKind::ElasticOut>;
using EaseElasticInOut = EaseOf<EaseKind::ElasticInOut>;
using EaseBounceIn = EaseOf<EaseKind::BounceIn>;
using EaseBounceOut = EaseOf<EaseKind::BounceOut>;
using EaseBounceInOut = EaseOf<EaseKind::BounceInOut>;
using EaseBackIn = EaseOf<EaseKind::BackIn>;
using EaseBackOut = EaseOf<EaseKind::BackOut>;
using EaseBackInOut = EaseOf<EaseKind::BackInOut>;
using EaseQuadraticActionIn = EaseOf<EaseKind::QuadraticIn>;
using EaseQuadraticActionOut = EaseOf<EaseKind::QuadraticOut>;
using EaseQuadraticActionInOut = EaseOf<EaseKind::QuadraticInOut>;
using EaseQuarticActionIn = EaseOf<EaseKind::QuarticIn>;
using EaseQuarticActionOut = EaseOf<EaseKind::QuarticOut>;
using EaseQuarticActionInOut = EaseOf<EaseKind::QuarticInOut>;
using EaseQuinticActionIn = EaseOf<EaseKind::QuinticIn>;
using EaseQuinticActionOut = EaseOf<EaseKind::QuinticOut>;
using EaseQuinticActionInOut = EaseOf<EaseKind::QuinticInOut>;
using EaseCircleActionIn = EaseOf<EaseKind::CircleIn>;
using EaseCircleActionOut = EaseOf<EaseKind::CircleOut>;
using EaseCircleActionInOut = EaseOf<EaseKind::CircleInOut>;
using EaseCubicActionIn = EaseOf<EaseKind::CubicIn>;
using EaseCubicActionOut = EaseOf<EaseKind::CubicOut>;
using EaseCubicActionInOut = EaseOf<EaseKind::CubicInOut>;

// The four-point Bezier ease: progress follows a cubic Bezier of p0..p3.
class EaseBezierAction : public ActionEase {
 public:
  static EaseBezierAction* create(ActionInterval* action);
  // p0 is the progress at the start and p3 the value approached at the end; the last update still
  // passes exactly 1.
  void setBezierParamer(float p0, float p1, float p2, float p3);

 private:
  EaseBezierAction(ActionInterval* action, const float* p) : ActionEase(EaseKind::Bezier, action, p) {}
};

}  // namespace kit
