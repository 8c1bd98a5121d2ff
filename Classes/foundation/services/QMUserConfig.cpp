/*
 * Keeps the settings in one JSON object in memory, filled by the constructor and written back by
 * save. The defaults are read first and decide which saved keys are taken over. The getters look a
 * key up through member and leave the conversion to the JSON helpers, while the setters replace
 * the value in memory. A caller has to create the instance before using it and call save for
 * changes to last.
 */
#include "foundation/services/QMUserConfig.h"

#include "foundation/QMUtils.h"
#include "foundation/utils/QMUtilsJson.h"
#include "kit/AssetReader.h"
#include "kit/AtomicFile.h"
#include "kit/FileUtils.h"
#include "kit/Log.h"

std::unique_ptr<QMUserConfig> QMUserConfig::instance_;


// The old instance is destroyed before the new one is built, so pointers from an earlier
// getInstance call end here, along with changes that were not saved.
void QMUserConfig::createInstance(const std::string& defaultFile, const std::string& userFilePath,
                                  const std::string& archivePath, const std::string& archivePassword) {
  instance_.reset();
  instance_.reset(new QMUserConfig(defaultFile, userFilePath, archivePath, archivePassword));
}

QMUserConfig* QMUserConfig::getInstance() {
  if (!instance_) kit::log("%s", "[QMAssert]\nyou must call createInstance() first.");
  return instance_.get();
}

// Stops at the first step that fails. Without parsed defaults, defaultsLoaded_ stays false and
// save refuses to write; without a readable user file the defaults simply stand.
QMUserConfig::QMUserConfig(const std::string& defaultFile, const std::string& userFilePath,
                           const std::string& archivePath, const std::string& archivePassword)
    : userFilePath_(userFilePath) {
  auto* files = kit::FileUtils::getInstance();
  std::string defaults;
  if (!kit::readArchiveOrFile(archivePath, archivePassword, defaultFile, defaults)) return;
  if (!qm_parseStoredJSONObject(defaults, settings_)) return;
  defaultsLoaded_ = true;

  std::string saved;
  picojson::object user;
  if (!files->isFileExist(userFilePath) || !files->readFile(userFilePath, saved) ||
      !qm_parseStoredJSONObject(saved, user))
    return;
  for (auto& [key, value] : user) {
    if (key.empty()) continue;
    // With defaults {"a":1,"b":2} and saved {"b":5,"c":9}, the settings become {"a":1,"b":5}: "c"
    // is dropped.
    auto it = settings_.find(key);
    if (it != settings_.end()) it->second = std::move(value);
  }
}

// Looks up with find, since operator[] would insert a null member that the next save would write
// out.
const picojson::value& QMUserConfig::member(const std::string& key) const {
  static const picojson::value null;
  auto it = settings_.find(key);
  return it == settings_.end() ? null : it->second;
}

int QMUserConfig::getInt(const std::string& key) const { return qm_getIntFromJSONValue(member(key)); }

int64_t QMUserConfig::getInt64(const std::string& key) const {
  return qm_getInt64FromJSONValue(member(key));
}

std::string QMUserConfig::getString(const std::string& key) const {
  return qm_getStringFromJSONValue(member(key));
}

bool QMUserConfig::getBool(const std::string& key) const { return qm_getBoolFromJSONValue(member(key)); }

std::vector<std::string> QMUserConfig::getArray(const std::string& key) const {
  return qm_getStringArrayFromJSONValue(member(key));
}

std::unordered_map<std::string, std::string> QMUserConfig::getDictionary(const std::string& key) const {
  return qm_getStringUnorderedMapFromJSONValue(member(key));
}

void QMUserConfig::setInt(const std::string& key, int value) {
  settings_[key] = picojson::value(static_cast<int64_t>(value));
}

void QMUserConfig::setInt64(const std::string& key, int64_t value) {
  // Kept as decimal text: a reader holding JSON numbers as doubles would round values beyond 2^53,
  // such as 9007199254740993.
  settings_[key] = picojson::value(std::to_string(value));
}

void QMUserConfig::setString(const std::string& key, const std::string& value) {
  settings_[key] = picojson::value(value);
}

void QMUserConfig::setBool(const std::string& key, bool value) { settings_[key] = picojson::value(value); }

void QMUserConfig::setArray(const std::string& key, const std::vector<std::string>& value) {
  settings_[key] = qm_makeJSONStringArray(value);
}

void QMUserConfig::setDictionary(const std::string& key,
                                 const std::unordered_map<std::string, std::string>& value) {
  settings_[key] = qm_makeJSONStringObject(value);
}

void QMUserConfig::save() {
  if (!defaultsLoaded_) {
    // Without defaults the player's file was never read: writing now would
    // replace the saved settings with whatever little is in memory.
    kit::log("%s", "QMUserConfig::save: no defaults were loaded; the settings file is kept");
    return;
  }
  // Defaults are written along with the changes, so a default altered later no longer shows for a
  // player who has saved.
  kit::writeFileAtomically(userFilePath_, picojson::value(settings_).serialize());
}
