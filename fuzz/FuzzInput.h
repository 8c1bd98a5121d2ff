#pragma once
// What the fuzz targets share: a folder of their own for the input written
// as a file, and the kit's state put back after every input so that one
// input cannot change how the next one runs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/Director.h"
#include "kit/FileUtils.h"
#include "kit/Log.h"
#include "kit/SpriteFrameCache.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/CSLoader.h"
#include "kit/ui/LayoutAnimation.h"

namespace qmfuzz {

// The folder of this process under the system's temporary folder. It is made
// when an input is written and removed with all it holds after every input
// (libFuzzer may end the process without running exit handlers).
inline const std::filesystem::path& workDir() {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qmfuzz-" + std::to_string(getpid()));
  return dir;
}

inline std::string bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Writes the bytes to the file of that name in the work folder; its full path.
inline std::string writeInput(const std::string& name, const std::string& content) {
  std::filesystem::create_directories(workDir());
  kit::FileUtils::getInstance()->setWritablePath(workDir().string());
  const std::filesystem::path path = workDir() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return path.string();
}

// Removes the work folder and puts the kit's singletons back.
inline void resetAll() {
  kit::ui::LayoutAnimationManager::getInstance()->releaseAllActions();
  kit::ui::CSLoader::purgeTimelineCache();
  kit::armature::ArmatureDataManager::getInstance()->clear();
  kit::SpriteFrameCache::getInstance()->removeSpriteFrames();
  kit::Director::getInstance()->reset();
  kit::logsink::clear();
  std::error_code ec;
  std::filesystem::remove_all(workDir(), ec);
}

}  // namespace qmfuzz
