/*
 * Parses XML with tinyxml2 and copies it into Value maps and vectors, so results stay valid after
 * the document is destroyed. The file functions load the text and pass it to the buffer functions,
 * which parse it, find the root value and check its kind. From there readDict and readArray
 * recurse through readValue.
 */
#include "kit/PropertyList.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "kit/FileUtils.h"

namespace kit::plist {
namespace {

using tinyxml2::XMLElement;

std::string textOf(const XMLElement* e) {
  const char* t = e->GetText();
  // GetText gives null for an empty element, and a std::string must not be built from null.
  return t ? t : "";
}

std::optional<Value> readValue(const XMLElement* e);

// Pairs each key with the element right after it. For key a, key b, integer 5, a is dropped and
// the result is b = 5.
ValueMap readDict(const XMLElement* dict) {
  ValueMap out;
  for (const XMLElement* k = dict->FirstChildElement(); k; k = k->NextSiblingElement()) {
    if (std::strcmp(k->Name(), "key") != 0) continue;
    const XMLElement* v = k->NextSiblingElement();
    if (!v) break;
    if (std::strcmp(v->Name(), "key") == 0) continue;  // a key without a value
    // A value of an unknown kind stores nothing, yet the step below still moves past it.
    if (auto value = readValue(v)) out[textOf(k)] = std::move(*value);
    k = v;
  }
  return out;
}

ValueVector readArray(const XMLElement* array) {
  ValueVector out;
  // Skipped elements leave no gap: string, date, integer gives two entries, the integer at index
  // 1.
  for (const XMLElement* e = array->FirstChildElement(); e; e = e->NextSiblingElement())
    if (auto value = readValue(e)) out.push_back(std::move(*value));
  return out;
}

std::optional<Value> readValue(const XMLElement* e) {
  const char* name = e->Name();
  if (std::strcmp(name, "dict") == 0) return Value(readDict(e));
  if (std::strcmp(name, "array") == 0) return Value(readArray(e));
  if (std::strcmp(name, "string") == 0) return Value(textOf(e));
  // Reading stops at the first character that is no digit: "12px" gives 12, and text without a
  // leading number gives 0.
  if (std::strcmp(name, "integer") == 0)
    return Value(static_cast<int64_t>(std::strtoll(textOf(e).c_str(), nullptr, 10)));
  if (std::strcmp(name, "real") == 0) return Value(std::strtod(textOf(e).c_str(), nullptr));
  if (std::strcmp(name, "true") == 0) return Value(true);
  if (std::strcmp(name, "false") == 0) return Value(false);
  return std::nullopt;
}

// The element that holds the list's root value: the first child of <plist>,
// or the document's root element when there is no <plist> wrapper.
const XMLElement* rootValue(const tinyxml2::XMLDocument& doc) {
  const XMLElement* root = doc.RootElement();
  if (root && std::strcmp(root->Name(), "plist") == 0) return root->FirstChildElement();
  return root;
}

bool parse(tinyxml2::XMLDocument& doc, const char* data, size_t size) {
  if (!data || size == 0) return false;
  return doc.Parse(data, size) == tinyxml2::XML_SUCCESS;
}

}  // namespace

ValueMap mapFromBuffer(const char* data, size_t size) {
  tinyxml2::XMLDocument doc;
  if (!parse(doc, data, size)) return {};
  const XMLElement* root = rootValue(doc);
  // The root is null when the plist element is empty.
  if (!root || std::strcmp(root->Name(), "dict") != 0) return {};
  return readDict(root);
}

ValueVector vectorFromBuffer(const char* data, size_t size) {
  tinyxml2::XMLDocument doc;
  if (!parse(doc, data, size)) return {};
  const XMLElement* root = rootValue(doc);
  if (!root || std::strcmp(root->Name(), "array") != 0) return {};
  return readArray(root);
}

ValueMap mapFromFile(const std::string& path) {
  const std::string text = FileUtils::getInstance()->getStringFromFile(path);
  return mapFromBuffer(text.data(), text.size());
}

ValueVector vectorFromFile(const std::string& path) {
  const std::string text = FileUtils::getInstance()->getStringFromFile(path);
  return vectorFromBuffer(text.data(), text.size());
}

}  // namespace kit::plist
