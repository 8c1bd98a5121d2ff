#pragma once
// Readers and builders of the kit's data objects (texts, arrays,
// dictionaries).
#include <string>
#include <vector>

#include "foundation/utils/QMStringMap.h"
#include "kit/DataObjects.h"
#include "kit/Value.h"

// A text object's text; "undefined" for null, "object" for other kinds.
std::string qm_getStringFromKitObject(kit::Ref* object);
int qm_getIntFromKitObject(kit::Ref* object);
// A text object is false when "" or "0"; null and other kinds are false.
bool qm_getBoolFromKitObject(kit::Ref* object);
// An array's element texts up to the first null element, or a dictionary's
// value texts in the order of its keys; empty for anything else.
std::vector<std::string> qm_getStringArrayFromKitObject(kit::Ref* object);
// A dictionary's keys to their value texts, or an array's indexes ("0", "1",
// ...) to its element texts up to the first null element.
QMStringMap qm_getStringUnorderedMapFromKitObject(kit::Ref* object);
// New autoreleased objects with the same structure: maps become
// dictionaries, lists arrays, and every other value a text object holding its
// text form.
kit::Dictionary* qm_createDictionaryFromValueMap(const kit::ValueMap& map);
kit::Array* qm_createArrayFromValueVector(const kit::ValueVector& vector);
// A new autoreleased dictionary from the text of an XML property list whose
// root is a dict; null when the text yields nothing.
kit::Dictionary* qm_createDictionaryFromContent(const std::string& content);
