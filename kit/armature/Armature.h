#pragma once
// Skeletal armatures: an armature node holds its bones (children of the
// armature), each bone shows one of its displays, and the armature's
// animation plays the movements of its animation data frame by frame at 60
// frames a second, changing bone displays and reporting movement and frame
// events.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/Node.h"
#include "kit/Sprite.h"
#include "kit/armature/ArmatureData.h"

namespace kit {
class SpriteFrame;
}

namespace kit::armature {

class Armature;
class Bone;

// A display picture of a bone. Its skin data places it relative to the bone;
// re-initialising it with a texture starts it afresh (position, scale,
// rotation and skin data back to their defaults).
class Skin : public Sprite {
 public:
  static Skin* create();
  // From the sprite frame of that name, else the image file; an empty skin
  // keeping the name when neither exists.
  static Skin* create(const std::string& displayName);
  static Skin* createWithSpriteFrame(SpriteFrame* frame);
  std::string getDescription() const override;

  void initWithTexture(Texture2D* texture, const Rect& rect);
  void setSkinData(const TransformData& data);
  const TransformData& getSkinData() const { return skinData_; }
  const std::string& getDisplayName() const { return displayName_; }

 protected:
  Skin() = default;

 private:
  TransformData skinData_;
  std::string displayName_;
};

class Bone : public Node {
 public:
  static Bone* create(const std::string& name);
  ~Bone() override;
  std::string getDescription() const override;

  // Puts the display at the index (replacing one there; an index past the
  // end appends). The display is retained.
  void addDisplay(Node* display, int index);
  // Shows the display of the index; -1 shows none. An index out of range is
  // ignored. Without `force`, asking for the current index does nothing.
  void changeDisplayWithIndex(int index, bool force);
  int getDisplayIndex() const { return displayIndex_; }
  size_t getDisplayCount() const { return displays_.size(); }
  // The display shown, or null.
  Node* getDisplayRenderNode() const;

  // A bone that ignores movement data keeps its display whatever plays.
  void setIgnoreMovementBoneData(bool ignore) { ignoreMovementData_ = ignore; }
  bool isIgnoreMovementBoneData() const { return ignoreMovementData_; }

  Bone* getParentBone() const { return parentBone_; }
  const std::vector<Bone*>& getChildBones() const { return childBones_; }
  Armature* getArmature() const { return armature_; }

 protected:
  Bone() = default;

 private:
  friend class Armature;
  std::vector<Node*> displays_;  // retained
  int displayIndex_ = -1;
  bool ignoreMovementData_ = false;
  Bone* parentBone_ = nullptr;
  std::vector<Bone*> childBones_;
  Armature* armature_ = nullptr;
};

enum class MovementEventType { START, COMPLETE, LOOP_COMPLETE };

class ArmatureAnimation : public Ref {
 public:
  using MovementEventCallback = std::function<void(Armature*, MovementEventType, const std::string&)>;
  // (bone, event text, frame index of the event, current frame index)
  using FrameEventCallback = std::function<void(Bone*, const std::string&, int, int)>;

  // The animation data, or null when the armature has none.
  const AnimationData* getAnimationData() const { return data_.get(); }

  // Plays the movement after `durationTo` blend frames, looping when `loop`
  // is above 0; -1 takes the movement's own value. A movement the data lacks
  // is ignored.
  void play(const std::string& movement, int durationTo = -1, int loop = -1);
  void stop();
  void pause();
  void resume();
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isComplete() const { return complete_; }
  const std::string& getCurrentMovementID() const { return movementName_; }
  int getCurrentFrameIndex() const;

  // The rate at which movements play: 1 is the data's own 60 frames a
  // second, 2 twice as fast; a rate that is not above 0 (or not a number)
  // is taken as 1.
  void setSpeedScale(float scale);
  float getSpeedScale() const { return speedScale_; }

  void setMovementEventCallFunc(MovementEventCallback cb) { movementCallback_ = std::move(cb); }
  void setFrameEventCallFunc(FrameEventCallback cb) { frameCallback_ = std::move(cb); }
  const MovementEventCallback& getMovementEventCallFunc() const { return movementCallback_; }

  void update(float dt);

 private:
  friend class Armature;
  explicit ArmatureAnimation(Armature* armature) : armature_(armature) {}
  void reachFrames(double from, double to);
  void movementEvent(MovementEventType type);

  Armature* armature_;  // the owner
  std::shared_ptr<const AnimationData> data_;
  const MovementData* movement_ = nullptr;
  std::string movementName_;
  bool playing_ = false, paused_ = false, complete_ = false, loop_ = false;
  double blendLeft_ = 0;
  double position_ = 0;  // frames since the movement started
  float speedScale_ = 1.0f;
  unsigned generation_ = 0;
  MovementEventCallback movementCallback_;
  FrameEventCallback frameCallback_;
};

class Armature : public Node {
 public:
  // The armature of that name from the armature data manager; one without
  // bones or animation data when the manager has none of that name.
  static Armature* create(const std::string& name);
  ~Armature() override;
  std::string getDescription() const override;

  ArmatureAnimation* getAnimation() const { return animation_; }
  const ArmatureData* getArmatureData() const { return data_.get(); }

  // The first bone of that name, or null.
  Bone* getBone(const std::string& name) const;
  const std::vector<Bone*>& getBones() const { return bones_; }
  // Adds the bone under the named parent bone ("" or a missing parent: at
  // the top); the bone becomes a child node of the armature.
  void addBone(Bone* bone, const std::string& parentName);
  // Takes the bone out of the armature. With recursive its child bones go
  // too; otherwise they move up to the removed bone's parent bone (or the
  // top). A bone of another armature is left alone.
  void removeBone(Bone* bone, bool recursive);

  void onEnter() override;
  void update(float dt) override;

 protected:
  Armature() = default;

 private:
  ArmatureAnimation* animation_ = nullptr;  // owned
  std::shared_ptr<const ArmatureData> data_;
  std::vector<Bone*> bones_;  // children of the armature
};

}  // namespace kit::armature
