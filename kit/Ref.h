#pragma once
// Intrusive reference count. An object starts with one reference owned by its
// creator; create() functions hand that reference to the autorelease pool,
// which drops it at the end of the frame.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

class Ref {
 public:
  void retain();
  // Drops one reference; deletes the object when none is left.
  void release();
  // Hands one reference to the current autorelease pool.
  Ref* autorelease();
  uint32_t getReferenceCount() const { return refs_; }

  virtual ~Ref();

 protected:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

 private:
  uint32_t refs_ = 1;
};

class AutoreleasePool {
 public:
  static AutoreleasePool& instance();
  void add(Ref* object);
  // Releases every object handed to the pool since the last clear; objects
  // autoreleased while clearing are kept for the next clear.
  void clear();
  bool contains(const Ref* object) const;
  size_t size() const { return objects_.size(); }

 private:
  std::vector<Ref*> objects_;
  bool clearing_ = false;
};

// Hands the creator's reference to the autorelease pool; for create().
template <class T>
T* autoreleased(T* object) {
  object->autorelease();
  return object;
}

// Retaining smart pointer for owners that hold kit objects outside the tree.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT
  RefPtr(const RefPtr& o) : p_(o.p_) { if (p_) p_->retain(); }
  RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~RefPtr() { if (p_) p_->release(); }
  RefPtr& operator=(RefPtr o) { std::swap(p_, o.p_); return *this; }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { RefPtr().swapWith(*this); }

 private:
  void swapWith(RefPtr& o) { std::swap(p_, o.p_); }
  T* p_ = nullptr;
};

}  // namespace kit
