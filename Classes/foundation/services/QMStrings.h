#pragma once
// The text table: text id ("s013") to text, read from the dictionary
// "Japanese" of a property list. Texts carry placeholders ("__n__") that
// getString's replacements fill; "\n" written as backslash and n becomes a
// line break.
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace kit {
class Dictionary;
}

class QMStrings {
 public:
  using Replacements = std::map<std::string, std::string>;

  static bool loadDataFromFile(const std::string& plistPath);
  // When the entry cannot be read, or holds no property-list dictionary (malformed or
  // truncated XML, an empty root), the texts loaded before stay.
  static bool loadDataFromZip(const std::string& archivePath, const std::string& plistName,
                              const std::string& password);
  // Replaces every text; true when at least one text is loaded.
  static bool loadDataFromDictionary(kit::Dictionary* root);

  // "" when nothing was ever loaded or the id is unknown.
  static std::string getString(const std::string& id);
  // Replacements in ascending key order, then the line breaks.
  static std::string getString(const std::string& id, const Replacements& replacements);
  static std::string getString(const std::string& id, const std::pair<std::string, std::string>& replacement);

 private:
  static std::unordered_map<std::string, std::string>& texts();
  static bool loaded_;
};
