/*
 * Appends a Call to calls_ for each command and moves the small player state (music_,
 * musicPlaying_, the two volumes, the next effect id) along with it. File names are not checked,
 * so an unknown one is recorded like any other. The single instance is shared by the whole
 * process, so state and record carry over from one user to the next until reset() is called.
 */
#include "kit/SimpleAudioEngine.h"

#include <algorithm>
#include <iterator>

namespace kit {
namespace {
// NaN comes out as 0, because max(0, NaN) keeps its first argument.
float clampVolume(float v) { return std::min(1.0f, std::max(0.0f, v)); }
}  // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
  static SimpleAudioEngine engine;
  return &engine;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& file) {
  calls_.push_back({Call::PreloadMusic, file});
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
  Call c{Call::PlayMusic, file};
  c.loop = loop;
  calls_.push_back(c);
  music_ = file;
  musicPlaying_ = true;
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData) {
  Call c{Call::StopMusic, ""};
  c.releaseData = releaseData;
  calls_.push_back(c);
  musicPlaying_ = false;
  // Without releaseData the name stays, which lets resumeBackgroundMusic() set the playing state
  // again; once cleared, a resume is still recorded but leaves musicPlaying_ false.
  if (releaseData) music_.clear();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
  calls_.push_back(Call{Call::ResumeMusic, music_});
  if (!music_.empty()) musicPlaying_ = true;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
  musicVolume_ = clampVolume(volume);
  Call c{Call::MusicVolume, ""};
  // The record gets the clamped volume, not the argument: 1.7 is stored and recorded as 1.0.
  c.value = musicVolume_;
  calls_.push_back(c);
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
  effectsVolume_ = clampVolume(volume);
  Call c{Call::EffectsVolume, ""};
  c.value = effectsVolume_;
  calls_.push_back(c);
}

void SimpleAudioEngine::preloadEffect(const std::string& file) {
  calls_.push_back({Call::PreloadEffect, file});
}

unsigned SimpleAudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                       float gain) {
  Call c{Call::PlayEffect, file};
  c.loop = loop;
  c.pitch = pitch;
  c.pan = pan;
  c.value = gain;
  calls_.push_back(c);
  // Ids belong to plays, not files: the same file played twice after reset() returns 1, then 2.
  return nextEffectId_++;
}

void SimpleAudioEngine::unloadEffect(const std::string& file) {
  calls_.push_back({Call::UnloadEffect, file});
}

std::vector<SimpleAudioEngine::Call> SimpleAudioEngine::calls(Call::Kind kind) const {
  std::vector<Call> out;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
               [kind](const Call& c) { return c.kind == kind; });
  return out;
}

void SimpleAudioEngine::reset() {
  calls_.clear();
  music_.clear();
  musicPlaying_ = false;
  musicVolume_ = 1.0f;
  effectsVolume_ = 1.0f;
  nextEffectId_ = 1;
}

}  // namespace kit
