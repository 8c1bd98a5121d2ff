#pragma once
// The tuning table of a test: "GameParameter.csv" in the folder with the given
// rows ("key,value0,..." lines) after its header, loaded as the table; and an
// empty table to leave behind.
#include <filesystem>
#include <string>

#include "foundation/services/QMGameParameter.h"
#include "tests/support/KitTestFixture.h"

namespace qmtest {

inline void useTuningRows(const std::filesystem::path& dir, const std::string& rows) {
  writeFile(dir / "GameParameter.csv", "キー,value0,value1,value2,value3,value4,value5\n" + rows);
  QMGameParameter::createInstance("", (dir / "GameParameter.csv").string(), "");
}

inline void dropTuning(const std::filesystem::path& dir) {
  QMGameParameter::createInstance("", (dir / "none.csv").string(), "");
}

}  // namespace qmtest
