#pragma once
// The app's configuration as its package would carry it: version code and
// name, the deployment key file and the behaviour of the host's store
// stand-in. Read from a JSON file; the file named by the environment variable
// QM_APP_CONFIG is read on first use, and tests load or set their own.
//
// {
//   "version_code": "12", "version_name": "1.2.0",
//   "key_file": "keys.json",            (relative to the configuration's folder)
//   "api_domain": "game.example.net",   (the game server's host name)
//   "store_url": "...", "apple_app_id": "123456789",
//   "purchase": { "outcome": "finish" | "cancel" | "error",
//                 "receipt": "...", "signature": "...", "delay_ms": 0 }
// }
#include <string>

struct QMAppConfig {
  struct Purchase {
    std::string outcome = "finish";
    // Purchase data handed back on success; "" makes one from the request.
    std::string receipt;
    std::string signature;
    int delayMillis = 0;
  };
  std::string versionCode = "1";
  std::string versionName = "1.0.0";
  // Full path of the deployment key file, "" when none is configured.
  std::string keyFile;
  // The game server's host name, the app's store page and the app's id in the
  // other platform's store; "" when not configured.
  std::string apiDomain;
  std::string storeUrl;
  std::string appleAppId;
  Purchase purchase;

  // A copy of the configuration in force (thread-safe).
  static QMAppConfig current();
  static void setCurrent(const QMAppConfig& config);
  // Reads a configuration file and puts it in force; false (and the
  // configuration unchanged) when the file is missing or not a JSON object.
  static bool loadFromFile(const std::string& path);
  // Back to the built-in defaults (no key file).
  static void resetToDefaults();
};
