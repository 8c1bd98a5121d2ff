#pragma once
// Whether a text is well-formed UTF-8 (RFC 3629): no stray continuation
// byte, no sequence cut short, no over-long form, no surrogate half and
// nothing beyond U+10FFFF.
#include <string>

namespace qmserver {

bool isValidUtf8(const std::string& text);

}  // namespace qmserver
