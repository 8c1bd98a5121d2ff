/*
 * Turns a property list into one process-wide table of texts and hands out copies with the
 * placeholders filled. Both loaders that read a file build a dictionary and end in
 * loadDataFromDictionary, which empties the table before refilling it from the "Japanese" member.
 * getString reads that table, so one load must have succeeded before it can return a text.
 */
#include "foundation/services/QMStrings.h"

#include "foundation/QMUtils.h"
#include "kit/AssetReader.h"
#include "kit/DataObjects.h"
#include "kit/FileUtils.h"
#include "kit/PropertyList.h"

bool QMStrings::loaded_ = false;

std::unordered_map<std::string, std::string>& QMStrings::texts() {
  static std::unordered_map<std::string, std::string> table;
  return table;
}

// A path that cannot be resolved goes on with an empty map, so the old texts are cleared and the
// result is false. The archive loader returns before that point instead.
bool QMStrings::loadDataFromFile(const std::string& plistPath) {
  std::string full = kit::FileUtils::getInstance()->fullPathForFilename(plistPath);
  kit::ValueMap map = full.empty() ? kit::ValueMap() : kit::plist::mapFromFile(full);
  kit::RefPtr<kit::Dictionary> root(qm_createDictionaryFromValueMap(map));
  return loadDataFromDictionary(root.get());
}

bool QMStrings::loadDataFromZip(const std::string& archivePath, const std::string& plistName,
                                const std::string& password) {
  std::string content;
  if (!kit::readArchiveEntry(archivePath, password, plistName, content)) return false;
  kit::RefPtr<kit::Dictionary> root(qm_createDictionaryFromContent(content));
  // An entry that is no property list counts as unreadable too.
  if (!root) return false;
  return loadDataFromDictionary(root.get());
}

bool QMStrings::loadDataFromDictionary(kit::Dictionary* root) {
  auto& table = texts();
  table.clear();
  if (root) {
    for (const auto& key : root->allKeys()) {
      if (key != "Japanese") continue;
      auto* japanese = dynamic_cast<kit::Dictionary*>(root->objectForKey(key));
      if (!japanese) continue;
      for (const auto& id : japanese->allKeys()) {
        if (auto* text = dynamic_cast<kit::String*>(japanese->objectForKey(id)))
          table.emplace(id, text->getString());
      }
    }
  }
  if (table.empty()) return false;
  loaded_ = true;
  return true;
}

std::string QMStrings::getString(const std::string& id) {
  static const Replacements none;
  return getString(id, none);
}

std::string QMStrings::getString(const std::string& id, const Replacements& replacements) {
  if (!loaded_) return "";
  auto it = texts().find(id);
  if (it == texts().end()) return "";
  std::string text = it->second;
  // Each replacement works on the result of the one before: with "__1__" to "__2__" and "__2__" to
  // "x", the text "__1__" ends as "x".
  for (const auto& [placeholder, value] : replacements) text = qm_strReplace(text, placeholder, value);
  return qm_strReplace(text, "\\n", "\n");
}

std::string QMStrings::getString(const std::string& id,
                                 const std::pair<std::string, std::string>& replacement) {
  return getString(id, Replacements{replacement});
}
