#pragma once
// JSON values: readers of parsed values with neutral defaults, and the
// values the settings and the user-data store write.
#include <picojson.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/utils/QMStringMap.h"

// The object the text holds; empty when the top level is not an object.
picojson::object qm_strToJson(const std::string& text);
// 0 and `out` replaced when the top level is an object (array); 1 and `out`
// untouched otherwise.
int qm_parseJSON(picojson::object& out, const std::string& text);
int qm_parseJSON(picojson::array& out, const std::string& text);
// The object as one compact JSON text: members in key order, no white space,
// numbers written as picojson writes them. The object is read in place, not
// copied. Strings are escaped as JSON needs ('"', '\\' and control
// characters), so a text may differ from picojson's serialize() (which also
// escapes '/' and DEL) without differing in value.
std::string qm_serializeJSON(const picojson::object& object);
// One member of an object as qm_serializeJSON writes it: the quoted key, a
// colon and the value ("key":value). An object's text is its members' texts
// joined by commas between braces.
std::string qm_serializeJSONMember(const std::string& key, const picojson::value& value);
// The text form: a string as is, "true" / "false", an integral number below
// 2^53 without decimals, a 64-bit integer in exact decimal, any other number
// with 17 significant digits, "array", "object", "undefined" for null.
std::string qm_getStringFromJSONValue(const picojson::value& value);
int qm_getIntFromJSONValue(const picojson::value& value);
int64_t qm_getInt64FromJSONValue(const picojson::value& value);
// False when the text form is "false", "FALSE", "False", "null",
// "undefined", "0" or ""; true otherwise.
bool qm_getBoolFromJSONValue(const picojson::value& value);
std::vector<std::string> qm_getStringArrayFromJSONValue(const picojson::value& value);
QMStringMap qm_getStringUnorderedMapFromJSONValue(const picojson::value& value);
// The text form of the member; "" when absent.
std::string qm_toStr(const picojson::object& object, const std::string& key);
// A copy of the member; a JSON null when absent.
picojson::value qm_mapAt(const picojson::object& object, const char* key);

// An array of strings.
inline picojson::value qm_makeJSONStringArray(const std::vector<std::string>& list) {
  picojson::array a;
  a.reserve(list.size());
  for (const auto& s : list) a.emplace_back(s);
  return picojson::value(std::move(a));
}

// An object whose values are strings.
inline picojson::value qm_makeJSONStringObject(const std::unordered_map<std::string, std::string>& map) {
  picojson::object o;
  for (const auto& [k, v] : map) o.emplace(k, picojson::value(v));
  return picojson::value(std::move(o));
}

// The JSON object of stored bytes read up to their first NUL byte; false
// (out untouched) when they hold no object.
inline bool qm_parseStoredJSONObject(const std::string& bytes, picojson::object& out) {
  return qm_parseJSON(out, std::string(bytes.c_str())) == 0;
}
