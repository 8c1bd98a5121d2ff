/*
 * Counts the owners of each object, and lets one process-wide pool hold references that are
 * dropped when clear runs.
 */
#include "kit/Ref.h"

#include <algorithm>
#include <cassert>

namespace kit {

Ref::~Ref() = default;

void Ref::retain() {
  assert(refs_ > 0);
  ++refs_;
}

void Ref::release() {
  assert(refs_ > 0);
  if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
  AutoreleasePool::instance().add(this);
  return this;
}

AutoreleasePool& AutoreleasePool::instance() {
  static AutoreleasePool pool;
  return pool;
}

void AutoreleasePool::add(Ref* object) { objects_.push_back(object); }

void AutoreleasePool::clear() {
  if (clearing_) return;
  clearing_ = true;
  std::vector<Ref*> batch;
  // Emptied before the loop, because a destructor may autorelease and growing the vector being
  // walked would invalidate its iterators.
  batch.swap(objects_);
  for (Ref* object : batch) object->release();
  clearing_ = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
  return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace kit
