#pragma once
// The player of background music and sound effects. A sound name maps to the
// file name + ".aac". Effects requested during a frame are collected and
// played once each by a per-frame player on the bound scene; the settings
// "bgm", "se", "bgm_volume" and "se_volume" switch and set them.
//
// The bound scene is not owned. The manager keeps its own reference to the
// player node it adds to the scene, so it can tell, without touching the
// scene, when the scene has been freed or has left the scene graph; it then
// counts as no bound scene.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/Node.h"
#include "kit/Ref.h"

class QMSoundManager {
 public:
  static void createInstance();
  // The manager, or null after the library's assertion line.
  static QMSoundManager* getInstance();

  static std::string getRealSoundFilename(const std::string& name) { return name + ".aac"; }

  // Binds the manager to the scene (null is ignored); pending effects are dropped.
  void setScene(kit::Node* scene);
  void preLoadSE(const std::vector<std::string>& names);
  void preLoadBGM(const std::vector<std::string>& names);
  void playSE(const std::string& name);
  void playBGM(const std::string& name, bool loop);
  void stopBGM();
  // Fades the music out over the duration, stops it and calls back at about
  // the full duration. Nothing happens (no call back) without a bound scene.
  void fadeOutBGM(float duration, std::function<void()> callback);
  void cancelFadeOut();
  void unloadAll();

  // For tests: the effect files waiting for the next frame.
  const std::set<std::string>& pendingEffects() const { return pending_; }
  // The bound scene while it is alive and in the scene graph, else null.
  kit::Node* boundScene();

 private:
  QMSoundManager() = default;
  void playPending();

  kit::Node* scene_ = nullptr;
  std::unordered_map<std::string, std::string> effectFiles_;
  std::unordered_map<std::string, std::string> musicFiles_;
  std::set<std::string> pending_;
  float effectVolume_ = 1.0f;

  // The per-frame player on the bound scene, and the fade and delay nodes;
  // retained so that their parent pointer tells whether the scene still holds them.
  kit::RefPtr<kit::Node> player_;
  bool playerHasRun_ = false;
  kit::RefPtr<kit::Node> fade_;
  // Nodes carrying the delayed callbacks of finished fades, each until it fires.
  std::vector<kit::RefPtr<kit::Node>> delays_;

  static std::unique_ptr<QMSoundManager> instance_;
};
