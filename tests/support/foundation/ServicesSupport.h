#pragma once
// The game's services as a test should find them and leave them: an empty
// tuning table, every debug switch off, a new event bus (without the
// listeners an earlier test put on it, which point into that test) and sound
// manager, user settings without defaults, and tables read as loose files.
// What a test needs of them it sets itself.
#include <filesystem>

#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMUserConfig.h"
#include "tests/support/foundation/DebugSwitchSupport.h"
#include "tests/support/foundation/TuningSupport.h"

namespace qmtest {

// `dir` is a folder without the files the services would read (the test's
// temporary folder before it writes them).
inline void resetServices(const std::filesystem::path& dir) {
  dropTuning(dir);
  dropDebugSwitches(dir);
  QMGameEvent::createInstance();
  QMSoundManager::createInstance();
  QMUserConfig::createInstance((dir / "no-default-user-config.json").string(),
                               (dir / "no-user-config.json").string(), "", "");
  QMCSVData::setZipInfo("", "");
}

}  // namespace qmtest
