#pragma once
// The dig's sounds: every effect and music track a dig needs is preloaded
// when the play scene is set up, and one listener per dig event on the event
// bus plays its effect or changes the music. The senders of those events
// never play the sounds themselves.
#include <functional>
#include <string>
#include <vector>

#include "kit/Node.h"

class ZDPlaySoundTable {
 public:
  // The tag of every listener of the table, the play scene's own tag.
  static const char* const TAG;

  // The 86 effects preloaded, in preload order.
  static std::vector<std::string> effectNames();
  // The field music, "BGM_201" to "BGM_203", and the battle music when there is one.
  static std::vector<std::string> musicNames(const std::string& fieldBgm, const std::string& battleBgm);
  // The cursor sound of a route of n cells, n kept to 1..25: "SE_1601" .. "SE_1625".
  static std::string cursorSound(int n);

  // Binds the sound manager to the scene, preloads, holds the previous
  // scene's music and registers the listeners. isBattleRunning is asked
  // when music is switched back on, to pick the battle or the field music.
  static void setupSounds(kit::Node* scene, std::string fieldBgm, std::string battleBgm,
                          std::function<bool()> isBattleRunning);
  // Unloads every sound the sound manager holds.
  static void releaseSounds();
};
