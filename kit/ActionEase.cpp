/*
 * Computes eased progress curves and drives a wrapped interval action with them. The ease's own
 * progress t arrives in ActionEase::update, easeValue maps it with the kind and up to four
 * parameters, and the result goes to the inner action's update, so the inner action is not stepped
 * here. Start and stop are passed on in the same way. Clone and reverse build a new ease round a
 * cloned or reversed inner action, with reversedEase choosing the new kind.
 */
#include "kit/ActionEase.h"

#include <cmath>

namespace kit {
namespace {
constexpr float kPi = 3.14159265358979f;

// Four parabolas join at 1/2.75, 2/2.75 and 2.5/2.75, where each arc touches 1; the later arcs dip
// to 0.75, 0.9375 and 0.984375 at their middles. For t = 0.5 the second arc applies: the shifted t
// is about -0.045 and the result about 0.766.
float bounceOut(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

float elasticIn(float t, float period) {
  // The damped sine is not exactly 0 at t = 0, so both ends are returned as they are.
  if (t == 0 || t == 1) return t;
  // A quarter-period shift puts the sine at -1 when t reaches 1, so the curve meets 1 there.
  const float s = period / 4;
  t -= 1;
  return -std::pow(2.0f, 10 * t) * std::sin((t - s) * 2 * kPi / period);
}

float elasticOut(float t, float period) {
  if (t == 0 || t == 1) return t;
  const float s = period / 4;
  return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
}

float elasticInOut(float t, float period) {
  if (t == 0 || t == 1) return t;
  t = t * 2;
  // A zero period would divide by zero below, so it becomes 0.45.
  if (period == 0) period = 0.3f * 1.5f;
  const float s = period / 4;
  // After this t runs from -1 to 1: the negative half swings in, the rest swings out, and both
  // formulas give 0.5 at the middle.
  t -= 1;
  if (t < 0) return -0.5f * std::pow(2.0f, 10 * t) * std::sin((t - s) * 2 * kPi / period);
  return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * kPi / period) * 0.5f + 1;
}

float powIn(float t, float n) { return std::pow(t, n); }
float powOut(float t, float n) { return 1 - std::pow(1 - t, n); }
float powInOut(float t, float n) {
  t *= 2;
  if (t < 1) return 0.5f * std::pow(t, n);
  return 1 - 0.5f * std::pow(2 - t, n);
}
}  // namespace

float easeValue(EaseKind kind, float t, const float* p) {
  switch (kind) {
    case EaseKind::RateIn: return std::pow(t, p[0]);
    // The reciprocal exponent makes this the inverse of the rate-in curve, unlike powOut, which
    // mirrors powIn: with rate 2, t = 0.25 gives 0.5.
    case EaseKind::RateOut: return std::pow(t, 1 / p[0]);
    case EaseKind::RateInOut: {
      float u = t * 2;
      if (u < 1) return 0.5f * std::pow(u, p[0]);
      return 1.0f - 0.5f * std::pow(2 - u, p[0]);
    }
    // The curve stops at 0.999 for t = 1; ActionEase::update passes an exact 1 there instead.
    case EaseKind::ExponentialIn: return t == 0 ? 0 : std::pow(2.0f, 10 * (t - 1)) - 0.001f;
    case EaseKind::ExponentialOut: return t == 1 ? 1 : -std::pow(2.0f, -10 * t) + 1;
    case EaseKind::ExponentialInOut: {
      if (t == 0 || t == 1) return t;
      if (t < 0.5f) return 0.5f * std::pow(2.0f, 10 * (t * 2 - 1));
      return 0.5f * (-std::pow(2.0f, -10 * (t * 2 - 1)) + 2);
    }
    case EaseKind::SineIn: return -std::cos(t * kPi / 2) + 1;
    case EaseKind::SineOut: return std::sin(t * kPi / 2);
    case EaseKind::SineInOut: return -0.5f * (std::cos(kPi * t) - 1);
    case EaseKind::ElasticIn: return elasticIn(t, p[0]);
    case EaseKind::ElasticOut: return elasticOut(t, p[0]);
    case EaseKind::ElasticInOut: return elasticInOut(t, p[0]);
    case EaseKind::BounceIn: return 1 - bounceOut(1 - t);
    case EaseKind::BounceOut: return bounceOut(t);
    case EaseKind::BounceInOut:
      if (t < 0.5f) return (1 - bounceOut(1 - t * 2)) * 0.5f;
      return bounceOut(t * 2 - 1) * 0.5f + 0.5f;
    case EaseKind::BackIn: {
      const float s = 1.70158f;
      // The curve starts below zero: t = 0.5 gives about -0.088, so the inner action first goes
      // the other way.
      return t * t * ((s + 1) * t - s);
    }
    case EaseKind::BackOut: {
      const float s = 1.70158f;
      float u = t - 1;
      return u * u * ((s + 1) * u + s) + 1;
    }
    case EaseKind::BackInOut: {
      const float s = 1.70158f * 1.525f;
      float u = t * 2;
      if (u < 1) return (u * u * ((s + 1) * u - s)) / 2;
      u -= 2;
      return (u * u * ((s + 1) * u + s)) / 2 + 1;
    }
    case EaseKind::QuadraticIn: return powIn(t, 2);
    case EaseKind::QuadraticOut: return powOut(t, 2);
    case EaseKind::QuadraticInOut: return powInOut(t, 2);
    case EaseKind::CubicIn: return powIn(t, 3);
    case EaseKind::CubicOut: return powOut(t, 3);
    case EaseKind::CubicInOut: return powInOut(t, 3);
    case EaseKind::QuarticIn: return powIn(t, 4);
    case EaseKind::QuarticOut: return powOut(t, 4);
    case EaseKind::QuarticInOut: return powInOut(t, 4);
    case EaseKind::QuinticIn: return powIn(t, 5);
    case EaseKind::QuinticOut: return powOut(t, 5);
    case EaseKind::QuinticInOut: return powInOut(t, 5);
    case EaseKind::CircleIn: return 1 - std::sqrt(std::max(0.0f, 1 - t * t));
    case EaseKind::CircleOut: {
      float u = t - 1;
      // An outer ease can hand in a t below 0, where 1 - u * u is negative; without the max the
      // root would be NaN.
      return std::sqrt(std::max(0.0f, 1 - u * u));
    }
    case EaseKind::CircleInOut: {
      float u = t * 2;
      if (u < 1) return -0.5f * (std::sqrt(std::max(0.0f, 1 - u * u)) - 1);
      u -= 2;
      return 0.5f * (std::sqrt(std::max(0.0f, 1 - u * u)) + 1);
    }
    case EaseKind::Bezier: {
      const float u = 1 - t;
      // Cubic Bernstein weights of p[0] to p[3]; the points 0, 0, 1, 1 at t = 0.25 give 0.15625.
      return u * u * u * p[0] + 3 * t * u * u * p[1] + 3 * t * t * u * p[2] + t * t * t * p[3];
    }
  }
  return t;
}

EaseKind reversedEase(EaseKind k) {
  switch (k) {
    case EaseKind::RateIn: return EaseKind::RateOut;
    case EaseKind::RateOut: return EaseKind::RateIn;
    case EaseKind::ExponentialIn: return EaseKind::ExponentialOut;
    case EaseKind::ExponentialOut: return EaseKind::ExponentialIn;
    case EaseKind::SineIn: return EaseKind::SineOut;
    case EaseKind::SineOut: return EaseKind::SineIn;
    case EaseKind::ElasticIn: return EaseKind::ElasticOut;
    case EaseKind::ElasticOut: return EaseKind::ElasticIn;
    case EaseKind::BounceIn: return EaseKind::BounceOut;
    case EaseKind::BounceOut: return EaseKind::BounceIn;
    case EaseKind::BackIn: return EaseKind::BackOut;
    case EaseKind::BackOut: return EaseKind::BackIn;
    case EaseKind::QuadraticIn: return EaseKind::QuadraticOut;
    case EaseKind::QuadraticOut: return EaseKind::QuadraticIn;
    case EaseKind::QuarticIn: return EaseKind::QuarticOut;
    case EaseKind::QuarticOut: return EaseKind::QuarticIn;
    case EaseKind::QuinticIn: return EaseKind::QuinticOut;
    case EaseKind::QuinticOut: return EaseKind::QuinticIn;
    case EaseKind::CircleIn: return EaseKind::CircleOut;
    case EaseKind::CircleOut: return EaseKind::CircleIn;
    case EaseKind::CubicIn: return EaseKind::CubicOut;
    case EaseKind::CubicOut: return EaseKind::CubicIn;
    // The in-out kinds land here. A new in or out kind needs its own pair above, or a reversed
    // action would keep the unreversed curve.
    default: return k;
  }
}

ActionEase::ActionEase(EaseKind kind, ActionInterval* action, const float* params)
    : ActionInterval(action->getDuration()), kind_(kind), inner_(action) {
  // Keeps the inner action alive for the ease's lifetime; the destructor gives this reference
  // back.
  inner_->retain();
  for (int i = 0; i < 4; ++i) params_[i] = params[i];
}

ActionEase* ActionEase::create(EaseKind kind, ActionInterval* action, float p0, float p1, float p2,
                               float p3) {
  if (!action) return nullptr;
  const float p[4] = {p0, p1, p2, p3};
  auto* e = new ActionEase(kind, action, p);
  e->autorelease();
  return e;
}

ActionEase::~ActionEase() { inner_->release(); }

ActionEase* ActionEase::clone() const {
  // The copy is a plain ActionEase even for a named ease type; kind and parameters carry the whole
  // curve.
  return create(kind_, inner_->clone(), params_[0], params_[1], params_[2], params_[3]);
}

ActionEase* ActionEase::reverse() const {
  ActionInterval* r = inner_->reverse();
  if (!r) return nullptr;
  // In and out swap with the same parameters: a rate in becomes a rate out
  // of the same rate (t^(1/rate)); an in-out keeps its rate, being symmetric.
  return create(reversedEase(kind_), r, params_[0], params_[1], params_[2], params_[3]);
}

void ActionEase::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void ActionEase::stop() {
  inner_->stop();
  ActionInterval::stop();
}

void ActionEase::update(float t) {
  // The end is exact whatever the curve gives at 1.
  if (target_) inner_->update(t >= 1.0f ? 1.0f : easeValue(kind_, t, params_));
}

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
  if (!action) return nullptr;
  // With four zero points the curve stays at 0 until t reaches 1, so setBezierParamer has to be
  // called before the action runs.
  const float p[4] = {0, 0, 0, 0};
  auto* e = new EaseBezierAction(action, p);
  e->autorelease();
  return e;
}

void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
  params_[0] = p0;
  params_[1] = p1;
  params_[2] = p2;
  params_[3] = p3;
}

}  // namespace kit
