#pragma once
// The kit's simple audio engine: background music and sound effects. It plays
// nothing; it keeps the state a player would have and a record of every call
// that tests read.
#include <string>
#include <vector>

namespace kit {

class SimpleAudioEngine {
 public:
  struct Call {
    enum Kind {
      PreloadMusic,
      PlayMusic,
      StopMusic,
      ResumeMusic,
      MusicVolume,
      PreloadEffect,
      PlayEffect,
      EffectsVolume,
      UnloadEffect,
    };
    Kind kind;
    std::string file;  // "" for volume and stop calls
    bool loop = false;  // play calls
    bool releaseData = false;  // stop calls
    float value = 0;  // volume calls: the volume; effect plays: the gain
    float pitch = 1, pan = 0;  // effect plays
  };

  static SimpleAudioEngine* getInstance();

  void preloadBackgroundMusic(const std::string& file);
  void playBackgroundMusic(const std::string& file, bool loop = false);
  void stopBackgroundMusic(bool releaseData = false);
  // Plays the music kept by the last stop again; nothing without music.
  void resumeBackgroundMusic();
  bool isBackgroundMusicPlaying() const { return musicPlaying_; }
  // Volumes are clamped to 0..1.
  float getBackgroundMusicVolume() const { return musicVolume_; }
  void setBackgroundMusicVolume(float volume);
  float getEffectsVolume() const { return effectsVolume_; }
  void setEffectsVolume(float volume);
  void preloadEffect(const std::string& file);
  // A new effect id for every play.
  unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                      float pan = 0.0f, float gain = 1.0f);
  void unloadEffect(const std::string& file);

  // --- record
  const std::vector<Call>& calls() const { return calls_; }
  // The recorded calls of one kind.
  std::vector<Call> calls(Call::Kind kind) const;
  const std::string& currentMusic() const { return music_; }
  void clearCalls() { calls_.clear(); }
  // Back to the start state: nothing playing, full volumes, empty record.
  void reset();

 private:
  SimpleAudioEngine() = default;
  std::vector<Call> calls_;
  std::string music_;
  bool musicPlaying_ = false;
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
  unsigned nextEffectId_ = 1;
};

}  // namespace kit
