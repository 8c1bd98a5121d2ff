#pragma once
// The player's settings: one JSON object whose defaults come from the
// defaults file (in the data archive, or a plain file) and whose saved values
// in the user file override the defaults key by key. Only keys the defaults
// hold are ever read from the user file.
#include <picojson.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QMUserConfig {
 public:
  // Replaces any existing instance with a new one and loads its files.
  static void createInstance(const std::string& defaultFile, const std::string& userFilePath,
                             const std::string& archivePath, const std::string& archivePassword);
  // The instance, or null after the library's assertion line.
  static QMUserConfig* getInstance();

  int getInt(const std::string& key) const;
  int64_t getInt64(const std::string& key) const;
  std::string getString(const std::string& key) const;
  bool getBool(const std::string& key) const;
  std::vector<std::string> getArray(const std::string& key) const;
  std::unordered_map<std::string, std::string> getDictionary(const std::string& key) const;

  // In memory only until save.
  void setInt(const std::string& key, int value);
  void setInt64(const std::string& key, int64_t value);
  void setString(const std::string& key, const std::string& value);
  void setBool(const std::string& key, bool value);
  void setArray(const std::string& key, const std::vector<std::string>& value);
  void setDictionary(const std::string& key, const std::unordered_map<std::string, std::string>& value);

  // Writes every setting to the user file (through a temporary file renamed
  // over it); an unwritable path keeps the old file, and so does a save when
  // the defaults could not be loaded (the user file was not read then).
  void save();

 private:
  QMUserConfig(const std::string& defaultFile, const std::string& userFilePath,
               const std::string& archivePath, const std::string& archivePassword);
  const picojson::value& member(const std::string& key) const;

  std::string userFilePath_;
  picojson::object settings_;
  bool defaultsLoaded_ = false;

  static std::unique_ptr<QMUserConfig> instance_;
};
