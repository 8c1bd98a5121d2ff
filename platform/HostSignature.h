#pragma once
#include <string>

namespace qmhost {
// The request signature: HMAC-SHA-256 of the message under the key text, as
// 64 lower-case hexadecimal digits.
std::string hmacSha256Hex(const std::string& message, const std::string& key);
}  // namespace qmhost
