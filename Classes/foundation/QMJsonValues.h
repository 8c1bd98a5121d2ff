#pragma once
// JSON values the settings and the user-data store write, and the object a
// stored text holds.
#include <picojson.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/QMUtils.h"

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
