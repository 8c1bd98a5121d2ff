/*
 * Turns the JSON text of armature files into ArmatureData and AnimationData, kept in maps by name.
 * The readers at the top put a default in place of a missing or wrongly typed member, so only
 * unreadable content, bad JSON or a root that is not an object fails a load. A load records the
 * names it adds, and removal follows that record back. The maps have no lock, so calls must not
 * overlap across threads.
 */
#include "kit/armature/ArmatureDataManager.h"

#include <picojson.h>

#include <exception>

#include "kit/AssetReader.h"
#include "kit/JsonText.h"
#include "kit/NumberCast.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"

namespace kit::armature {

namespace {

// The reference points into the parsed value, or to a shared null when the key is missing or v is
// not an object, so it must not outlive the document.
const picojson::value& member(const picojson::value& v, const char* key) {
  static const picojson::value null;
  if (!v.is<picojson::object>()) return null;
  const auto& o = v.get<picojson::object>();
  auto it = o.find(key);
  return it == o.end() ? null : it->second;
}

std::string text(const picojson::value& v, const char* key) {
  const auto& m = member(v, key);
  return m.is<std::string>() ? m.get<std::string>() : std::string();
}

double number(const picojson::value& v, const char* key, double def) {
  const auto& m = member(v, key);
  if (m.is<double>()) return m.get<double>();
  if (m.is<int64_t>()) return double(m.get<int64_t>());
  return def;
}

// A number works too: 1 is true, 0 or a missing member false, and so is the string "true".
bool flag(const picojson::value& v, const char* key) {
  const auto& m = member(v, key);
  return m.is<bool>() ? m.get<bool>() : number(v, key, 0) != 0;
}

const picojson::array& list(const picojson::value& v, const char* key) {
  static const picojson::array empty;
  const auto& m = member(v, key);
  return m.is<picojson::array>() ? m.get<picojson::array>() : empty;
}

TransformData readTransform(const picojson::value& v) {
  TransformData t;
  t.x = float(number(v, "x", 0));
  t.y = float(number(v, "y", 0));
  t.scaleX = float(number(v, "scale_x", 1));
  t.scaleY = float(number(v, "scale_y", 1));
  t.rotation = float(number(v, "rotation", 0));
  return t;
}

ArmatureData readArmature(const picojson::value& v) {
  ArmatureData a;
  a.name = text(v, "name");
  for (const auto& b : list(v, "bones")) {
    BoneData bone;
    bone.name = text(b, "name");
    bone.parent = text(b, "parent");
    for (const auto& d : list(b, "displays")) bone.displays.push_back({text(d, "name"), readTransform(d)});
    a.bones.push_back(std::move(bone));
  }
  return a;
}

AnimationData readAnimation(const picojson::value& v) {
  AnimationData a;
  a.name = text(v, "name");
  for (const auto& m : list(v, "movements")) {
    MovementData mv;
    mv.name = text(m, "name");
    // A pass has at least one frame: a frame_count of 0 or -5 becomes 1.
    mv.frameCount = std::max(1, saturatingInt(number(m, "frame_count", 1)));
    mv.durationTo = saturatingInt(number(m, "duration_to", 0));
    mv.loop = flag(m, "loop");
    for (const auto& e : list(m, "events"))
      mv.frameEvents.push_back({text(e, "bone"), saturatingInt(number(e, "frame", 0)), text(e, "event")});
    const auto& bones = member(m, "bones");
    if (bones.is<picojson::object>()) {
      for (const auto& [bone, frames] : bones.get<picojson::object>()) {
        if (!frames.is<picojson::array>()) continue;
        // A bone gets its entry with its first frame, so an empty array leaves none. Frames keep
        // the file's order, and one without a display value takes display 0, not -1.
        for (const auto& f : frames.get<picojson::array>())
          mv.displayFrames[bone].push_back(
              {saturatingInt(number(f, "frame", 0)), saturatingInt(number(f, "display", 0))});
      }
    }
    a.movements.push_back(std::move(mv));
  }
  return a;
}

void addAtlas(const ArchiveSettings& settings, const std::string& base) {
  std::string plistText, png;
  // Both halves are read before either cache changes; if one is missing the sheet is passed over
  // silently and the armature file still loads.
  if (!readAsset(settings, base + ".plist", plistText) || !readAsset(settings, base + ".png", png)) return;
  Texture2D* texture = TextureCache::getInstance()->addImageData(png, base + ".png");
  SpriteFrameCache::getInstance()->addSpriteFramesWithFileContent(plistText, texture);
}

}  // namespace

ArmatureDataManager* ArmatureDataManager::getInstance() {
  static ArmatureDataManager* manager = new ArmatureDataManager();
  return manager;
}

bool ArmatureDataManager::addArmatureFileInfo(const std::string& file) {
  if (files_.count(file)) return true;
  const LoaderSettings& loaders = LoaderSettings::shared();
  std::string content;
  if (!readAsset(loaders.armature, file, content)) return false;
  picojson::value root;
  if (!parseJsonText(content, root) || !root.is<picojson::object>()) return false;

  auto& names = namesByFile_[file];
  for (const auto& a : list(root, "armatures")) {
    ArmatureData data = readArmature(a);
    if (data.name.empty() || armatures_.count(data.name)) continue;
    // Recorded before the emplace below moves data, and its name, away.
    names.insert(data.name);
    armatures_.emplace(data.name, std::move(data));
  }
  for (const auto& a : list(root, "animations")) {
    AnimationData data = readAnimation(a);
    if (data.name.empty() || animations_.count(data.name)) continue;
    names.insert(data.name);
    animations_.emplace(data.name, std::move(data));
  }
  if (!loaders.armatureReader.qmIsSkipLoadingTextures) {
    const std::string folder = directoryOfPath(file);
    // Entries carry no extension: "hero" stands for hero.plist and hero.png in the armature file's
    // folder.
    for (const auto& atlas : list(root, "config_file_path"))
      if (atlas.is<std::string>()) addAtlas(loaders.armature, folder + atlas.get<std::string>());
  }
  // Reached only on success, so a failed file can be tried again. A file whose textures were
  // skipped also counts as loaded, and a later call does not fetch them.
  files_.insert(file);
  return true;
}

// Sprite frames and textures already cached stay there. Pointers the getters gave out for the
// erased names become invalid.
void ArmatureDataManager::removeArmatureFileInfo(const std::string& file) {
  auto it = namesByFile_.find(file);
  if (it != namesByFile_.end()) {
    for (const auto& name : it->second) {
      armatures_.erase(name);
      animations_.erase(name);
    }
    namesByFile_.erase(it);
  }
  files_.erase(file);
}

// The pointer leads into the map and survives the adding of other files.
const ArmatureData* ArmatureDataManager::getArmatureData(const std::string& name) const {
  auto it = armatures_.find(name);
  return it == armatures_.end() ? nullptr : &it->second;
}

const AnimationData* ArmatureDataManager::getAnimationData(const std::string& name) const {
  auto it = animations_.find(name);
  return it == animations_.end() ? nullptr : &it->second;
}

void ArmatureDataManager::clear() {
  armatures_.clear();
  animations_.clear();
  namesByFile_.clear();
  files_.clear();
}

}  // namespace kit::armature
