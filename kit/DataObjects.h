#pragma once
// The kit's reference-counted data objects: a text, an array and a
// dictionary. Arrays and dictionaries retain what they hold; a dictionary
// keeps its keys in the order they were first set.
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/Ref.h"

namespace kit {

class String : public Ref {
 public:
  // A new autoreleased text object.
  static String* create(const std::string& text);
  const std::string& getString() const { return text_; }
  const char* getCString() const { return text_.c_str(); }
  size_t length() const { return text_.size(); }

 private:
  explicit String(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

class Array : public Ref {
 public:
  static Array* create();
  ~Array() override;

  // Appends the object (which may be null) and retains it.
  void addObject(Ref* object);
  size_t count() const { return objects_.size(); }
  // Null when the index is out of range or the slot holds null.
  Ref* getObjectAtIndex(size_t index) const;
  void removeAllObjects();
  const std::vector<Ref*>& objects() const { return objects_; }

 private:
  Array() = default;
  std::vector<Ref*> objects_;
};

class Dictionary : public Ref {
 public:
  static Dictionary* create();
  ~Dictionary() override;

  // Stores the object under the key and retains it; a key that is already
  // there keeps its place in the key list. A null object removes the key.
  void setObject(Ref* object, const std::string& key);
  // Null when the key is absent.
  Ref* objectForKey(const std::string& key) const;
  void removeObjectForKey(const std::string& key);
  void removeAllObjects();
  size_t count() const { return keys_.size(); }
  // The keys in the order they were first set.
  const std::vector<std::string>& allKeys() const { return keys_; }

 private:
  Dictionary() = default;
  std::vector<std::string> keys_;
  std::unordered_map<std::string, Ref*> objects_;
};

}  // namespace kit
