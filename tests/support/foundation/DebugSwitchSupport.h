#pragma once
// Debug switches turned on the way a developer turns them on: the base list
// "DefaultDebugConfig.plist" names the switches (all off) and the developer's
// own "d.plist" in the writable folder sets some of them; both are loaded as
// the splash loads them. Only a development build reads the lists, so in a
// production build every switch stays off whatever the files say.
#include <filesystem>
#include <map>
#include <string>

#include "foundation/services/QMDebugConfig.h"
#include "kit/FileUtils.h"
#include "tests/support/KitTestFixture.h"

namespace qmtest {

using DebugSwitches = std::map<std::string, std::string>;

inline std::string debugSwitchList(const DebugSwitches& entries, bool base) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
  for (const auto& [key, value] : entries) text += "<key>" + key + "</key><string>" + (base ? "0" : value) + "</string>";
  return text + "</dict></plist>";
}

// The base list in `folder`, "d.plist" in the writable folder turning `on` on.
inline void useDebugSwitches(const std::filesystem::path& folder, const DebugSwitches& on) {
  writeFile(folder / "DefaultDebugConfig.plist", debugSwitchList(on, true));
  const std::string writable = kit::FileUtils::getInstance()->getWritablePath();
  const std::filesystem::path over = std::filesystem::path(writable) / "d.plist";
  writeFile(over, debugSwitchList(on, false));
  QMDebugConfig::createInstance((folder / "DefaultDebugConfig.plist").string(), over.string());
}

// Every switch off again (lists that do not exist).
inline void dropDebugSwitches(const std::filesystem::path& folder) {
  QMDebugConfig::createInstance((folder / "no-debug-base.plist").string(), (folder / "no-debug-override.plist").string());
}

}  // namespace qmtest
