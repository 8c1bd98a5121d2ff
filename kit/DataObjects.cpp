/*
 * Implements reference-counted containers that take one retain per stored object and give it back
 * on removal. The dictionary pairs a hash map for lookup with a key list for order, and its
 * methods change both together.
 */
#include "kit/DataObjects.h"

#include <algorithm>

namespace kit {

String* String::create(const std::string& text) {
  auto* s = new String(text);
  s->autorelease();
  return s;
}

Array* Array::create() {
  auto* a = new Array();
  a->autorelease();
  return a;
}

Array::~Array() { removeAllObjects(); }

void Array::addObject(Ref* object) {
  if (object) object->retain();
  objects_.push_back(object);
}

Ref* Array::getObjectAtIndex(size_t index) const {
  return index < objects_.size() ? objects_[index] : nullptr;
}

void Array::removeAllObjects() {
  // The array is emptied before anything is released, so a destructor that reaches back into it
  // finds no dying objects.
  std::vector<Ref*> old;
  old.swap(objects_);
  for (Ref* o : old)
    if (o) o->release();
}

Dictionary* Dictionary::create() {
  auto* d = new Dictionary();
  d->autorelease();
  return d;
}

Dictionary::~Dictionary() { removeAllObjects(); }

void Dictionary::setObject(Ref* object, const std::string& key) {
  if (!object) {
    removeObjectForKey(key);
    return;
  }
  // Retained before the old value is released, so storing the same object again can't destroy it.
  object->retain();
  auto it = objects_.find(key);
  if (it != objects_.end()) {
    Ref* old = it->second;
    it->second = object;
    old->release();
    return;
  }
  objects_.emplace(key, object);
  keys_.push_back(key);
}

Ref* Dictionary::objectForKey(const std::string& key) const {
  auto it = objects_.find(key);
  return it != objects_.end() ? it->second : nullptr;
}

void Dictionary::removeObjectForKey(const std::string& key) {
  auto it = objects_.find(key);
  if (it == objects_.end()) return;
  Ref* old = it->second;
  objects_.erase(it);
  // Finding the key in the list is a linear search, so removal slows down as the dictionary grows.
  keys_.erase(std::find(keys_.begin(), keys_.end(), key));
  // Released last, when the map and the key list agree again, because this may run a destructor.
  old->release();
}

void Dictionary::removeAllObjects() {
  std::unordered_map<std::string, Ref*> old;
  old.swap(objects_);
  keys_.clear();
  for (auto& kv : old) kv.second->release();
}

}  // namespace kit
