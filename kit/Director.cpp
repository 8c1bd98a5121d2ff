/*
 * Keeps a stack of scenes and steps the frame they run in. Scene calls mostly edit the stack and
 * note the scene to show in next_; setNextScene() makes the switch, at the end of step() or at
 * once for the first runWithScene(). The stack and running_ each hold a reference, while next_
 * holds none and relies on that of the stack's top. The size setters recompute the win size
 * through applyPolicy(), and the view scales are worked out on demand.
 */
#include "kit/Director.h"

#include <algorithm>

#include "kit/ActionManager.h"
#include "kit/EventDispatcher.h"
#include "kit/GLView.h"
#include "kit/Ref.h"
#include "kit/Scene.h"
#include "kit/Scheduler.h"
#include "kit/physics/PhysicsWorld.h"

namespace kit {
namespace {
Director* g_director = nullptr;
}

Director* Director::getInstance() {
  // Never destroyed: nodes may still be released by static destructors.
  if (!g_director) g_director = new Director();
  return g_director;
}

bool Director::exists() { return g_director != nullptr; }

Director::Director()
    : scheduler_(new Scheduler()), actions_(new ActionManager()), dispatcher_(new EventDispatcher()) {}

void Director::runWithScene(Scene* scene) {
  if (!scene) return;
  if (running_) {
    replaceScene(scene);
    return;
  }
  pushScene(scene);
  setNextScene();
}

void Director::replaceScene(Scene* scene) {
  if (!scene) return;
  if (stack_.empty()) {
    pushScene(scene);
    return;
  }
  // Retained before the release below, so replacing the top scene with itself can't destroy it.
  scene->retain();
  stack_.back()->release();
  stack_.back() = scene;
  next_ = scene;
}

void Director::pushScene(Scene* scene) {
  if (!scene) return;
  scene->retain();
  stack_.push_back(scene);
  next_ = scene;
}

void Director::popScene() {
  if (stack_.empty()) return;
  Scene* top = stack_.back();
  stack_.pop_back();
  if (stack_.empty()) {
    // Popping the last scene ends the running one at once, whether it is
    // the popped one or one that a pending change already took off.
    if (running_) {
      running_->onExitTransitionDidStart();
      running_->onExit();
      running_->cleanup();
      running_->release();
      running_ = nullptr;
    }
    top->release();
    next_ = nullptr;
    return;
  }
  // If this scene is running, running_ still holds it until setNextScene() has taken it through
  // its exit.
  top->release();
  next_ = stack_.back();
}

void Director::setNextScene() {
  if (!next_) return;
  Scene* next = next_;
  // Cleared before the callbacks below, so a change they ask for stays pending for the next call.
  next_ = nullptr;
  if (running_) {
    running_->onExitTransitionDidStart();
    running_->onExit();
    // A scene still on the stack keeps its actions and schedules for when it
    // runs again; one that left the stack ends.
    if (std::find(stack_.begin(), stack_.end(), running_) == stack_.end()) running_->cleanup();
    running_->release();
  }
  running_ = next;
  running_->retain();
  running_->onEnter();
  running_->onEnterTransitionDidFinish();
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
  designSize_ = Size(width, height);
  policy_ = policy;
  applyPolicy();
}

// With a 540 x 960 design in a 1080 x 2400 frame, FIXED_HEIGHT gives 1080 * 960 / 2400 = 432 by
// 960, and FIXED_WIDTH gives 540 by 2400 * 540 / 1080 = 1200. The other policies keep the design
// size.
void Director::applyPolicy() {
  winSize_ = designSize_;
  if (frameSize_.width <= 0 || frameSize_.height <= 0) return;
  if (policy_ == ResolutionPolicy::FIXED_HEIGHT)
    winSize_.width = frameSize_.width * designSize_.height / frameSize_.height;
  else if (policy_ == ResolutionPolicy::FIXED_WIDTH)
    winSize_.height = frameSize_.height * designSize_.width / frameSize_.width;
}

float Director::getViewScaleX() const {
  if (designSize_.width <= 0 || designSize_.height <= 0) return 1;
  // A 1080 x 2400 frame over a 540 x 960 design gives 2 and 2.5: NO_BORDER takes 2.5, SHOW_ALL
  // takes 2.
  const float sx = frameSize_.width / designSize_.width, sy = frameSize_.height / designSize_.height;
  switch (policy_) {
    case ResolutionPolicy::EXACT_FIT: return sx;
    case ResolutionPolicy::NO_BORDER: return std::max(sx, sy);
    case ResolutionPolicy::SHOW_ALL: return std::min(sx, sy);
    case ResolutionPolicy::FIXED_HEIGHT: return sy;
    case ResolutionPolicy::FIXED_WIDTH: return sx;
  }
  return 1;
}

float Director::getViewScaleY() const {
  if (policy_ == ResolutionPolicy::EXACT_FIT && designSize_.height > 0)
    return frameSize_.height / designSize_.height;
  return getViewScaleX();
}

void Director::step(float dt) {
  deltaTime_ = dt;
  scheduler_->drainMainThreadQueue();
  if (!paused_) {
    actions_->update(dt);
    scheduler_->update(dt);
    if (running_ && running_->getPhysicsWorld()) running_->getPhysicsWorld()->update(dt);
  }
  // Runs while paused too, and after the updates, so a scene that asks for its own replacement
  // from a schedule stays in place until they are done.
  setNextScene();
  AutoreleasePool::instance().clear();
  elapsed_ += dt;
  ++frames_;
}

void Director::setOpenGLView(GLView* view) {
  if (view == view_) return;
  if (view) view->retain();
  if (view_) view_->release();
  view_ = view;
}

void Director::advance(double seconds) {
  if (!animating_) return;
  const double frame = animationInterval_ > 0 ? animationInterval_ : 1.0 / 60.0;
  // A little slack so that 1.0 s at 1/60 s is 60 frames, not 59 or 61.
  long n = static_cast<long>(seconds / frame + 1e-6);
  // A part frame left over is dropped, not carried on: 0.025 s at 1/60 s steps one frame.
  for (long i = 0; i < n; ++i) step(static_cast<float>(frame));
}

void Director::reset() {
  next_ = nullptr;
  if (running_) {
    running_->onExitTransitionDidStart();
    running_->onExit();
    running_->cleanup();
    running_->release();
    running_ = nullptr;
  }
  for (Scene* s : stack_) s->release();
  stack_.clear();
  // Emptied after the scenes have ended, so that whatever their exit callbacks added goes too.
  actions_->removeAllActions();
  dispatcher_->clearTouches();
  dispatcher_->removeAllEventListeners();
  scheduler_->unscheduleAll();
  scheduler_->discardMainThreadQueue();
  scheduler_->setTimeScale(1.0f);
  AutoreleasePool::instance().clear();
  frameSize_ = Size(540, 960);
  designSize_ = Size(540, 960);
  winSize_ = Size(540, 960);
  policy_ = ResolutionPolicy::SHOW_ALL;
  setOpenGLView(nullptr);
  displayStats_ = false;
  dpi_ = 160;
  animationInterval_ = 1.0 / 60.0;
  animating_ = true;
  paused_ = false;
  frames_ = 0;
  deltaTime_ = 0;
  elapsed_ = 0;
}

}  // namespace kit
