/*
 * Creates touches already autoreleased, so a caller that keeps one must retain it.
 */
#include "kit/Touch.h"

namespace kit {

Touch* Touch::create(int id, const Vec2& location) {
  auto* t = new Touch(id, location);
  t->autorelease();
  return t;
}

}  // namespace kit
