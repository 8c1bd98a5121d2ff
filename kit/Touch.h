#pragma once
// One finger on the screen: its id and its start, previous and current
// locations in world coordinates (y up).
#include "kit/Geometry.h"
#include "kit/Ref.h"

namespace kit {

class Touch : public Ref {
 public:
  static Touch* create(int id, const Vec2& location);
  int getId() const { return id_; }
  const Vec2& getLocation() const { return location_; }
  const Vec2& getPreviousLocation() const { return previous_; }
  const Vec2& getStartLocation() const { return start_; }
  Vec2 getDelta() const { return location_ - previous_; }
  void moveTo(const Vec2& location) {
    previous_ = location_;
    location_ = location;
  }

 private:
  Touch(int id, const Vec2& location) : id_(id), location_(location), previous_(location), start_(location) {}
  int id_;
  Vec2 location_, previous_, start_;
};

}  // namespace kit
