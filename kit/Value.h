#pragma once
// Plain values: null, integer, real, boolean, text, a list of values or a map
// from text to value. Values copy deeply; the readers of property lists and
// settings hand them out by value.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;

class Value {
 public:
  enum class Type { NONE, INTEGER, DOUBLE, BOOLEAN, STRING, VECTOR, MAP };

  static const Value Null;

  Value() = default;
  explicit Value(int v);
  explicit Value(int64_t v);
  explicit Value(double v);
  explicit Value(float v);
  explicit Value(bool v);
  explicit Value(const char* v);
  explicit Value(std::string v);
  explicit Value(ValueVector v);
  explicit Value(ValueMap v);

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  Type getType() const { return type_; }
  bool isNull() const { return type_ == Type::NONE; }

  // Conversions between the scalar kinds. Texts read as numbers the way a
  // stream extraction reads them (0 when none can be read); a text reads as
  // false when it is "", "0" or "false". Lists and maps read as 0 / false.
  int asInt() const;
  int64_t asInt64() const;
  double asDouble() const;
  float asFloat() const;
  bool asBool() const;
  // The text form: a text as is, an integer in decimal, a real in the
  // shortest form that reads back to the same number, "true" / "false";
  // "" for null, lists and maps.
  std::string asString() const;

  // The held list or map; an empty one for any other kind.
  const ValueVector& asValueVector() const;
  const ValueMap& asValueMap() const;

  bool operator==(const Value& other) const;
  bool operator!=(const Value& other) const { return !(*this == other); }

 private:
  void copyFrom(const Value& other);

  Type type_ = Type::NONE;
  int64_t int_ = 0;
  double double_ = 0;
  bool bool_ = false;
  std::string string_;
  std::unique_ptr<ValueVector> vector_;
  std::unique_ptr<ValueMap> map_;
};

}  // namespace kit
