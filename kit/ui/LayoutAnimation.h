#pragma once
// Playing the named timeline animations of layouts. A player moves the
// widgets of a layout's root along the key frames of one animation: between
// two key frames that both set a property, the property is tweened with the
// ease of the earlier frame; visibility switches at its key frames.
//
// `LayoutAnimation` is an animation of a JSON layout, kept by the
// layout-animation manager under (layout file, animation name) and played on
// the frame scheduler. `ActionTimeline` is the animation of a binary layout:
// an action run on the layout's root node that plays one of its named
// animations at a time.
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/Action.h"
#include "kit/Ref.h"
#include "kit/ui/LayoutFile.h"

namespace kit::ui {

class LayoutAnimationPlayer {
 public:
  // Finds the timelines' widgets under the root. With `offsetMoves`, every
  // position frame is moved by its widget's parent's anchor point in points.
  // `byTag`, when given, is widgetsByActionTag(root), shared by the players
  // of one root.
  void bind(Node* root, const LayoutAnimationData* data, bool offsetMoves,
            const std::unordered_map<int, Node*>* byTag = nullptr);
  // Puts every widget in its state at the frame (fractional frames tween).
  void apply(double frame) const;
  // Moves `frame` on by dt seconds and applies it; true when a play that
  // does not loop has reached (and applied) the last frame.
  bool advance(double& frame, float dt, bool loop) const;
  const LayoutAnimationData* data() const { return data_; }

 private:
  struct Target {
    const LayoutTimeline* timeline;
    RefPtr<Node> node;
    Vec2 offset;
  };
  const LayoutAnimationData* data_ = nullptr;
  std::vector<Target> targets_;
};

class LayoutAnimation : public Ref {
 public:
  static LayoutAnimation* create(Node* root, const LayoutAnimationData& data,
                                 const std::unordered_map<int, Node*>* byTag = nullptr);
  ~LayoutAnimation() override;

  const std::string& getName() const { return data_.name; }
  // Starts from the first frame; the callback (may be empty) runs when a
  // play that does not loop reaches the last frame.
  void play();
  void play(std::function<void()> onEnd);
  // Stops where it is; no end callback.
  void stop();
  void pause();
  void resume();
  bool isPlaying() const { return playing_; }
  void setLoop(bool loop) { data_.loop = loop; }
  bool getLoop() const { return data_.loop; }
  // Advances by dt seconds; the frame scheduler calls it while playing.
  void update(float dt);

 private:
  LayoutAnimation(Node* root, const LayoutAnimationData& data, const std::unordered_map<int, Node*>* byTag);
  void schedule();
  void unschedule();
  RefPtr<Node> root_;
  LayoutAnimationData data_;
  LayoutAnimationPlayer player_;
  double frame_ = 0;
  bool playing_ = false, paused_ = false;
  std::function<void()> onEnd_;
};

// The animations of the JSON layouts read so far, by layout file (the part of
// its name after the last "/") and animation name.
class LayoutAnimationManager {
 public:
  static LayoutAnimationManager* getInstance();
  // Replaces the file's animations by these, bound to the layout's root.
  void addAnimations(const std::string& file, Node* root, const std::vector<LayoutAnimationData>& animations);
  // The animation, or null.
  LayoutAnimation* getActionByName(const std::string& file, const std::string& name) const;
  // Stops and forgets the file's animations.
  void releaseActions(const std::string& file);
  void releaseAllActions();
  size_t getFileCount() const { return files_.size(); }

 private:
  std::map<std::string, std::vector<RefPtr<LayoutAnimation>>> files_;
};

class ActionTimeline : public Action {
 public:
  static ActionTimeline* create(const std::vector<LayoutAnimationData>& animations);
  ActionTimeline* clone() const override;
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return false; }

  bool IsAnimationInfoExists(const std::string& name) const;
  size_t getAnimationCount() const { return animations_.size(); }
  // Plays the named animation from its first frame; nothing for a name it
  // lacks or before it runs on a node.
  void play(const std::string& name, bool loop);
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool isPlaying() const { return playing_ && !paused_; }
  const std::string& getCurrentAnimationName() const { return current_; }
  // Runs when a play that does not loop reaches its last frame.
  void setLastFrameCallFunc(std::function<void()> fn) { onLastFrame_ = std::move(fn); }

 private:
  explicit ActionTimeline(std::vector<LayoutAnimationData> animations) : animations_(std::move(animations)) {}
  std::vector<LayoutAnimationData> animations_;
  LayoutAnimationPlayer player_;
  std::string current_;
  double frame_ = 0;
  bool loop_ = false, playing_ = false, paused_ = false;
  std::function<void()> onLastFrame_;
};

}  // namespace kit::ui
