#pragma once
// What every benchmark that talks as the game needs first: the source folder
// (for the sample data and the test key material), the host's Java side, the
// test app configuration and the deployment key material read from it.
#include <cstdlib>
#include <filesystem>

#include "foundation/bridges/QMAppConfig.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "kit/JniHelper.h"
#include "platform/HostJavaSide.h"

namespace qmbench {

inline std::filesystem::path sourceDir() {
  if (const char* source = std::getenv("QM_SOURCE_DIR")) return source;
  return std::filesystem::path(__FILE__).parent_path().parent_path();
}

inline std::filesystem::path testKeysDir() { return sourceDir() / "tests" / "fixtures" / "keys"; }

inline void installTestHost() {
  kit::JniHelper::unregisterAllStaticMethods();
  qmhost::installJavaSide();
  QMAppConfig::loadFromFile((testKeysDir() / "TEST-ONLY-app-config.json").string());
  QMKeyMaterial::reloadDeployment();
}

}  // namespace qmbench
