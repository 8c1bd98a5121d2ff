#pragma once
// The armature data of every armature file read so far, by armature name.
// Files are read out of the armature loaders' archive when it is set, else
// as plain files; unless the armature reader skips textures, the sprite
// sheets a file lists are added to the sprite-frame cache from the same place.
#include <map>
#include <set>
#include <string>

#include "kit/armature/ArmatureData.h"

namespace kit::armature {

class ArmatureDataManager {
 public:
  static ArmatureDataManager* getInstance();

  // Reads the file once; false when it cannot be read or is not an armature
  // file. A name already known keeps its first data.
  bool addArmatureFileInfo(const std::string& file);
  bool isArmatureFileLoaded(const std::string& file) const { return files_.count(file) > 0; }
  // Forgets the armatures and animations the file brought.
  void removeArmatureFileInfo(const std::string& file);

  const ArmatureData* getArmatureData(const std::string& name) const;
  const AnimationData* getAnimationData(const std::string& name) const;
  size_t getArmatureCount() const { return armatures_.size(); }
  void clear();

 private:
  std::map<std::string, ArmatureData> armatures_;
  std::map<std::string, AnimationData> animations_;
  std::map<std::string, std::set<std::string>> namesByFile_;
  std::set<std::string> files_;
};

}  // namespace kit::armature
