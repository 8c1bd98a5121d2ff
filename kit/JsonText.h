#pragma once
// Parsing JSON text without exceptions: picojson throws std::overflow_error
// for a number beyond the double range ("1e999"); such a text counts as not
// JSON, like any other parse error.
#include <picojson.h>

#include <stdexcept>
#include <string>

namespace kit {

// True and the value set when the text is JSON; false (value left null) otherwise.
inline bool parseJsonText(const std::string& text, picojson::value& out) {
  picojson::value v;
  try {
    if (!picojson::parse(v, text).empty()) return false;
  } catch (const std::overflow_error&) {
    return false;
  }
  out = std::move(v);
  return true;
}

}  // namespace kit
