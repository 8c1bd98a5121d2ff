/*
 * Holds one value of a tagged kind: type_ says which field counts, and the conversions switch on
 * it. vector_ or map_ is set just when type_ is VECTOR or MAP, so the accessors dereference them
 * unchecked; constructors, copies and moves keep that rule. Numbers and text convert through
 * shortestReal and readNumber.
 */
#include "kit/Value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "kit/NumberCast.h"

namespace kit {
namespace {

const ValueVector& emptyVector() {
  static const ValueVector v;
  return v;
}
const ValueMap& emptyMap() {
  static const ValueMap m;
  return m;
}

// Tries 1 to 17 significant digits and stops at the first text that reads back equal; 17 are
// enough for any double. 0.25 fails as "0.2" and ends as "0.25", while 100 already passes with one
// digit, as "1e+02".
std::string shortestReal(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[40];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

// Text after the number is ignored, so "12 apples" gives 12. A number outside T's range fails the
// extraction and gives 0, not T's limit.
template <class T>
T readNumber(const std::string& text) {
  std::istringstream in(text);
  T v{};
  if (!(in >> v)) return T{};
  return v;
}

}  // namespace

const Value Value::Null;

Value::Value(int v) : type_(Type::INTEGER), int_(v) {}
Value::Value(int64_t v) : type_(Type::INTEGER), int_(v) {}
Value::Value(double v) : type_(Type::DOUBLE), double_(v) {}
// Widening keeps the float's rounding error: 0.1f reads as text "0.10000000149011612".
Value::Value(float v) : type_(Type::DOUBLE), double_(v) {}
Value::Value(bool v) : type_(Type::BOOLEAN), bool_(v) {}
// A null pointer becomes empty text, not a null value.
Value::Value(const char* v) : type_(Type::STRING), string_(v ? v : "") {}
Value::Value(std::string v) : type_(Type::STRING), string_(std::move(v)) {}
Value::Value(ValueVector v) : type_(Type::VECTOR), vector_(new ValueVector(std::move(v))) {}
Value::Value(ValueMap v) : type_(Type::MAP), map_(new ValueMap(std::move(v))) {}

Value::Value(const Value& other) { copyFrom(other); }

Value::Value(Value&& other) noexcept
    : type_(other.type_),
      int_(other.int_),
      double_(other.double_),
      bool_(other.bool_),
      string_(std::move(other.string_)),
      vector_(std::move(other.vector_)),
      map_(std::move(other.map_)) {
  // Without this a moved-from list or map would keep its kind with a null pointer behind it, which
  // asValueVector() would dereference.
  other.type_ = Type::NONE;
}

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    // Copied in full before anything here is replaced, since other may be an element of this
    // value's own list or map.
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    type_ = other.type_;
    int_ = other.int_;
    double_ = other.double_;
    bool_ = other.bool_;
    string_ = std::move(other.string_);
    vector_ = std::move(other.vector_);
    map_ = std::move(other.map_);
    other.type_ = Type::NONE;
  }
  return *this;
}

Value::~Value() = default;

void Value::copyFrom(const Value& other) {
  type_ = other.type_;
  int_ = other.int_;
  double_ = other.double_;
  bool_ = other.bool_;
  string_ = other.string_;
  // Sets the pointers only when other has them, so this value must be freshly constructed.
  if (other.vector_) vector_.reset(new ValueVector(*other.vector_));
  if (other.map_) map_.reset(new ValueMap(*other.map_));
}

int64_t Value::asInt64() const {
  switch (type_) {
    case Type::INTEGER: return int_;
    case Type::DOUBLE: return saturatingCast<int64_t>(double_);
    case Type::BOOLEAN: return bool_ ? 1 : 0;
    case Type::STRING: return readNumber<int64_t>(string_);
    default: return 0;
  }
}

int Value::asInt() const {
  // Read at int width, so "3000000000" gives 0 instead of a number cut to its low bits.
  if (type_ == Type::STRING) return readNumber<int>(string_);
  return static_cast<int>(asInt64());
}

double Value::asDouble() const {
  switch (type_) {
    case Type::INTEGER: return static_cast<double>(int_);
    case Type::DOUBLE: return double_;
    case Type::BOOLEAN: return bool_ ? 1.0 : 0.0;
    case Type::STRING: return readNumber<double>(string_);
    default: return 0;
  }
}

float Value::asFloat() const { return static_cast<float>(asDouble()); }

bool Value::asBool() const {
  switch (type_) {
    case Type::INTEGER: return int_ != 0;
    case Type::DOUBLE: return double_ != 0;
    case Type::BOOLEAN: return bool_;
    case Type::STRING: return !(string_.empty() || string_ == "0" || string_ == "false");
    default: return false;
  }
}

std::string Value::asString() const {
  switch (type_) {
    case Type::INTEGER: return std::to_string(int_);
    case Type::DOUBLE: return shortestReal(double_);
    case Type::BOOLEAN: return bool_ ? "true" : "false";
    case Type::STRING: return string_;
    default: return "";
  }
}

// The reference points into this value or to the shared empty list; reassigning or destroying this
// value invalidates the former.
const ValueVector& Value::asValueVector() const {
  return type_ == Type::VECTOR ? *vector_ : emptyVector();
}

const ValueMap& Value::asValueMap() const { return type_ == Type::MAP ? *map_ : emptyMap(); }

// Kinds must match, so integer 1 differs from real 1.0. Lists and maps compare by content.
bool Value::operator==(const Value& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::NONE: return true;
    case Type::INTEGER: return int_ == other.int_;
    case Type::DOUBLE: return double_ == other.double_;
    case Type::BOOLEAN: return bool_ == other.bool_;
    case Type::STRING: return string_ == other.string_;
    case Type::VECTOR: return *vector_ == *other.vector_;
    case Type::MAP: return *map_ == *other.map_;
  }
  return false;
}

}  // namespace kit
