/*
 * Keeps one table of switches as texts and converts a value each time it is asked for. The
 * constructor and reload fill it through readSwitches, which merges the two dictionaries key by
 * key. The file paths are fixed at construction, so changing them takes another createInstance.
 */
#include "foundation/services/QMDebugConfig.h"

#include "foundation/QMUtils.h"
#include "foundation/services/QMEnv.h"
#include "kit/FileUtils.h"
#include "kit/Log.h"
#include "kit/PropertyList.h"

std::unique_ptr<QMDebugConfig> QMDebugConfig::instance_;

namespace {

// Only the listed spellings are off, so "FALSE", "no" and "0.0" count as on.
bool switchOn(const std::string& value) {
  return !(value.empty() || value == "0" || value == "false" || value == "False");
}

// The scalar entries of a property-list dictionary file, as texts.
QMDebugConfig::Switches readDictionary(const std::string& path) {
  QMDebugConfig::Switches out;
  auto* files = kit::FileUtils::getInstance();
  std::string full = files->fullPathForFilename(path);
  if (full.empty()) return out;
  for (const auto& [key, value] : kit::plist::mapFromFile(full)) {
    auto type = value.getType();
    // Containers and empty values have no single text, so a key holding one is absent from the
    // table.
    if (type == kit::Value::Type::MAP || type == kit::Value::Type::VECTOR ||
        type == kit::Value::Type::NONE)
      continue;
    out.emplace(key, value.asString());
  }
  return out;
}

}  // namespace

void QMDebugConfig::createInstance(const std::string& baseFilePath, const std::string& overrideFilePath) {
  // The old instance ends here, so pointers taken from getInstance earlier must not be used again.
  instance_.reset();
  instance_.reset(new QMDebugConfig(baseFilePath, overrideFilePath));
}

QMDebugConfig* QMDebugConfig::getInstance() {
  if (!instance_) kit::log("%s", "[QMAssert]\nyou must call createInstance() first.");
  return instance_.get();
}

bool QMDebugConfig::isCreated() { return instance_ != nullptr; }

QMDebugConfig::QMDebugConfig(const std::string& baseFilePath, const std::string& overrideFilePath)
    : baseFilePath_(baseFilePath), overrideFilePath_(overrideFilePath) {
  if (!QMEnv::getInstance()->isProduction()) reload();
}

QMDebugConfig::Switches QMDebugConfig::readSwitches(const std::string& baseFilePath,
                                                    const std::string& overrideFilePath) {
  Switches switches = readDictionary(baseFilePath);
  Switches collected;
  // Keys found only in the override are dropped: base {a: 1} with override {a: 5, b: 2} gives {a:
  // 5}.
  for (auto& [key, value] : readDictionary(overrideFilePath))
    if (switches.count(key)) collected.emplace(key, std::move(value));
  // Looked up among the kept keys, so it has an effect only when the base file lists it as well.
  auto off = collected.find("無効");
  if (off != collected.end() && switchOn(off->second)) return switches;
  for (auto& [key, value] : collected) switches[key] = std::move(value);
  return switches;
}

void QMDebugConfig::reload() {
  switches_.clear();
  if (QMEnv::getInstance()->isProduction()) return;
  switches_ = readSwitches(baseFilePath_, overrideFilePath_);
}

bool QMDebugConfig::getBool(const std::string& name) const {
  auto it = switches_.find(name);
  return it != switches_.end() && switchOn(it->second);
}

std::string QMDebugConfig::getString(const std::string& name) const {
  auto it = switches_.find(name);
  return it == switches_.end() ? "" : it->second;
}

int QMDebugConfig::getInt(const std::string& name) const {
  auto it = switches_.find(name);
  // A stored "-1" reads the same as a missing switch; hasKey tells them apart.
  return it == switches_.end() ? -1 : qm_stoir(it->second, -1);
}
