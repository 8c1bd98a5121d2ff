/*
 * Defines actions that change a node or make a call at one moment. All derive from ActionInstant,
 * whose step turns into one update and whose isDone is true from the start, so whoever runs one
 * must step or update it before asking. Show and Hide reverse into each other, toggles and flips
 * reverse into their own type, and the rest have no reverse, which also makes a sequence or spawn
 * containing them irreversible.
 */
#pragma once
// Instant actions: they do their work in one update and are done at once.
#include <functional>

#include "kit/ActionInterval.h"
#include "kit/Geometry.h"

namespace kit {

class Node;

// Nodes whose picture can be mirrored (sprites, widgets).
class Flippable {
 public:
  // FlipX and FlipY reach this interface with dynamic_cast from a Node pointer, so a class has to
  // derive from both to be flipped.
  virtual ~Flippable() = default;
  virtual void setFlippedX(bool flipped) = 0;
  virtual void setFlippedY(bool flipped) = 0;
  virtual bool isFlippedX() const = 0;
  virtual bool isFlippedY() const = 0;
};

class ActionInstant : public FiniteTimeAction {
 public:
  ActionInstant* clone() const override = 0;
  // Null tells Sequence::reverse and Spawn::reverse to give up; subclasses with an opposite
  // override it.
  ActionInstant* reverse() const override { return nullptr; }
  bool isDone() const override { return true; }
  void step(float dt) override;
};

class Show : public ActionInstant {
 public:
  static Show* create();
  Show* clone() const override { return create(); }
  ActionInstant* reverse() const override;
  void update(float t) override;
};

class Hide : public ActionInstant {
 public:
  static Hide* create();
  Hide* clone() const override { return create(); }
  ActionInstant* reverse() const override;
  void update(float t) override;
};

class ToggleVisibility : public ActionInstant {
 public:
  static ToggleVisibility* create();
  ToggleVisibility* clone() const override { return create(); }
  // Toggling twice restores the first state, so the action is its own reverse.
  ToggleVisibility* reverse() const override { return create(); }
  void update(float t) override;
};

class Place : public ActionInstant {
 public:
  static Place* create(const Vec2& position);
  Place* clone() const override { return create(position_); }
  void update(float t) override;

 private:
  explicit Place(const Vec2& p) : position_(p) {}
  Vec2 position_;
};

// Flips a sprite or widget; other nodes are left alone.
class FlipX : public ActionInstant {
 public:
  static FlipX* create(bool flipped);
  FlipX* clone() const override { return create(flipped_); }
  // Sets the opposite flag, not the earlier one: reversing FlipX(true) unflips even a node that
  // was flipped before.
  FlipX* reverse() const override { return create(!flipped_); }
  void update(float t) override;

 private:
  explicit FlipX(bool f) : flipped_(f) {}
  bool flipped_;
};

class FlipY : public ActionInstant {
 public:
  static FlipY* create(bool flipped);
  FlipY* clone() const override { return create(flipped_); }
  FlipY* reverse() const override { return create(!flipped_); }
  void update(float t) override;

 private:
  explicit FlipY(bool f) : flipped_(f) {}
  bool flipped_;
};

// Removes the target from its parent, with clean-up.
class RemoveSelf : public ActionInstant {
 public:
  static RemoveSelf* create();
  RemoveSelf* clone() const override { return create(); }
  void update(float t) override;
};

class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(std::function<void()> fn);
  CallFunc* clone() const override { return create(fn_); }
  void update(float t) override;

 private:
  explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
  // Copied by clone, so state captured by value is duplicated while captured pointers are shared
  // and must stay valid as long as any copy may run.
  std::function<void()> fn_;
};

// A call that receives the target.
class CallFuncN : public ActionInstant {
 public:
  static CallFuncN* create(std::function<void(Node*)> fn);
  CallFuncN* clone() const override { return create(fn_); }
  void update(float t) override;

 private:
  explicit CallFuncN(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
  std::function<void(Node*)> fn_;
};

}  // namespace kit
