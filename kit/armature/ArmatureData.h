#pragma once
// Armature data as read from an armature file: the bones of each armature and
// the movements of its animation. See docs/kit-formats.md for the file format.
#include <map>
#include <string>
#include <vector>

namespace kit::armature {

// Where a display sits relative to its bone.
struct TransformData {
  float x = 0, y = 0;
  float scaleX = 1, scaleY = 1;
  float rotation = 0;
  bool operator==(const TransformData& o) const {
    return x == o.x && y == o.y && scaleX == o.scaleX && scaleY == o.scaleY && rotation == o.rotation;
  }
};

struct DisplayData {
  std::string name;  // sprite-frame or image name
  TransformData transform;
};

struct BoneData {
  std::string name;
  std::string parent;  // "" for a bone at the top
  std::vector<DisplayData> displays;
};

struct ArmatureData {
  std::string name;
  std::vector<BoneData> bones;  // parents before their children
};

// At `frame` of a movement, the bone shows display `display` (-1: none).
struct DisplayFrame {
  int frame = 0;
  int display = 0;
};

// At `frame` of a movement, the bone reports the event text.
struct FrameEventData {
  std::string bone;
  int frame = 0;
  std::string event;
};

struct MovementData {
  std::string name;
  int frameCount = 1;  // frames of one pass, played at 60 frames a second
  int durationTo = 0;  // blend frames when a play passes -1
  bool loop = false;   // whether it loops when a play passes -1
  std::vector<FrameEventData> frameEvents;
  std::map<std::string, std::vector<DisplayFrame>> displayFrames;  // by bone name
};

struct AnimationData {
  std::string name;
  std::vector<MovementData> movements;
  const MovementData* getMovement(const std::string& name) const {
    for (const auto& m : movements)
      if (m.name == name) return &m;
    return nullptr;
  }
};

}  // namespace kit::armature
