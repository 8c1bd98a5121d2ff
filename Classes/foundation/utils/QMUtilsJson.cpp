/*
 * Parses JSON text into picojson values, writes them back through a rapidjson writer, and reads
 * single values as plain C++ types. Parsing checks the type of the top-level value before handing
 * it out. Writing recurses through writeValue and writeObject into one buffer. Most readers first
 * turn the value into text with qm_getStringFromJSONValue and interpret that, so its text forms
 * decide what the int, bool and list readers return.
 */
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "foundation/utils/QMUtilsJson.h"
#include "foundation/utils/QMUtilsText.h"
#include "kit/JsonText.h"

namespace {

// The top-level value of the text; null when it is not JSON (a number beyond
// the double range included).
picojson::value parseValue(const std::string& text) {
  picojson::value v;
  kit::parseJsonText(text, v);
  return v;
}

// Below 2^53 in magnitude a double holds each integer exactly, so whole numbers print without
// decimals: 3.0 gives "3". For the rest, 17 significant digits are enough to read the same double
// back, so 0.1 gives "0.10000000000000001".
std::string numberText(double d) {
  char buf[64];
  if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
    std::snprintf(buf, sizeof buf, "%.f", d);
  else
    std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Declared ahead because objects and values call each other; the recursion goes as deep as the
// JSON is nested.
void writeValue(JsonWriter& w, const picojson::value& v);

void writeObject(JsonWriter& w, const picojson::object& object) {
  w.StartObject();
  for (const auto& [key, member] : object) {
    w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
    writeValue(w, member);
  }
  w.EndObject();
}

void writeValue(JsonWriter& w, const picojson::value& v) {
  // An int64 value also answers is<double>(): it is asked first.
  if (v.is<picojson::null>()) {
    w.Null();
  } else if (v.is<bool>()) {
    w.Bool(v.get<bool>());
  } else if (v.is<int64_t>()) {
    w.Int64(v.get<int64_t>());
  } else if (v.is<double>()) {
    const std::string text = numberText(v.get<double>());
    // Written raw so that numberText decides the digits; the writer's own Double would turn 3.0
    // into 3.0 instead of 3.
    w.RawValue(text.data(), text.size(), rapidjson::kNumberType);
  } else if (v.is<std::string>()) {
    const std::string& text = v.get<std::string>();
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  } else if (v.is<picojson::array>()) {
    w.StartArray();
    for (const picojson::value& e : v.get<picojson::array>()) writeValue(w, e);
    w.EndArray();
  } else {
    writeObject(w, v.get<picojson::object>());
  }
}

}  // namespace

std::string qm_serializeJSON(const picojson::object& object) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writeObject(writer, object);
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string qm_serializeJSONMember(const std::string& key, const picojson::value& value) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  // The writer places the colon only inside an object, so a whole object is written and then
  // trimmed: {"a":1} has 7 characters, and the 5 from offset 1 are "a":1.
  writer.StartObject();
  writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
  writeValue(writer, value);
  writer.EndObject();
  // Without the braces of the object of one member.
  return std::string(buffer.GetString() + 1, buffer.GetSize() - 2);
}

picojson::object qm_strToJson(const std::string& text) {
  picojson::object object;
  // The result code can be ignored, as a failed parse leaves object empty.
  qm_parseJSON(object, text);
  return object;
}

int qm_parseJSON(picojson::object& out, const std::string& text) {
  picojson::value v = parseValue(text);
  if (!v.is<picojson::object>()) return 1;
  // The parsed tree is local, so its contents are moved out rather than copied.
  out = std::move(v.get<picojson::object>());
  return 0;
}

int qm_parseJSON(picojson::array& out, const std::string& text) {
  picojson::value v = parseValue(text);
  if (!v.is<picojson::array>()) return 1;
  out = std::move(v.get<picojson::array>());
  return 0;
}

// The int64 test must precede the double one: 9007199254740993 keeps its last digit as an integer
// but would end in 2 as a double.
std::string qm_getStringFromJSONValue(const picojson::value& value) {
  if (value.is<std::string>()) return value.get<std::string>();
  if (value.is<bool>()) return value.get<bool>() ? "true" : "false";
  // A number read as a 64-bit integer keeps every digit.
  if (value.is<int64_t>()) return qm_i64tos(value.get<int64_t>());
  if (value.is<double>()) return numberText(value.get<double>());
  if (value.is<picojson::array>()) return "array";
  if (value.is<picojson::object>()) return "object";
  return "undefined";
}

// Going through the text makes the number 12 and the string "12" give the same result.
int qm_getIntFromJSONValue(const picojson::value& value) { return qm_stoir(qm_getStringFromJSONValue(value), 0); }

int64_t qm_getInt64FromJSONValue(const picojson::value& value) {
  return qm_stoi64r(qm_getStringFromJSONValue(value), 0);
}

bool qm_getBoolFromJSONValue(const picojson::value& value) {
  const std::string text = qm_getStringFromJSONValue(value);
  // The match is exact, so "fAlse" is true. A number 0.0 has the text "0" and is false, while the
  // string "0.0" is true. Empty arrays and objects are true, since their texts are "array" and
  // "object".
  for (const char* falsy : {"false", "FALSE", "False", "null", "undefined", "0", ""})
    if (text == falsy) return false;
  return true;
}

std::vector<std::string> qm_getStringArrayFromJSONValue(const picojson::value& value) {
  std::vector<std::string> out;
  if (!value.is<picojson::array>()) return out;
  // Each element yields one text, so positions match the array's: a null becomes "undefined" and a
  // nested array just "array".
  for (const picojson::value& e : value.get<picojson::array>()) out.push_back(qm_getStringFromJSONValue(e));
  return out;
}

QMStringMap qm_getStringUnorderedMapFromJSONValue(const picojson::value& value) {
  QMStringMap out;
  if (!value.is<picojson::object>()) return out;
  for (const auto& member : value.get<picojson::object>())
    out[member.first] = qm_getStringFromJSONValue(member.second);
  return out;
}

std::string qm_toStr(const picojson::object& object, const std::string& key) {
  auto it = object.find(key);
  // An absent member gives "", but one that is present and null gives "undefined".
  return it != object.end() ? qm_getStringFromJSONValue(it->second) : "";
}

picojson::value qm_mapAt(const picojson::object& object, const char* key) {
  // A null key is looked up as the empty key, because a std::string must not be built from a null
  // pointer.
  auto it = object.find(key ? key : "");
  return it != object.end() ? it->second : picojson::value();
}
