#pragma once
// Parsing JSON text without exceptions: picojson throws std::overflow_error
// for a number beyond the double range ("1e999"); such a text counts as not
// JSON, like any other parse error. picojson stops after the first value, so
// the rest of the text is checked here: anything after the value other than
// white space makes the whole text not JSON.
#include <picojson.h>

#include <stdexcept>
#include <string>

namespace kit {

// True and the value set when the text is JSON; false (value left null) otherwise.
inline bool parseJsonText(const std::string& text, picojson::value& out) {
  picojson::value v;
  try {
    std::string err;
    auto rest = picojson::parse(v, text.begin(), text.end(), &err);
    if (!err.empty()) return false;
    for (; rest != text.end(); ++rest) {
      const char c = *rest;
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    }
  } catch (const std::overflow_error&) {
    return false;
  }
  out = std::move(v);
  return true;
}

}  // namespace kit
