/*
 * Converts between the kit's object containers and plain C++ ones. The readers find an object's
 * real type with dynamic_cast and fall back to a neutral value for other types. The builders turn
 * a ValueMap or ValueVector into a Dictionary or Array, with objectFromValue calling back into
 * them for nested containers.
 */
#include "foundation/utils/QMUtilsKitObject.h"
#include "foundation/utils/QMUtilsText.h"
#include "kit/PropertyList.h"

namespace {

// Calls fn(text) for each element of an array up to the first null one.
template <class Fn>
void eachArrayText(const kit::Array* array, Fn fn) {
  for (kit::Ref* e : array->objects()) {
    if (!e) break;
    fn(qm_getStringFromKitObject(e));
  }
}

kit::Ref* objectFromValue(const kit::Value& value) {
  switch (value.getType()) {
    case kit::Value::Type::MAP: return qm_createDictionaryFromValueMap(value.asValueMap());
    case kit::Value::Type::VECTOR: return qm_createArrayFromValueVector(value.asValueVector());
    // Every other type becomes a String, so numbers and booleans are kept only as text.
    default: return kit::String::create(value.asString());
  }
}

}  // namespace

std::string qm_getStringFromKitObject(kit::Ref* object) {
  if (!object) return "undefined";
  if (auto* s = dynamic_cast<kit::String*>(object)) return s->getString();
  return "object";
}

int qm_getIntFromKitObject(kit::Ref* object) {
  // dynamic_cast of a null pointer gives null, so a null object ends up as 0 without a check of
  // its own.
  if (auto* s = dynamic_cast<kit::String*>(object)) return qm_stoir(s->getString(), 0);
  return 0;
}

bool qm_getBoolFromKitObject(kit::Ref* object) {
  if (auto* s = dynamic_cast<kit::String*>(object)) return qm_stob(s->getString());
  return false;
}

std::vector<std::string> qm_getStringArrayFromKitObject(kit::Ref* object) {
  std::vector<std::string> out;
  if (auto* array = dynamic_cast<kit::Array*>(object)) {
    eachArrayText(array, [&out](std::string text) { out.push_back(std::move(text)); });
  } else if (auto* dict = dynamic_cast<kit::Dictionary*>(object)) {
    // Unlike the array branch, a null value does not end the list here; it is added as
    // "undefined".
    for (const std::string& key : dict->allKeys()) out.push_back(qm_getStringFromKitObject(dict->objectForKey(key)));
  }
  return out;
}

QMStringMap qm_getStringUnorderedMapFromKitObject(kit::Ref* object) {
  QMStringMap out;
  if (auto* dict = dynamic_cast<kit::Dictionary*>(object)) {
    for (const std::string& key : dict->allKeys()) out[key] = qm_getStringFromKitObject(dict->objectForKey(key));
  } else if (auto* array = dynamic_cast<kit::Array*>(object)) {
    int index = 0;
    // Array elements are keyed by their position as text: a, b becomes "0" = a and "1" = b.
    eachArrayText(array, [&](std::string text) { out[qm_itos(index++)] = std::move(text); });
  }
  return out;
}

kit::Dictionary* qm_createDictionaryFromValueMap(const kit::ValueMap& map) {
  kit::Dictionary* dict = kit::Dictionary::create();
  // A nested container is built completely before it is stored under its key.
  for (const auto& entry : map) dict->setObject(objectFromValue(entry.second), entry.first);
  return dict;
}

kit::Array* qm_createArrayFromValueVector(const kit::ValueVector& vector) {
  kit::Array* array = kit::Array::create();
  for (const kit::Value& v : vector) array->addObject(objectFromValue(v));
  return array;
}

kit::Dictionary* qm_createDictionaryFromContent(const std::string& content) {
  const kit::ValueMap map = kit::plist::mapFromString(content);
  // An empty map gives null instead of an empty dictionary, so callers must check the result
  // before using it.
  if (map.empty()) return nullptr;
  return qm_createDictionaryFromValueMap(map);
}
