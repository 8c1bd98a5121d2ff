#pragma once
// Reader of XML property lists: dict, array, string, integer, real, true and
// false (elements of other kinds are skipped). A repeated key of a dict keeps
// its last value. A file that cannot be read, malformed XML or a root of the
// other kind gives an empty result.
#include <cstddef>
#include <string>

#include "kit/Value.h"

namespace kit::plist {

// The root dict of the property list.
ValueMap mapFromFile(const std::string& path);
ValueMap mapFromBuffer(const char* data, size_t size);
inline ValueMap mapFromString(const std::string& text) { return mapFromBuffer(text.data(), text.size()); }

// The root array of the property list.
ValueVector vectorFromFile(const std::string& path);
ValueVector vectorFromBuffer(const char* data, size_t size);

}  // namespace kit::plist
