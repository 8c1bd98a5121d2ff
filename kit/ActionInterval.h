/*
 * Declares the actions that change a node over a set time (place, scale, angle, skew, colour,
 * opacity, visibility) and the wrappers that combine, repeat or reverse other actions. Objects
 * come from static create calls; startWithTarget prepares a run, update applies a progress value
 * and stop ends the run. An object holds the state of its own current run, such as start values
 * and elapsed time, so two targets need two objects, which clone supplies. The To classes head for
 * a given end value and return null from reverse, while the By classes change by a given amount
 * and can be reversed.
 */
#pragma once
// Timed actions. An interval action adds each frame's time to its elapsed time
// and updates its target with the progress elapsed / duration, so an action of
// d seconds ends on the first frame at which d seconds have been stepped.
// Composites (sequence, spawn, repeat) drive their parts through update().
#include <vector>

#include "kit/Action.h"
#include "kit/Geometry.h"

namespace kit {

class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return duration_; }
  // Stores the value and nothing more. It is not virtual, so a composite gets no chance to rescale
  // its parts, and a running action is then measured against the new length: 1 s into 2 s is 0.5,
  // into 4 s it is 0.25.
  void setDuration(float d) { duration_ = d; }
  FiniteTimeAction* clone() const override = 0;
  // Null means that the action has no reverse, so check before use. Sequence::create skips null
  // entries: a sequence made of a MoveTo and its reverse() holds the MoveTo alone.
  FiniteTimeAction* reverse() const override { return nullptr; }

 protected:
  float duration_ = 0;
};

class ActionInterval : public FiniteTimeAction {
 public:
  ActionInterval* clone() const override = 0;
  ActionInterval* reverse() const override { return nullptr; }
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override;
  // Counts the time given to step(). A part of a composite is driven through update() instead, so
  // its own elapsed time does not tell how far it has come.
  double getElapsed() const { return elapsed_; }

 protected:
  explicit ActionInterval(float duration);
  // Progress for an elapsed time, clamped to 0..1; 1 for a zero duration.
  float progressAt(double elapsed) const;

 private:
  // A double because many small float steps are summed here; a float total would lose more of each
  // step as it grows.
  double elapsed_ = 0;
};

// Runs its actions one after the other.
class Sequence : public ActionInterval {
 public:
  // Null entries are skipped.
  static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
  // Each extra argument must convert to FiniteTimeAction*. A nullptr does and is skipped; NULL is
  // deduced as an integer type and does not compile. The vector built here selects the other
  // overload, so the call does not recurse.
  template <class... More>
  static Sequence* create(FiniteTimeAction* first, More... more) {
    return create(std::vector<FiniteTimeAction*>{first, more...});
  }
  static Sequence* createWithTwoActions(FiniteTimeAction* a, FiniteTimeAction* b) {
    return create(std::vector<FiniteTimeAction*>{a, b});
  }
  ~Sequence() override;
  Sequence* clone() const override;
  Sequence* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  size_t size() const { return actions_.size(); }

 private:
  explicit Sequence(const std::vector<FiniteTimeAction*>& actions);
  // One large step can pass over a whole part: with parts of 0.1 s and 1 s, a first frame of 0.5 s
  // lands in the second. The states separate a part still to be started from one that needs a stop
  // and one that is over.
  enum class State { Idle, Running, Done };
  void finish(size_t i);
  std::vector<FiniteTimeAction*> actions_;  // retained
  std::vector<float> starts_;
  std::vector<State> states_;
  size_t current_ = 0;
};

// Runs its actions at the same time; lasts as long as the longest one.
class Spawn : public ActionInterval {
 public:
  static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
  template <class... More>
  static Spawn* create(FiniteTimeAction* first, More... more) {
    return create(std::vector<FiniteTimeAction*>{first, more...});
  }
  static Spawn* createWithTwoActions(FiniteTimeAction* a, FiniteTimeAction* b) {
    return create(std::vector<FiniteTimeAction*>{a, b});
  }
  ~Spawn() override;
  Spawn* clone() const override;
  Spawn* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  explicit Spawn(const std::vector<FiniteTimeAction*>& actions);
  std::vector<FiniteTimeAction*> actions_;  // retained
  // Parts shorter than the whole reach 1 early: with parts of 1 s and 2 s, the first is complete
  // at progress 0.5 of the spawn, while the second is halfway.
  std::vector<float> progress_;             // last progress given to each part
};

// Runs an action a number of times; each run starts from the target's state.
class Repeat : public ActionInterval {
 public:
  static Repeat* create(FiniteTimeAction* action, unsigned times);
  ~Repeat() override;
  Repeat* clone() const override;
  Repeat* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  unsigned getTimes() const { return times_; }
  FiniteTimeAction* getInnerAction() const { return inner_; }

 private:
  Repeat(FiniteTimeAction* action, unsigned times);
  FiniteTimeAction* inner_;
  unsigned times_;
  // Progress covers all the runs together: with 3 runs of 2 s, progress 0.5 is 3 s in, which is
  // halfway through the second run.
  unsigned loop_ = 0;
  bool innerRunning_ = false;
};

// Runs an interval action again and again; never done.
class RepeatForever : public Action {
 public:
  // Deriving from Action and not from FiniteTimeAction leaves this class without a duration, so
  // the compiler refuses it as a part of a Sequence, Spawn, Repeat or ReverseTime.
  static RepeatForever* create(ActionInterval* action);
  ~RepeatForever() override;
  RepeatForever* clone() const override;
  RepeatForever* reverse() const override;
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  // As this is never true, ActionManager::update does not end the action; it runs until it is
  // removed.
  bool isDone() const override { return false; }
  void stop() override;
  ActionInterval* getInnerAction() const { return inner_; }

 private:
  explicit RepeatForever(ActionInterval* action);
  ActionInterval* inner_;
};

// Plays an action backwards in time.
class ReverseTime : public ActionInterval {
 public:
  // Progress is mirrored, so 0.25 here is 0.75 of the inner action. This needs no reverse() from
  // the inner action, so it also takes those that return null there.
  static ReverseTime* create(FiniteTimeAction* action);
  ~ReverseTime() override;
  ReverseTime* clone() const override;
  // Returns the wider type, which allows a result that is not itself a ReverseTime.
  ActionInterval* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  explicit ReverseTime(FiniteTimeAction* action);
  FiniteTimeAction* inner_;
};

// Has no update of its own; the timing inherited from ActionInterval is all it needs to hold a gap
// open between two parts of a sequence.
class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float duration);
  DelayTime* clone() const override;
  DelayTime* reverse() const override;

 private:
  using ActionInterval::ActionInterval;
};

class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(float duration, const Vec2& delta);
  MoveBy* clone() const override;
  MoveBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  const Vec2& getDelta() const { return delta_; }

 protected:
  MoveBy(float duration, const Vec2& delta) : ActionInterval(duration), delta_(delta) {}
  Vec2 delta_;
  // Kept because update receives total progress and not a time step. From (10, 0) with a delta of
  // (40, 0), progress 0.25 means (20, 0).
  Vec2 start_;
};

// Inherits update from MoveBy, which works with a delta, so the delta has to be found when the run
// starts: from (30, 0) to (100, 0) it is (70, 0). Until then getDelta() gives only a default Vec2.
class MoveTo : public MoveBy {
 public:
  static MoveTo* create(float duration, const Vec2& position);
  MoveTo* clone() const override;
  // Overridden so that the MoveBy version is not inherited: a delta is known only once a start
  // position is.
  MoveTo* reverse() const override { return nullptr; }
  void startWithTarget(Node* target) override;
  const Vec2& getEndPosition() const { return end_; }

 private:
  MoveTo(float duration, const Vec2& end) : MoveBy(duration, Vec2()), end_(end) {}
  Vec2 end_;
};

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float duration, float scale);
  static ScaleTo* create(float duration, float sx, float sy);
  ScaleTo* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}
  float endX_, endY_;
  // Start and delta belong to one run and depend on the target: going from 1 to 3 the delta is 2,
  // and halfway the scale is 2.
  float startX_ = 1, startY_ = 1, deltaX_ = 0, deltaY_ = 0;
};

// The inherited constructor puts the factors into endX_ and endY_, and the class adds no fields.
// Code that needs the factors again, for a clone or a second start, has no other copy.
class ScaleBy : public ScaleTo {
 public:
  static ScaleBy* create(float duration, float scale);
  static ScaleBy* create(float duration, float sx, float sy);
  ScaleBy* clone() const override;
  ScaleBy* reverse() const override;
  void startWithTarget(Node* target) override;

 private:
  using ScaleTo::ScaleTo;
};

class RotateTo : public ActionInterval {
 public:
  // Turns the short way round to the angle (degrees).
  static RotateTo* create(float duration, float degrees);
  RotateTo* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  RotateTo(float duration, float degrees) : ActionInterval(duration), end_(degrees) {}
  // The delta can differ from end minus start: from 350 to 10 degrees the short way is +20, not
  // -340.
  float end_, start_ = 0, delta_ = 0;
};

class RotateBy : public ActionInterval {
 public:
  static RotateBy* create(float duration, float degrees);
  RotateBy* clone() const override;
  RotateBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  RotateBy(float duration, float degrees) : ActionInterval(duration), delta_(degrees) {}
  // The constructor keeps the angle as given, with its sign and any full turns.
  float delta_, start_ = 0;
};

class JumpBy : public ActionInterval {
 public:
  static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
  JumpBy* clone() const override;
  JumpBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  JumpBy(float duration, const Vec2& delta, float height, int jumps)
      : ActionInterval(duration), delta_(delta), height_(height), jumps_(jumps) {}
  Vec2 delta_;
  float height_;
  int jumps_;
  Vec2 start_;
};

// Passes a default delta to JumpBy, as the real one depends on where the target stands when the
// run starts; end_ keeps the goal for that.
class JumpTo : public JumpBy {
 public:
  static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
  JumpTo* clone() const override;
  JumpTo* reverse() const override { return nullptr; }
  void startWithTarget(Node* target) override;

 private:
  JumpTo(float duration, const Vec2& end, float height, int jumps)
      : JumpBy(duration, Vec2(), height, jumps), end_(end) {}
  Vec2 end_;
};

// The end point comes first, ahead of the control points, which matters for brace initialization.
// From (0, 0) with controls (0, 40) and (40, 40) and end (40, 0), the cubic curve passes (20, 30)
// at progress 0.5.
struct BezierConfig {
  Vec2 endPosition;
  Vec2 controlPoint_1;
  Vec2 controlPoint_2;
};

// A cubic Bezier path from the start position; the points are relative to it.
class BezierBy : public ActionInterval {
 public:
  static BezierBy* create(float duration, const BezierConfig& config);
  BezierBy* clone() const override;
  BezierBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  BezierBy(float duration, const BezierConfig& c) : ActionInterval(duration), config_(c) {}
  BezierConfig config_;  // relative to start_ while running
  Vec2 start_;
};

// The same with points in the parent's space.
class BezierTo : public BezierBy {
 public:
  static BezierTo* create(float duration, const BezierConfig& config);
  BezierTo* clone() const override;
  BezierTo* reverse() const override { return nullptr; }
  void startWithTarget(Node* target) override;

 private:
  BezierTo(float duration, const BezierConfig& c) : BezierBy(duration, c), toConfig_(c) {}
  // The points as given, kept apart from config_, which is relative during a run: for a target at
  // (10, 0), an end of (30, 0) becomes (20, 0) there. A later start can then convert them afresh.
  BezierConfig toConfig_;
};

class TintTo : public ActionInterval {
 public:
  static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
  TintTo* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  TintTo(float duration, const Color3B& c) : ActionInterval(duration), end_(c) {}
  Color3B end_, start_;
};

class TintBy : public ActionInterval {
 public:
  static TintBy* create(float duration, int16_t dr, int16_t dg, int16_t db);
  TintBy* clone() const override;
  TintBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  TintBy(float duration, int16_t r, int16_t g, int16_t b)
      : ActionInterval(duration), dr_(r), dg_(g), db_(b) {}
  // Signed and wider than a colour channel, so a change can be negative and a sum such as 200 +
  // 100 does not wrap at 255.
  int16_t dr_, dg_, db_;
  int16_t fromR_ = 0, fromG_ = 0, fromB_ = 0;
};

class SkewTo : public ActionInterval {
 public:
  static SkewTo* create(float duration, float sx, float sy);
  SkewTo* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  SkewTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}
  float endX_, endY_;
  float startX_ = 0, startY_ = 0, deltaX_ = 0, deltaY_ = 0;
};

class SkewBy : public SkewTo {
 public:
  static SkewBy* create(float duration, float dx, float dy);
  SkewBy* clone() const override;
  SkewBy* reverse() const override;
  void startWithTarget(Node* target) override;

 private:
  SkewBy(float duration, float dx, float dy) : SkewTo(duration, dx, dy), byX_(dx), byY_(dy) {}
  // The amounts as given, held apart from the inherited endX_ and endY_ so that they survive if
  // those are set anew for a run.
  float byX_, byY_;
};

class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(float duration, uint8_t opacity);
  FadeTo* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), to_(opacity) {}
  uint8_t to_;
  uint8_t from_ = 255;
};

// Only fixes the end at 255. The start is handled by FadeTo::startWithTarget, as for a plain
// FadeTo.
class FadeIn : public FadeTo {
 public:
  static FadeIn* create(float duration);
  FadeIn* clone() const override;
  // FadeTo is the base shared by both fades, so this return type can carry a FadeOut as well as a
  // FadeIn.
  FadeTo* reverse() const override;

 private:
  explicit FadeIn(float d) : FadeTo(d, 255) {}
};

class FadeOut : public FadeTo {
 public:
  static FadeOut* create(float duration);
  FadeOut* clone() const override;
  FadeTo* reverse() const override;

 private:
  explicit FadeOut(float d) : FadeTo(d, 0) {}
};

// Toggles visibility `times` times over the duration; the target's own
// visibility comes back when the blink ends or is stopped.
class Blink : public ActionInterval {
 public:
  static Blink* create(float duration, int times);
  Blink* clone() const override;
  Blink* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  Blink(float duration, int times) : ActionInterval(duration), times_(times) {}
  int times_;
  // Has to be read from the target before the first toggle, or a hidden node could come back
  // visible.
  bool originalVisible_ = true;
};

}  // namespace kit
