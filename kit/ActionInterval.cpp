/*
 * Implements time-based actions and the containers that combine them. ActionInterval::step adds up
 * frame time, progressAt turns it into progress from 0 to 1, and update applies it. Containers
 * drive their parts with startWithTarget, update and stop, in that order; RepeatForever is the
 * exception and steps its inner action, which keeps the time itself. Node actions capture their
 * starting values in startWithTarget and compute each frame from these, so rounding errors do not
 * add up and the same object can be run again. Containers retain their parts and release them on
 * destruction.
 */
#include "kit/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "kit/Node.h"

namespace kit {
namespace {
// Frame times are floats; a little slack keeps 60 frames of 1/60 s at 1 s.
constexpr double kTimeSlack = 1e-5;


// Skips null entries, so the containers' lists hold no null and later loops need no check. An
// action listed twice is retained twice and, in releaseAll, released twice.
std::vector<FiniteTimeAction*> retainAll(const std::vector<FiniteTimeAction*>& in) {
  std::vector<FiniteTimeAction*> out;
  for (FiniteTimeAction* a : in)
    if (a) {
      a->retain();
      out.push_back(a);
    }
  return out;
}

void releaseAll(std::vector<FiniteTimeAction*>& v) {
  for (FiniteTimeAction* a : v) a->release();
  v.clear();
}

std::vector<FiniteTimeAction*> cloneAll(const std::vector<FiniteTimeAction*>& in) {
  std::vector<FiniteTimeAction*> out;
  for (FiniteTimeAction* a : in) out.push_back(a->clone());
  return out;
}
}  // namespace

// --- ActionInterval ----------------------------------------------------------

ActionInterval::ActionInterval(float duration) { duration_ = std::max(0.0f, duration); }

// Elapsed time goes back to 0, so a finished action can be started again; an interval's override
// has to call this, or the next run would begin at its end.
void ActionInterval::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  elapsed_ = 0;
}

float ActionInterval::progressAt(double elapsed) const {
  if (duration_ <= 0) return 1.0f;
  // The same slack as in isDone, so the step that finishes the action also passes exactly 1 to
  // update: with a duration of 1, an elapsed 0.999995 counts as the end.
  if (elapsed + kTimeSlack >= duration_) return 1.0f;
  return static_cast<float>(std::clamp(elapsed / duration_, 0.0, 1.0));
}

void ActionInterval::step(float dt) {
  elapsed_ += dt;
  update(progressAt(elapsed_));
}

bool ActionInterval::isDone() const { return elapsed_ + kTimeSlack >= duration_; }

// --- Sequence ---------------------------------------------------------------

Sequence::Sequence(const std::vector<FiniteTimeAction*>& actions)
    : ActionInterval(0), actions_(retainAll(actions)) {
  float t = 0;
  for (FiniteTimeAction* a : actions_) {
    // Each part's start is the sum of the durations before it: parts of 1, 0 and 2 seconds give
    // starts 0, 1 and 1 and a total of 3.
    starts_.push_back(t);
    t += a->getDuration();
  }
  duration_ = t;
  states_.assign(actions_.size(), State::Idle);
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
  return autoreleased(new Sequence(actions));
}

Sequence::~Sequence() { releaseAll(actions_); }

Sequence* Sequence::clone() const {
  Sequence* s = create(cloneAll(actions_));
  return s;
}

// The parts are reversed and also put in opposite order: move then rotate becomes rotate back then
// move back. One part without a reverse makes the whole sequence irreversible.
Sequence* Sequence::reverse() const {
  std::vector<FiniteTimeAction*> parts;
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    FiniteTimeAction* r = (*it)->reverse();
    if (!r) return nullptr;
    parts.push_back(r);
  }
  return create(parts);
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // A second run must find all parts idle; a Done left over would make update skip its part.
  states_.assign(actions_.size(), State::Idle);
  current_ = 0;
}

// Brings part i to its end once. A part that a long frame jumped over is still Idle, so it is
// started first, to capture the node's state left by the parts before it, and then gets update(1)
// like any other.
void Sequence::finish(size_t i) {
  FiniteTimeAction* a = actions_[i];
  if (states_[i] == State::Idle) a->startWithTarget(target_);
  if (states_[i] != State::Done) {
    a->update(1.0f);
    a->stop();
    states_[i] = State::Done;
  }
}

void Sequence::update(float t) {
  if (actions_.empty() || !target_) return;
  const float time = t * duration_;
  size_t index = actions_.size() - 1;
  // At t = 1 the last part is taken without comparing times, so rounding cannot leave the tail
  // unplayed.
  if (t < 1.0f) {
    // Picks the first part that ends after the time. With parts of 1, 0 and 2 seconds, t = 0.4
    // gives time 1.2 and index 2; parts 0 and 1 are finished below and part 2 gets (1.2 - 1) / 2 =
    // 0.1. For t from 0 up, a zero-length part is not picked here; it runs through finish, or as
    // the last part when t reaches 1.
    for (size_t i = 0; i < actions_.size(); ++i)
      if (time < starts_[i] + actions_[i]->getDuration()) {
        index = i;
        break;
      }
  }
  if (index < current_) {
    // Played backwards: wind the later parts back to their start.
    for (size_t j = current_; j > index; --j) {
      if (states_[j] == State::Running) {
        actions_[j]->update(0.0f);
        actions_[j]->stop();
      }
      states_[j] = State::Idle;
    }
    if (states_[index] == State::Done) states_[index] = State::Idle;
  }
  for (size_t j = current_; j < index; ++j) finish(j);
  current_ = index;
  FiniteTimeAction* a = actions_[index];
  if (states_[index] == State::Done) return;
  if (states_[index] == State::Idle) {
    a->startWithTarget(target_);
    states_[index] = State::Running;
  }
  const float d = a->getDuration();
  float local = d > 0 ? (time - starts_[index]) / d : 1.0f;
  if (t >= 1.0f) local = 1.0f;
  a->update(std::clamp(local, 0.0f, 1.0f));
}

// The last part is still Running after update(1), because finish is called only when a later part
// takes over; it gets its stop here. Idle and Done parts are left alone.
void Sequence::stop() {
  for (size_t i = 0; i < actions_.size(); ++i)
    if (states_[i] == State::Running) {
      actions_[i]->stop();
      states_[i] = State::Done;
    }
  ActionInterval::stop();
}

// --- Spawn ------------------------------------------------------------------

Spawn::Spawn(const std::vector<FiniteTimeAction*>& actions)
    : ActionInterval(0), actions_(retainAll(actions)) {
  for (FiniteTimeAction* a : actions_) duration_ = std::max(duration_, a->getDuration());
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
  return autoreleased(new Spawn(actions));
}

Spawn::~Spawn() { releaseAll(actions_); }

Spawn* Spawn::clone() const {
  Spawn* s = create(cloneAll(actions_));
  return s;
}

Spawn* Spawn::reverse() const {
  std::vector<FiniteTimeAction*> parts;
  for (FiniteTimeAction* a : actions_) {
    FiniteTimeAction* r = a->reverse();
    if (!r) return nullptr;
    parts.push_back(r);
  }
  return create(parts);
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  for (FiniteTimeAction* a : actions_) a->startWithTarget(target);
  // -1 marks a part as not yet run. With 1 here an instant, whose local progress is 1 from the
  // first update, would be skipped.
  progress_.assign(actions_.size(), -1.0f);
}

void Spawn::update(float t) {
  if (!target_) return;
  const float time = t * duration_;
  for (size_t i = 0; i < actions_.size(); ++i) {
    const float d = actions_[i]->getDuration();
    // Shorter parts reach 1 early and stay there: with parts of 1 and 2 seconds, t = 0.75 is time
    // 1.5 and gives 1 and 0.75.
    const float local = d > 0 ? std::min(1.0f, time / d) : 1.0f;
    // A part that has reached its end is not run again (an instant would
    // repeat its work every frame) until the spawn plays backwards.
    if (local >= 1.0f && progress_[i] >= 1.0f) continue;
    progress_[i] = local;
    actions_[i]->update(local);
  }
}

void Spawn::stop() {
  for (FiniteTimeAction* a : actions_) a->stop();
  ActionInterval::stop();
}

// --- Repeat -----------------------------------------------------------------

Repeat::Repeat(FiniteTimeAction* action, unsigned times)
    : ActionInterval(action->getDuration() * static_cast<float>(times)), inner_(action), times_(times) {
  inner_->retain();
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
  if (!action) return nullptr;
  return autoreleased(new Repeat(action, times));
}

Repeat::~Repeat() { inner_->release(); }

Repeat* Repeat::clone() const {
  Repeat* r = create(inner_->clone(), times_);
  return r;
}

Repeat* Repeat::reverse() const {
  FiniteTimeAction* r = inner_->reverse();
  return r ? create(r, times_) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  loop_ = 0;
  innerRunning_ = false;
  // With times 0 the inner action is not started, and innerRunning_ stays false so that stop does
  // not touch it.
  if (times_ > 0) {
    inner_->startWithTarget(target);
    innerRunning_ = true;
  }
}

void Repeat::update(float t) {
  if (times_ == 0 || !target_) return;
  // The whole part of this product is the run and the fraction the progress in it: 3 runs at t =
  // 0.5 give 1.5, so run 1 at 0.5.
  const double total = static_cast<double>(t) * times_;
  unsigned index = t >= 1.0f ? times_ - 1 : std::min(times_ - 1, static_cast<unsigned>(total));
  // A long step may cross several runs; each is completed and stopped before the next starts, so
  // none is lost. A zero-length action repeated 3 times gets t = 1 on its first step and runs
  // twice in this loop and once below.
  while (loop_ < index) {
    if (innerRunning_) {
      inner_->update(1.0f);
      inner_->stop();
    }
    ++loop_;
    inner_->startWithTarget(target_);
    innerRunning_ = true;
  }
  if (!innerRunning_) return;
  float local = t >= 1.0f ? 1.0f : static_cast<float>(total - index);
  inner_->update(local);
  if (t >= 1.0f) {
    inner_->stop();
    innerRunning_ = false;
  }
}

void Repeat::stop() {
  if (innerRunning_) {
    inner_->stop();
    innerRunning_ = false;
  }
  ActionInterval::stop();
}

// --- RepeatForever ----------------------------------------------------------

RepeatForever::RepeatForever(ActionInterval* action) : inner_(action) { inner_->retain(); }

RepeatForever* RepeatForever::create(ActionInterval* action) {
  if (!action) return nullptr;
  return autoreleased(new RepeatForever(action));
}

RepeatForever::~RepeatForever() { inner_->release(); }

RepeatForever* RepeatForever::clone() const {
  RepeatForever* r = create(inner_->clone());
  return r;
}

RepeatForever* RepeatForever::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? create(r) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  inner_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
  if (!target_) return;
  inner_->step(dt);
  // target_ is tested again because a callback inside the step may have stopped this action.
  if (inner_->isDone() && target_) {
    // Carry the time beyond the end into the next run.
    double overflow = inner_->getElapsed() - inner_->getDuration();
    // The overflow had to be read before this restart, which sets the elapsed time to 0: 1.02 s
    // elapsed of 1 s starts the next run at 0.02 s.
    inner_->stop();
    inner_->startWithTarget(target_);
    // Because of the slack the difference can be slightly negative and is then dropped. There is
    // one restart per step; a rest longer than a whole run stays in the inner elapsed time for the
    // next step.
    if (overflow > 1e-6 && inner_->getDuration() > 0) inner_->step(static_cast<float>(overflow));
  }
}

void RepeatForever::stop() {
  inner_->stop();
  Action::stop();
}

// --- ReverseTime ------------------------------------------------------------

ReverseTime::ReverseTime(FiniteTimeAction* action) : ActionInterval(action->getDuration()), inner_(action) {
  inner_->retain();
}

ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
  if (!action) return nullptr;
  return autoreleased(new ReverseTime(action));
}

ReverseTime::~ReverseTime() { inner_->release(); }

ReverseTime* ReverseTime::clone() const {
  ReverseTime* r = create(inner_->clone());
  return r;
}

// Null when the inner action is not an interval, such as an instant, because the return type
// cannot hold it.
ActionInterval* ReverseTime::reverse() const {
  // The action itself, played forwards.
  return dynamic_cast<ActionInterval*>(inner_->clone());
}

void ReverseTime::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void ReverseTime::update(float t) {
  // A t of 0.25 shows the inner action at 0.75. The inner action still takes its start values from
  // the node as it stands, so the run begins near its end state and comes back to them.
  if (target_) inner_->update(1.0f - t);
}

void ReverseTime::stop() {
  inner_->stop();
  ActionInterval::stop();
}

// --- DelayTime ----------------------------------------------------------------

DelayTime* DelayTime::create(float duration) { return autoreleased(new DelayTime(duration)); }
DelayTime* DelayTime::clone() const { return create(duration_); }
DelayTime* DelayTime::reverse() const { return create(duration_); }

// --- Move ---------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta) { return autoreleased(new MoveBy(duration, delta)); }
MoveBy* MoveBy::clone() const { return create(duration_, delta_); }
MoveBy* MoveBy::reverse() const { return create(duration_, -delta_); }

void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}

void MoveBy::update(float t) {
  // Worked out from the start position each time, so t may go back or pass 1 under an ease: 1.1 of
  // a delta of 100 gives 110.
  if (target_) target_->setPosition(start_ + delta_ * t);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
  return autoreleased(new MoveTo(duration, position));
}
MoveTo* MoveTo::clone() const { return create(duration_, end_); }

void MoveTo::startWithTarget(Node* target) {
  MoveBy::startWithTarget(target);
  // The distance is known only now, and MoveBy::update then does the moving. From x = 30 to x =
  // 100 the delta is 70.
  delta_ = end_ - target->getPosition();
}

// --- Scale ----------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
  return autoreleased(new ScaleTo(duration, sx, sy));
}
ScaleTo* ScaleTo::clone() const { return create(duration_, endX_, endY_); }

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
  deltaX_ = endX_ - startX_;
  deltaY_ = endY_ - startY_;
}

void ScaleTo::update(float t) {
  if (!target_) return;
  target_->setScaleX(startX_ + deltaX_ * t);
  target_->setScaleY(startY_ + deltaY_ * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleBy* ScaleBy::create(float duration, float sx, float sy) {
  return autoreleased(new ScaleBy(duration, sx, sy));
}
ScaleBy* ScaleBy::clone() const { return create(duration_, endX_, endY_); }
ScaleBy* ScaleBy::reverse() const {
  // The reverse of a factor is its reciprocal, 2 becoming 0.5; a factor of 0 has none and stays 0.
  return create(duration_, endX_ != 0 ? 1 / endX_ : 0, endY_ != 0 ? 1 / endY_ : 0);
}

void ScaleBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
  // The factor becomes a difference so that ScaleTo::update can be shared: scale 2 with factor 3
  // gives 2 * 3 - 2 = 4, ending at 6.
  deltaX_ = startX_ * endX_ - startX_;
  deltaY_ = startY_ * endY_ - startY_;
}

// --- Rotate ---------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float degrees) {
  return autoreleased(new RotateTo(duration, degrees));
}
RotateTo* RotateTo::clone() const { return create(duration_, end_); }

void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = std::fmod(target->getRotation(), 360.0f);
  delta_ = end_ - start_;
  // Turns the shorter way: from 350 to 10 the difference of -340 becomes +20, and the node ends at
  // 370, the same angle. One correction is enough, as fmod leaves a value between -360 and 360.
  delta_ = std::fmod(delta_, 360.0f);
  if (delta_ > 180) delta_ -= 360;
  if (delta_ < -180) delta_ += 360;
}

void RotateTo::update(float t) {
  if (target_) target_->setRotation(start_ + delta_ * t);
}

RotateBy* RotateBy::create(float duration, float degrees) {
  return autoreleased(new RotateBy(duration, degrees));
}
RotateBy* RotateBy::clone() const { return create(duration_, delta_); }
RotateBy* RotateBy::reverse() const { return create(duration_, -delta_); }

void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getRotation();
}

void RotateBy::update(float t) {
  if (target_) target_->setRotation(start_ + delta_ * t);
}

// --- Jump -----------------------------------------------------------------------

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
  return autoreleased(new JumpBy(duration, delta, height, jumps));
}
JumpBy* JumpBy::clone() const { return create(duration_, delta_, height_, jumps_); }
JumpBy* JumpBy::reverse() const { return create(duration_, -delta_, height_, jumps_); }

void JumpBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}

void JumpBy::update(float t) {
  if (!target_) return;
  float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
  if (t >= 1.0f) frac = 0;
  // A parabola over each jump's share, 0 at both ends and height_ in the middle: with 2 jumps, t =
  // 0.25 gives frac 0.5 and the full lift.
  const float lift = height_ * 4 * frac * (1 - frac);
  target_->setPosition(Vec2(start_.x + delta_.x * t, start_.y + delta_.y * t + lift));
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
  return autoreleased(new JumpTo(duration, position, height, jumps));
}
JumpTo* JumpTo::clone() const { return create(duration_, end_, height_, jumps_); }

void JumpTo::startWithTarget(Node* target) {
  JumpBy::startWithTarget(target);
  delta_ = end_ - target->getPosition();
}

// --- Bezier -----------------------------------------------------------------------

namespace {
float bezierAt(float a, float b, float c, float d, float t) {
  const float u = 1 - t;
  return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}
}  // namespace

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
  return autoreleased(new BezierBy(duration, config));
}
BezierBy* BezierBy::clone() const { return create(duration_, config_); }
BezierBy* BezierBy::reverse() const {
  BezierConfig r;
  r.endPosition = -config_.endPosition;
  // The curve is now run from its old end, so the control points swap and are measured from there:
  // an end of (10, 0) and a second control point of (8, 5) give a first one of (-2, 5).
  r.controlPoint_1 = config_.controlPoint_2 - config_.endPosition;
  r.controlPoint_2 = config_.controlPoint_1 - config_.endPosition;
  return create(duration_, r);
}

void BezierBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}

void BezierBy::update(float t) {
  if (!target_) return;
  const BezierConfig& c = config_;
  float x = bezierAt(0, c.controlPoint_1.x, c.controlPoint_2.x, c.endPosition.x, t);
  float y = bezierAt(0, c.controlPoint_1.y, c.controlPoint_2.y, c.endPosition.y, t);
  target_->setPosition(start_ + Vec2(x, y));
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
  return autoreleased(new BezierTo(duration, config));
}
BezierTo* BezierTo::clone() const { return create(duration_, toConfig_); }

void BezierTo::startWithTarget(Node* target) {
  BezierBy::startWithTarget(target);
  // Must follow BezierBy::startWithTarget, which sets start_. toConfig_ keeps the absolute points,
  // so each start derives new offsets and clone passes on the originals.
  config_.endPosition = toConfig_.endPosition - start_;
  config_.controlPoint_1 = toConfig_.controlPoint_1 - start_;
  config_.controlPoint_2 = toConfig_.controlPoint_2 - start_;
}

// --- Tint -------------------------------------------------------------------------

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
  return autoreleased(new TintTo(duration, Color3B(r, g, b)));
}
TintTo* TintTo::clone() const { return create(duration_, end_.r, end_.g, end_.b); }

void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getColor();
}

void TintTo::update(float t) {
  if (!target_) return;
  auto mix = [t](uint8_t a, uint8_t b) {
    // Worked in float so that a falling channel keeps its sign: 200 to 100 at t = 0.5 gives 150.
    // The cast cuts off fractions.
    return static_cast<uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - a) * t);
  };
  target_->setColor(Color3B(mix(start_.r, end_.r), mix(start_.g, end_.g), mix(start_.b, end_.b)));
}

TintBy* TintBy::create(float duration, int16_t dr, int16_t dg, int16_t db) {
  return autoreleased(new TintBy(duration, dr, dg, db));
}
TintBy* TintBy::clone() const { return create(duration_, dr_, dg_, db_); }
TintBy* TintBy::reverse() const {
  return create(duration_, static_cast<int16_t>(-dr_), static_cast<int16_t>(-dg_), static_cast<int16_t>(-db_));
}

void TintBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  const Color3B& c = target->getColor();
  fromR_ = c.r;
  fromG_ = c.g;
  fromB_ = c.b;
}

void TintBy::update(float t) {
  if (!target_) return;
  auto at = [t](int16_t from, int16_t d) {
    // The sum is limited before the cast, as a byte cannot hold it: 200 + 100 at t = 1 would be
    // 300 and becomes 255.
    return static_cast<uint8_t>(std::clamp(static_cast<int>(from + d * t), 0, 255));
  };
  target_->setColor(Color3B(at(fromR_, dr_), at(fromG_, dg_), at(fromB_, db_)));
}

// --- Skew -------------------------------------------------------------------------

SkewTo* SkewTo::create(float duration, float sx, float sy) { return autoreleased(new SkewTo(duration, sx, sy)); }
SkewTo* SkewTo::clone() const { return create(duration_, endX_, endY_); }

void SkewTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getSkewX();
  startY_ = target->getSkewY();
  deltaX_ = endX_ - startX_;
  deltaY_ = endY_ - startY_;
}

void SkewTo::update(float t) {
  if (!target_) return;
  target_->setSkewX(startX_ + deltaX_ * t);
  target_->setSkewY(startY_ + deltaY_ * t);
}

SkewBy* SkewBy::create(float duration, float dx, float dy) { return autoreleased(new SkewBy(duration, dx, dy)); }
SkewBy* SkewBy::clone() const { return create(duration_, byX_, byY_); }
SkewBy* SkewBy::reverse() const { return create(duration_, -byX_, -byY_); }

void SkewBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getSkewX();
  startY_ = target->getSkewY();
  deltaX_ = byX_;
  deltaY_ = byY_;
}

// --- Fade -------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) { return autoreleased(new FadeTo(duration, opacity)); }
FadeTo* FadeTo::clone() const { return create(duration_, to_); }

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getOpacity();
}

void FadeTo::update(float t) {
  if (!target_) return;
  float v = static_cast<float>(from_) + (static_cast<float>(to_) - from_) * t;
  // An overshooting ease can push t past 1: 0 to 255 at 1.1 would be 280.5, which the clamp holds
  // at 255 before the cast to a byte.
  target_->setOpacity(static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)));
}

FadeIn* FadeIn::create(float duration) { return autoreleased(new FadeIn(duration)); }
FadeIn* FadeIn::clone() const { return create(duration_); }
FadeTo* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(float duration) { return autoreleased(new FadeOut(duration)); }
FadeOut* FadeOut::clone() const { return create(duration_); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(duration_); }

// --- Blink ------------------------------------------------------------------------

Blink* Blink::create(float duration, int times) { return autoreleased(new Blink(duration, times)); }
Blink* Blink::clone() const { return create(duration_, times_); }
Blink* Blink::reverse() const { return create(duration_, times_); }

void Blink::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Saved so that the last update and stop can both put it back, also when the action is cut
  // short.
  originalVisible_ = target->isVisible();
}

void Blink::update(float t) {
  if (!target_ || times_ <= 0) return;
  if (t >= 1.0f) {
    target_->setVisible(originalVisible_);
    return;
  }
  const float slice = 1.0f / static_cast<float>(times_);
  const float m = std::fmod(t, slice);
  // Each blink hides the node for the first half of its slice and shows it for the second: with 2
  // blinks the slice is 0.5, so t = 0.1 is hidden and t = 0.3 visible.
  target_->setVisible(m > slice / 2);
}

void Blink::stop() {
  // Must come before the base stop, which clears target_.
  if (target_) target_->setVisible(originalVisible_);
  ActionInterval::stop();
}

}  // namespace kit
