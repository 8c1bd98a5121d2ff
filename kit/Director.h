#pragma once
// The director: the running scene and its stack, the window and design sizes,
// the frame counter and one frame step that tests drive with virtual time.
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/Geometry.h"

namespace kit {

class ActionManager;
class EventDispatcher;
class GLView;
class Scene;
class Scheduler;

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL, FIXED_HEIGHT, FIXED_WIDTH };

class Director {
 public:
  static Director* getInstance();
  // False before the first getInstance(): destructors that run without a
  // director skip their clean-up.
  static bool exists();

  // --- scenes
  void runWithScene(Scene* scene);
  // The scene replaces the running one at the end of the next frame step.
  void replaceScene(Scene* scene);
  void pushScene(Scene* scene);
  void popScene();
  Scene* getRunningScene() const { return running_; }
  size_t getSceneStackSize() const { return stack_.size(); }
  bool isSceneChangePending() const { return next_ != nullptr; }

  // --- window
  void setFrameSize(const Size& size) { frameSize_ = size; applyPolicy(); }
  const Size& getFrameSize() const { return frameSize_; }
  void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
  ResolutionPolicy getResolutionPolicy() const { return policy_; }
  const Size& getWinSize() const { return winSize_; }
  Size getVisibleSize() const { return winSize_; }
  Vec2 getVisibleOrigin() const { return {}; }
  // Window points per design point along x and y under the resolution policy.
  float getViewScaleX() const;
  float getViewScaleY() const;
  // The screen's dots per inch (160 until the platform sets it).
  void setDpi(float dpi) { dpi_ = dpi; }
  float getDpi() const { return dpi_; }
  // The view (retained); none until the application makes one.
  void setOpenGLView(GLView* view);
  GLView* getOpenGLView() const { return view_; }
  bool hasView() const { return view_ != nullptr; }
  // The frame-statistics display (a switch; nothing is drawn).
  void setDisplayStats(bool on) { displayStats_ = on; }
  bool isDisplayStats() const { return displayStats_; }

  // --- main loop
  void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
  double getAnimationInterval() const { return animationInterval_; }
  // While the animation is stopped (the app is in the background) the main
  // loop runs no frames: advance() steps nothing. step() always runs one.
  void startAnimation() { animating_ = true; }
  void stopAnimation() { animating_ = false; }
  bool isAnimating() const { return animating_; }
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool isPaused() const { return paused_; }

  // One frame: the main-thread queue, actions, schedules and the running
  // scene's physics world (unless paused), a pending scene change, then the
  // autorelease pool.
  void step(float dt);
  // Steps whole frames of the animation interval until `seconds` have
  // passed, while the animation runs.
  void advance(double seconds);
  uint64_t getTotalFrames() const { return frames_; }
  float getDeltaTime() const { return deltaTime_; }
  // Virtual seconds stepped since the last reset.
  double getElapsedTime() const { return elapsed_; }

  Scheduler* getScheduler() const { return scheduler_.get(); }
  ActionManager* getActionManager() const { return actions_.get(); }
  // Touch listeners, and the entry for touches (see EventDispatcher.h).
  EventDispatcher* getEventDispatcher() const { return dispatcher_.get(); }

  // Ends every scene, drops schedules and actions, drains the pool and puts
  // the window and counters back to their start values. For tests and for a
  // restart of the application.
  void reset();

 private:
  Director();
  void setNextScene();
  void applyPolicy();

  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<ActionManager> actions_;
  std::unique_ptr<EventDispatcher> dispatcher_;
  Scene* running_ = nullptr;
  Scene* next_ = nullptr;
  std::vector<Scene*> stack_;  // retained
  Size frameSize_{540, 960};
  Size designSize_{540, 960};
  Size winSize_{540, 960};
  ResolutionPolicy policy_ = ResolutionPolicy::SHOW_ALL;
  GLView* view_ = nullptr;
  bool displayStats_ = false;
  float dpi_ = 160;
  double animationInterval_ = 1.0 / 60.0;
  bool animating_ = true;
  bool paused_ = false;
  uint64_t frames_ = 0;
  float deltaTime_ = 0;
  double elapsed_ = 0;
};

}  // namespace kit
