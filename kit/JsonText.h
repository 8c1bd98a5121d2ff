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

namespace json_detail {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether [begin, end) is one number by the grammar above.
inline bool isJsonNumber(const char* p, const char* end) {
  if (p != end && *p == '-') ++p;
  if (p == end) return false;
  if (*p == '0') {
    ++p;
  } else if (isDigit(*p)) {
    while (p != end && isDigit(*p)) ++p;
  } else {
    return false;
  }
  if (p != end && *p == '.') {
    ++p;
    if (p == end || !isDigit(*p)) return false;
    while (p != end && isDigit(*p)) ++p;
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !isDigit(*p)) return false;
    while (p != end && isDigit(*p)) ++p;
  }
  return p == end;
}

// Whether every number of a text picojson has parsed follows the grammar.
// Outside strings the text then holds only numbers, the words true, false
// and null, punctuation and white space; a number is the run of characters
// picojson reads as one ([0-9+-.eE]).
inline bool numbersAreJson(const std::string& text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end) {
    const char c = *p;
    if (c == '"') {
      for (++p; p != end && *p != '"'; ++p)
        if (*p == '\\' && p + 1 != end) ++p;
      if (p != end) ++p;
    } else if (c == '-' || isDigit(c)) {
      const char* start = p;
      while (p != end && (isDigit(*p) || *p == '+' || *p == '-' || *p == '.' || *p == 'e' || *p == 'E')) ++p;
      if (!isJsonNumber(start, p)) return false;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      while (p != end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) ++p;
    } else {
      ++p;
    }
  }
  return true;
}

}  // namespace json_detail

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
    if (!json_detail::numbersAreJson(text)) return false;
  } catch (const std::overflow_error&) {
    return false;
  }
  out = std::move(v);
  return true;
}

}  // namespace kit
