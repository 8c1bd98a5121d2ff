#pragma once
// Sound effects switched on for tests that check what the sound manager was
// asked to play: user settings with "se" on, and a fresh sound manager.
#include <filesystem>

#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMUserConfig.h"
#include "tests/support/KitTestFixture.h"

namespace qmtest {

inline QMSoundManager* startSoundWithEffectsOn(const std::filesystem::path& dir) {
  writeFile(dir / "DefaultUserConfig.json", "{\"bgm\":true,\"bgm_volume\":100,\"se\":true,\"se_volume\":100}");
  QMUserConfig::createInstance((dir / "DefaultUserConfig.json").string(), (dir / "UserConfig.json").string(), "",
                               "");
  QMSoundManager::createInstance();
  return QMSoundManager::getInstance();
}

}  // namespace qmtest
