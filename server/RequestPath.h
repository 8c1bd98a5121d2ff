#pragma once
// Reading a game request: the endpoint and the "/key/value" pieces of its
// path, and the fields of a form body.
//
// A request path is the endpoint's three segments ("/dia/dec/do") followed
// by pairs of segments, key then value, each percent-decoded on its own, so
// an encoded "/" stays inside its value and an empty value ("/uid//seq/0")
// is kept as "".
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace qmserver {

using Fields = std::unordered_map<std::string, std::string>;

// "%XX" escapes as their byte; with plusIsSpace, "+" as a space (form
// bodies). A "%" not followed by two hexadecimal digits is kept as it is.
std::string percentDecode(const std::string& text, bool plusIsSpace);

struct RequestPath {
  std::string raw;       // the path as sent, without the query
  std::string endpoint;  // the first three segments, "/usr/sync/do"
  Fields pieces;         // the key/value pairs after it, decoded

  // The value of a piece, or "" when it is missing.
  std::string piece(const std::string& key) const;
  bool has(const std::string& key) const { return pieces.count(key) > 0; }

  // Nothing when the target has fewer than three segments or an odd
  // number of segments after them. A later piece of the same key wins.
  static std::optional<RequestPath> parse(const std::string& target);
};

// Standard form decoding of an "application/x-www-form-urlencoded" body:
// fields split at "&", name and value at the first "=", both decoded.
Fields parseFormBody(const std::string& body);

}  // namespace qmserver
