/*
 * Splits a request target into a three-segment endpoint and the key/value pairs that follow it,
 * and a form body into named fields. Both cut the text at its separators first and run
 * percentDecode on the parts afterwards, so an escaped separator stays inside its value.
 */
#include "server/RequestPath.h"

#include <vector>

namespace qmserver {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Empty parts are kept, so "a//b" gives three and empty text gives one; parse relies on this to
// pair an empty value with its key.
std::vector<std::string> splitKeepingEmpty(const std::string& text, char separator) {
  std::vector<std::string> out;
  size_t begin = 0;
  for (;;) {
    size_t end = text.find(separator, begin);
    if (end == std::string::npos) {
      out.push_back(text.substr(begin));
      return out;
    }
    out.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
}

}  // namespace

std::string percentDecode(const std::string& text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // An escape needs two hex digits after it: "%41" becomes "A", while "%4" or "%zz" is copied
    // through unchanged.
    if (c == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += (plusIsSpace && c == '+') ? ' ' : c;
  }
  return out;
}

std::string RequestPath::piece(const std::string& key) const {
  auto it = pieces.find(key);
  return it == pieces.end() ? std::string() : it->second;
}

std::optional<RequestPath> RequestPath::parse(const std::string& target) {
  RequestPath p;
  p.raw = target.substr(0, target.find('?'));
  if (p.raw.empty() || p.raw[0] != '/') return std::nullopt;
  std::vector<std::string> segments = splitKeepingEmpty(p.raw.substr(1), '/');
  if (segments.size() < 3) return std::nullopt;
  p.endpoint = "/" + segments[0] + "/" + segments[1] + "/" + segments[2];
  // Past the endpoint, segments must pair up: "/a/b/c/k/v" leaves two and parses, "/a/b/c/" leaves
  // one empty segment and is refused.
  if ((segments.size() - 3) % 2 != 0) return std::nullopt;
  for (size_t i = 3; i + 1 < segments.size(); i += 2)
    p.pieces[percentDecode(segments[i], false)] = percentDecode(segments[i + 1], false);
  return p;
}

Fields parseFormBody(const std::string& body) {
  // Walked in place: a body of megabytes is not copied field by field
  // before it is decoded.
  Fields fields;
  size_t begin = 0;
  while (begin < body.size()) {
    size_t end = body.find('&', begin);
    if (end == std::string::npos) end = body.size();
    if (end > begin) {
      const size_t eq = body.find('=', begin);
      // An "=" beyond this field, or none at all, makes the whole field a name with an empty
      // value; in "a=b=c" the value is "b=c".
      const size_t nameEnd = eq < end ? eq : end;
      const std::string name = percentDecode(body.substr(begin, nameEnd - begin), true);
      fields[name] = nameEnd < end ? percentDecode(body.substr(nameEnd + 1, end - nameEnd - 1), true) : "";
    }
    begin = end + 1;
  }
  return fields;
}

}  // namespace qmserver
