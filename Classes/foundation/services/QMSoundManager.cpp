/*
 * Plays effects and music through the kit's audio engine, under the switches and volumes of the
 * user config. Effects are queued by playSE and played by the scheduled callback of a player node
 * that setScene puts into the scene, so they need a bound, running scene; music goes to the engine
 * directly. A fade is a second node in that scene that lowers the volume step by step, then leaves
 * a delay node to call the callback. Starting or stopping music cancels a fade still in progress.
 */
#include "foundation/services/QMSoundManager.h"

#include <algorithm>

#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMUserConfig.h"
#include "kit/Log.h"
#include "kit/SimpleAudioEngine.h"

std::unique_ptr<QMSoundManager> QMSoundManager::instance_;

namespace {

const char* const kPlayerName = "QMSoundManager_Scheduler";
const char* const kFadeName = "QMSoundManager_Scheduler_fadeout";
const char* const kDelayKey = "QMSoundManager::delay";

kit::SimpleAudioEngine* audio() { return kit::SimpleAudioEngine::getInstance(); }

bool settingOn(const char* key) {
  QMUserConfig* config = QMUserConfig::getInstance();
  return config && config->getBool(key);
}

// A stored 80 gives 0.8; without a user config the volume is 0.
float settingVolume(const char* key) {
  QMUserConfig* config = QMUserConfig::getInstance();
  return config ? static_cast<float>(config->getInt(key)) / 100.0f : 0.0f;
}

// Takes a node the manager retains off its parent, if it still has one.
void detach(kit::RefPtr<kit::Node>& node) {
  if (!node) return;
  if (node->getParent())
    node->removeFromParentAndCleanup(true);
  else
    node->cleanup();
  node.reset();
}

}  // namespace

void QMSoundManager::createInstance() {
  if (instance_) {
    // The old manager's nodes must not call into it once it is gone.
    detach(instance_->player_);
    detach(instance_->fade_);
    // Callbacks of fades still waiting here are dropped with their nodes.
    for (auto& delay : instance_->delays_) detach(delay);
  }
  instance_.reset(new QMSoundManager());
}

QMSoundManager* QMSoundManager::getInstance() {
  if (!instance_) kit::log("%s", "[QMAssert]\nyou must call createInstance() first.");
  return instance_.get();
}

// The player node serves as the witness for the scene: while it hangs there and runs, the scene is
// live. When it does not run, playerHasRun_ tells a scene not entered yet, which still counts,
// from one already left, which gives null.
kit::Node* QMSoundManager::boundScene() {
  if (!scene_ || !player_ || player_->getParent() != scene_) return nullptr;
  if (player_->isRunning()) {
    playerHasRun_ = true;
    return scene_;
  }
  // Bound while being set up and not entered yet, or gone from the graph.
  return playerHasRun_ ? nullptr : scene_;
}

void QMSoundManager::setScene(kit::Node* scene) {
  if (!scene) return;
  scene_ = scene;
  // Effects queued before the binding and not yet played are dropped.
  pending_.clear();
  // This takes out a player the scene already has, the next line one still hanging in another
  // scene; otherwise two could be scheduled at once.
  scene->removeChildByName(kPlayerName, true);
  if (player_ && player_->getParent()) player_->removeFromParentAndCleanup(true);

  kit::Node* player = kit::Node::create();
  player->setName(kPlayerName);
  player->schedule(
      [this, player](float) {
        // A player that has been replaced must not play the queue of the new one.
        if (player != player_.get()) return;
        playerHasRun_ = true;
        playPending();
      },
      kPlayerName);
  scene->addChild(player);
  player_ = player;
  // The scene may already be running when it is bound, and then the player runs as soon as it is
  // added.
  playerHasRun_ = player->isRunning();
}

void QMSoundManager::playPending() {
  if (pending_.empty()) return;
  // One volume serves the whole batch: the one read by the latest playSE.
  audio()->setEffectsVolume(effectVolume_);
  for (const auto& file : pending_) audio()->playEffect(file, false, 1.0f, 0.0f, 1.0f);
  pending_.clear();
}

void QMSoundManager::preLoadSE(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    // A known name is neither resolved nor preloaded again until unloadAll forgets it.
    if (effectFiles_.count(name)) continue;
    std::string file = getRealSoundFilename(name);
    effectFiles_[name] = file;
    audio()->preloadEffect(file);
  }
}

void QMSoundManager::preLoadBGM(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (musicFiles_.count(name)) continue;
    std::string file = getRealSoundFilename(name);
    musicFiles_[name] = file;
    audio()->preloadBackgroundMusic(file);
  }
}

void QMSoundManager::playSE(const std::string& name) {
  auto it = effectFiles_.find(name);
  std::string file = it != effectFiles_.end() ? it->second : getRealSoundFilename(name);
  // The switch and the volume are read when the effect is requested, so turning effects off later
  // does not remove what is already queued.
  if (!settingOn("se")) return;
  effectVolume_ = settingVolume("se_volume");
  pending_.insert(file);
}

void QMSoundManager::playBGM(const std::string& name, bool loop) {
  // Must come first: a fade left running would go on lowering the new track's volume and then stop
  // it.
  cancelFadeOut();
  auto it = musicFiles_.find(name);
  std::string file = it != musicFiles_.end() ? it->second : getRealSoundFilename(name);
  // Whatever was playing stops too, rather than going on under the old name.
  if (!settingOn("bgm") || QMPlatformUtils::isOtherAudioPlaying()) {
    audio()->stopBackgroundMusic(false);
    return;
  }
  // A fade leaves the engine's volume lowered, down to 0 when it finished, so the volume is set
  // again before playing.
  audio()->setBackgroundMusicVolume(settingVolume("bgm_volume"));
  audio()->playBackgroundMusic(file, loop);
}

void QMSoundManager::stopBGM() {
  cancelFadeOut();
  audio()->stopBackgroundMusic(false);
}

// The cancelled fade's callback is never called. A delay node left by a fade that has already
// finished is not touched, so that callback still comes.
void QMSoundManager::cancelFadeOut() { detach(fade_); }

void QMSoundManager::fadeOutBGM(float duration, std::function<void()> callback) {
  kit::Node* scene = boundScene();
  // Without a live scene nothing fades and the callback is not called.
  if (!scene) return;
  cancelFadeOut();
  kit::Node* fade = kit::Node::create();
  fade->setName(kFadeName);
  scene->addChild(fade);
  fade_ = fade;

  struct State {
    float volume;
    float elapsed = 0;
  };
  auto state = std::make_shared<State>(State{audio()->getBackgroundMusicVolume()});
  fade->schedule(
      [this, fade, state, duration, callback](float dt) {
        if (fade != fade_.get()) return;
        state->elapsed += dt;
        // The step is a share of full volume, not of the starting volume. With duration 2, dt 0.5
        // and a start at 0.5, each step takes 0.25 and silence comes after 1 second. A duration of
        // 0 or less silences at the first step.
        state->volume = duration > 0 ? state->volume - dt / duration : 0.0f;
        // Takes up rounding remainders, so that the exact comparison with 0 below is met.
        if (state->volume < 0.01f) state->volume = 0.0f;
        audio()->setBackgroundMusicVolume(state->volume);
        if (state->volume != 0.0f) return;
        detach(fade_);
        audio()->stopBackgroundMusic(false);
        // The scene may have been left during the fade; the music has stopped by then, but the
        // callback is dropped.
        kit::Node* host = boundScene();
        if (!host) return;
        kit::Node* delay = kit::Node::create();
        host->addChild(delay);
        // A list, because a new fade can start and finish while the delay of an earlier one still
        // waits.
        delays_.emplace_back(delay);
        // Waits for the rest of the duration, so the callback comes about duration seconds after
        // the start however early silence was reached: 2 - 1 = 1 second in the example above.
        delay->scheduleOnce(
            [this, delay, callback](float) {
              auto it = std::find_if(delays_.begin(), delays_.end(),
                                     [delay](const kit::RefPtr<kit::Node>& d) { return d.get() == delay; });
              if (it == delays_.end()) return;
              // Keeps the node referenced while its list entry is erased. The entry is gone before
              // the callback runs, so the callback may start another fade.
              kit::RefPtr<kit::Node> done = *it;
              delays_.erase(it);
              detach(done);
              if (callback) callback();
            },
            std::max(0.0f, duration - state->elapsed), kDelayKey);
      },
      kFadeName);
}

void QMSoundManager::unloadAll() {
  for (const auto& [name, file] : effectFiles_) audio()->unloadEffect(file);
  for (const auto& [name, file] : musicFiles_) audio()->unloadEffect(file);
  // Forgetting the names makes a later preload load the files again; clearing the queue keeps
  // effects requested earlier from playing after the unload.
  effectFiles_.clear();
  musicFiles_.clear();
  pending_.clear();
}
