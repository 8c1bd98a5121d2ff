/*
 * Builds a tree of bones with switchable displays from the data manager's records and plays
 * frame-based movements on it. Armature::update hands the elapsed time to its ArmatureAnimation,
 * which turns it into frames at 60 per second, switches bone displays and calls the callbacks for
 * the frames passed. Callbacks may start or stop a movement in the middle of an update: play() and
 * stop() raise generation_, and the update quits when it finds the number changed.
 */
#include "kit/armature/Armature.h"

#include <algorithm>
#include <cmath>

#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/armature/ArmatureDataManager.h"

namespace kit::armature {

namespace {
constexpr double kFramesPerSecond = 60.0;
// Frame times of 1/60 s add up to whole frames only within float error.
constexpr double kFrameEpsilon = 1e-4;
}  // namespace

// --- Skin ------------------------------------------------------------------------------

Skin* Skin::create() {
  auto* s = new Skin();
  s->setAnchorPoint(Vec2(0.5f, 0.5f));
  s->autorelease();
  return s;
}

// The name is looked up as a sprite frame first, then loaded as an image. When neither exists the
// skin is still returned, without a texture.
Skin* Skin::create(const std::string& displayName) {
  Skin* s = nullptr;
  if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(displayName)) {
    s = createWithSpriteFrame(frame);
  } else {
    s = create();
    if (Texture2D* t = TextureCache::getInstance()->addImage(displayName)) s->setTexture(t);
  }
  s->displayName_ = displayName;
  return s;
}

Skin* Skin::createWithSpriteFrame(SpriteFrame* frame) {
  Skin* s = create();
  if (frame) s->initWithTexture(frame->getTexture(), frame->getRect());
  return s;
}

std::string Skin::getDescription() const {
  return "<Skin | display = " + displayName_ + ">";
}

void Skin::initWithTexture(Texture2D* texture, const Rect& rect) {
  // Resets position, scale and rotation, so a skin's own transform has to be set after this call,
  // as Armature::create does.
  setSkinData(TransformData());
  setTexture(texture);
  setTextureRect(rect);
}

void Skin::setSkinData(const TransformData& data) {
  skinData_ = data;
  setPosition(Vec2(data.x, data.y));
  setScale(data.scaleX, data.scaleY);
  setRotation(data.rotation);
}

// --- Bone ------------------------------------------------------------------------------

Bone* Bone::create(const std::string& name) {
  auto* b = new Bone();
  b->setName(name);
  b->autorelease();
  return b;
}

Bone::~Bone() {
  // Gives back the reference addDisplay() took on each display, shown or not.
  for (Node* d : displays_) d->release();
}

std::string Bone::getDescription() const { return "<Bone | name = " + getName() + ">"; }

// An index within the list replaces that display, and the new one is shown at once if its index is
// the current one. Any other index appends, which shows nothing until changeDisplayWithIndex() is
// called.
void Bone::addDisplay(Node* display, int index) {
  if (!display) return;
  // Retained before the old one is released, so putting the same display back in its own place
  // does not destroy it.
  display->retain();
  if (index >= 0 && size_t(index) < displays_.size()) {
    Node* old = displays_[index];
    if (index == displayIndex_ && old->getParent() == this) removeChild(old, true);
    old->release();
    displays_[index] = display;
    if (index == displayIndex_) addChild(display);
  } else {
    displays_.push_back(display);
  }
}

// Index -1 shows nothing; indexes outside the list are ignored. With force the current display is
// detached and attached again.
void Bone::changeDisplayWithIndex(int index, bool force) {
  if (index >= int(displays_.size()) || index < -1) return;
  if (index == displayIndex_ && !force) return;
  if (Node* shown = getDisplayRenderNode(); shown && shown->getParent() == this) removeChild(shown, false);
  displayIndex_ = index;
  // A display that already has a parent elsewhere is left there.
  if (Node* next = getDisplayRenderNode(); next && !next->getParent()) addChild(next);
}

Node* Bone::getDisplayRenderNode() const {
  if (displayIndex_ < 0 || size_t(displayIndex_) >= displays_.size()) return nullptr;
  return displays_[displayIndex_];
}

// --- Armature --------------------------------------------------------------------------

Armature* Armature::create(const std::string& name) {
  auto* a = new Armature();
  a->setName(name);
  a->animation_ = new ArmatureAnimation(a);
  auto* manager = ArmatureDataManager::getInstance();
  if (const ArmatureData* data = manager->getArmatureData(name)) {
    // The armature keeps its own copy of the data, apart from the manager's.
    a->data_ = std::make_shared<ArmatureData>(*data);
    for (const BoneData& bd : data->bones) {
      Bone* bone = Bone::create(bd.name);
      for (const DisplayData& dd : bd.displays) {
        Skin* skin = Skin::create(dd.name);
        skin->setSkinData(dd.transform);
        bone->addDisplay(skin, int(bone->getDisplayCount()));
      }
      // Forced, so the first display is attached even when the current index is already 0.
      if (bone->getDisplayCount() > 0) bone->changeDisplayWithIndex(0, true);
      a->addBone(bone, bd.parent);
    }
  }
  if (const AnimationData* anim = manager->getAnimationData(name))
    a->animation_->data_ = std::make_shared<AnimationData>(*anim);
  a->autorelease();
  return a;
}

Armature::~Armature() { animation_->release(); }

std::string Armature::getDescription() const { return "<Armature | name = " + getName() + ">"; }

Bone* Armature::getBone(const std::string& name) const {
  for (Bone* b : bones_)
    if (b->getName() == name) return b;
  return nullptr;
}

// The parent must have been added before: an unknown name leaves the bone without one. Every bone
// becomes a direct child node of the armature; the bone hierarchy lives only in parentBone_ and
// childBones_.
void Armature::addBone(Bone* bone, const std::string& parentName) {
  if (!bone || bone->armature_) return;
  bone->armature_ = this;
  if (Bone* parent = parentName.empty() ? nullptr : getBone(parentName)) {
    bone->parentBone_ = parent;
    parent->childBones_.push_back(bone);
  }
  bones_.push_back(bone);
  addChild(bone);
}

void Armature::removeBone(Bone* bone, bool recursive) {
  if (!bone || bone->armature_ != this) return;
  // A copy, because each recursive call erases the child from bone->childBones_ during the loop.
  const std::vector<Bone*> children = bone->childBones_;
  for (Bone* child : children) {
    if (recursive) {
      removeBone(child, true);
      continue;
    }
    // The child moves up one level: removing arm from root, arm, hand leaves hand under root.
    // Below a top bone it becomes a top bone itself.
    child->parentBone_ = bone->parentBone_;
    if (bone->parentBone_) bone->parentBone_->childBones_.push_back(child);
  }
  bone->childBones_.clear();
  if (Bone* parent = bone->parentBone_) {
    auto& siblings = parent->childBones_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), bone), siblings.end());
  }
  bone->parentBone_ = nullptr;
  bone->armature_ = nullptr;
  bones_.erase(std::remove(bones_.begin(), bones_.end(), bone), bones_.end());
  // Comes last, since dropping the child may release the final reference to the bone.
  removeChild(bone);
}

void Armature::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

void Armature::update(float dt) { animation_->update(dt); }

// --- ArmatureAnimation -----------------------------------------------------------------

void ArmatureAnimation::play(const std::string& movement, int durationTo, int loop) {
  // An unknown movement changes nothing; the current one plays on.
  const MovementData* m = data_ ? data_->getMovement(movement) : nullptr;
  if (!m) return;
  ++generation_;
  movement_ = m;
  movementName_ = movement;
  // A negative durationTo or loop takes the movement's own setting. Otherwise durationTo is the
  // lead-in in frames, and loop 0 plays once while a positive value repeats.
  blendLeft_ = durationTo < 0 ? m->durationTo : durationTo;
  loop_ = loop < 0 ? m->loop : loop > 0;
  position_ = 0;
  playing_ = true;
  paused_ = false;
  complete_ = false;
  // Sent once all state is set, so the callback may itself call play() or stop().
  movementEvent(MovementEventType::START);
}

void ArmatureAnimation::stop() {
  ++generation_;
  playing_ = false;
  paused_ = false;
}

void ArmatureAnimation::pause() {
  if (playing_) paused_ = true;
}

void ArmatureAnimation::resume() { paused_ = false; }

int ArmatureAnimation::getCurrentFrameIndex() const {
  if (!movement_) return 0;
  // The epsilon makes a position of 2.99995 count as frame 3, and the cap keeps the result on the
  // last frame.
  return std::min(movement_->frameCount - 1, int(std::floor(position_ + kFrameEpsilon)));
}

void ArmatureAnimation::movementEvent(MovementEventType type) {
  if (movementCallback_) {
    auto cb = movementCallback_;  // the callback may replace itself
    cb(armature_, type, movementName_);
  }
}

// Reports the events and display changes of the frames in [from, to).
void ArmatureAnimation::reachFrames(double from, double to) {
  const unsigned generation = generation_;
  const MovementData* m = movement_;
  // From 2.5 to 4 this reports frame 3 only; the next call, starting at 4, reports frame 4.
  // Successive ranges thus neither skip nor repeat a frame.
  for (int f = int(std::ceil(from - kFrameEpsilon)); f < to - kFrameEpsilon && f < m->frameCount; ++f) {
    for (const auto& [boneName, frames] : m->displayFrames) {
      Bone* bone = armature_->getBone(boneName);
      if (!bone || bone->isIgnoreMovementBoneData()) continue;
      for (const DisplayFrame& df : frames)
        if (df.frame == f) bone->changeDisplayWithIndex(df.display, false);
    }
    // Events follow the display changes of the same frame, so a callback sees the new displays.
    for (const FrameEventData& e : m->frameEvents) {
      if (e.frame != f || !frameCallback_) continue;
      Bone* bone = armature_->getBone(e.bone);
      if (!bone) continue;
      auto cb = frameCallback_;
      cb(bone, e.event, e.frame, f);
      // The callback started or stopped a movement, so the remaining frames of the old one are
      // dropped.
      if (generation != generation_) return;
    }
  }
}

// Zero, negative, infinite and NaN scales all become 1; pause() is the way to halt playback.
void ArmatureAnimation::setSpeedScale(float scale) { speedScale_ = scale > 0 && std::isfinite(scale) ? scale : 1.0f; }

void ArmatureAnimation::update(float dt) {
  if (!playing_ || paused_ || !movement_) return;
  // A callback may drop the last outside reference to the armature, whose destructor releases this
  // animation too.
  RefPtr<Armature> keep(armature_);
  const unsigned generation = generation_;
  double frames = double(dt) * kFramesPerSecond * double(speedScale_);
  // The lead-in uses up frames before the position moves: with 5 left and 6 elapsed, 1 frame goes
  // to the movement. No frame is reported until it ends.
  if (blendLeft_ > 0) {
    double used = std::min(blendLeft_, frames);
    blendLeft_ -= used;
    frames -= used;
    if (blendLeft_ > kFrameEpsilon) return;
    blendLeft_ = 0;
  }
  const double count = movement_->frameCount;
  double from = position_;
  double to = position_ + frames;
  // One long step may pass the end several times. With 10 frames, a loop at position 8 and 15
  // frames elapsed, it reports 8 and 9, then 0 to 9, then 0 to 2, and stops at 3, with
  // LOOP_COMPLETE sent twice.
  while (true) {
    reachFrames(from, std::min(to, count));
    if (generation != generation_) return;
    if (to < count - kFrameEpsilon) {
      position_ = to;
      return;
    }
    if (!loop_) {
      // Rests on the last frame. The state is final before COMPLETE is sent and nothing is touched
      // afterwards, so the callback can start the next movement.
      position_ = count - 1;
      playing_ = false;
      complete_ = true;
      movementEvent(MovementEventType::COMPLETE);
      return;
    }
    to -= count;
    from = 0;
    position_ = to;
    movementEvent(MovementEventType::LOOP_COMPLETE);
    if (generation != generation_) return;
  }
}

}  // namespace kit::armature
