#pragma once
// Debug switches read from a base property list and an override property
// list. They are loaded only in development builds: in the production build
// the table stays empty and every switch reads as off.
#include <memory>
#include <string>
#include <unordered_map>

class QMDebugConfig {
 public:
  using Switches = std::unordered_map<std::string, std::string>;

  // Replaces any existing instance; loads the files unless this is the production build.
  static void createInstance(const std::string& baseFilePath, const std::string& overrideFilePath);
  // The instance, or null after the library's assertion line.
  static QMDebugConfig* getInstance();
  static bool isCreated();

  bool hasKey(const std::string& name) const { return switches_.count(name) > 0; }
  // True when the switch exists and is none of "", "0", "false", "False".
  bool getBool(const std::string& name) const;
  std::string getString(const std::string& name) const;
  // The value as a number, -1 when it is missing or not a number.
  int getInt(const std::string& name) const;
  // Reads both files again (development builds only).
  void reload();

  // The switches of the two files: every text value of the base dictionary,
  // replaced by the override's values for keys the base holds, unless the
  // override sets such a "無効" switch to a true value.
  static Switches readSwitches(const std::string& baseFilePath, const std::string& overrideFilePath);

 private:
  QMDebugConfig(const std::string& baseFilePath, const std::string& overrideFilePath);

  std::string baseFilePath_;
  std::string overrideFilePath_;
  Switches switches_;

  static std::unique_ptr<QMDebugConfig> instance_;
};
