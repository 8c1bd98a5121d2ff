/*
 * Holds one configuration for the whole process behind a mutex and hands out copies. The first
 * current() reads the file named by the environment, unless setCurrent() ran earlier and marked
 * the configuration as initialised. A file is parsed into a fresh object that is copied out only
 * on success, so a failed read changes nothing.
 */
#include "foundation/bridges/QMAppConfig.h"

#include <picojson.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "kit/JsonText.h"
#include "kit/Log.h"

namespace {

std::mutex& configMutex() {
  static std::mutex m;
  return m;
}

bool& initialised() {
  static bool done = false;
  return done;
}

QMAppConfig& stored() {
  static QMAppConfig config;
  return config;
}

// Integers are accepted as well as strings, so 12 and "12" both give "12"; other types, such as
// true or null, give the fallback.
std::string text(const picojson::object& o, const char* key, const std::string& fallback) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  if (it->second.is<std::string>()) return it->second.get<std::string>();
  if (it->second.is<int64_t>()) return std::to_string(it->second.get<int64_t>());
  return fallback;
}

bool parse(const std::string& path, QMAppConfig& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  picojson::value root;
  if (!kit::parseJsonText(ss.str(), root) || !root.is<picojson::object>()) return false;
  const auto& o = root.get<picojson::object>();
  QMAppConfig c;
  c.versionCode = text(o, "version_code", c.versionCode);
  c.versionName = text(o, "version_name", c.versionName);
  c.apiDomain = text(o, "api_domain", "");
  c.storeUrl = text(o, "store_url", "");
  c.appleAppId = text(o, "apple_app_id", "");
  std::string keyFile = text(o, "key_file", "");
  if (!keyFile.empty()) {
    std::filesystem::path p(keyFile);
    // Relative to the configuration file, not the working directory: "../keys.json" named in
    // "conf/app/config.json" becomes "conf/keys.json".
    if (p.is_relative()) p = std::filesystem::path(path).parent_path() / p;
    c.keyFile = p.lexically_normal().string();
  }
  auto purchase = o.find("purchase");
  if (purchase != o.end() && purchase->second.is<picojson::object>()) {
    const auto& po = purchase->second.get<picojson::object>();
    c.purchase.outcome = text(po, "outcome", c.purchase.outcome);
    c.purchase.receipt = text(po, "receipt", "");
    c.purchase.signature = text(po, "signature", "");
    c.purchase.delayMillis = std::atoi(text(po, "delay_ms", "0").c_str());
  }
  out = c;
  return true;
}

// Callers hold configMutex().
void initialiseLocked() {
  if (initialised()) return;
  // Set before the read, so an unreadable file is tried and logged once, and the defaults stay in
  // force.
  initialised() = true;
  const char* path = std::getenv("QM_APP_CONFIG");
  if (path && *path && !parse(path, stored())) kit::log("AppConfig: cannot read %s", path);
}

}  // namespace

QMAppConfig QMAppConfig::current() {
  std::lock_guard<std::mutex> lock(configMutex());
  initialiseLocked();
  return stored();
}

void QMAppConfig::setCurrent(const QMAppConfig& config) {
  std::lock_guard<std::mutex> lock(configMutex());
  initialised() = true;
  stored() = config;
}

bool QMAppConfig::loadFromFile(const std::string& path) {
  QMAppConfig c;
  // Parsed without the lock; setCurrent() takes it, and the mutex is not recursive.
  if (!parse(path, c)) return false;
  setCurrent(c);
  return true;
}

// This also counts as initialising, so the environment's file is not read afterwards.
void QMAppConfig::resetToDefaults() { setCurrent(QMAppConfig()); }

