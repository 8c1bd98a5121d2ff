// The home's sound table: features send named events, and each event of the
// table plays one sound while the home lives.
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMSoundManager.h"
#include "home/ZDSceneHome.h"

namespace {

// Preloaded as one batch by setupSounds. Every effect the table below names is in this list, so a
// row with a new effect needs its name added here too if it is to be preloaded like the rest.
const std::vector<std::string> HOME_EFFECTS = {
    "SE_001", "SE_002", "SE_101", "SE_103", "SE_104", "SE_105", "SE_116", "SE_117", "SE_120",
    "SE_206", "SE_301", "SE_302", "SE_303", "SE_401", "SE_402", "SE_403", "SE_501", "SE_502",
    "SE_503", "SE_504", "SE_601", "SE_701", "SE_703", "SE_801", "SE_802", "SE_803", "SE_804",
    "SE_805", "SE_806", "SE_901", "SE_902", "SE_903", "SE_2003", "SE_2004", "SE_9030", "SE_9040"};

const char* const HOME_MUSIC = "BGM_301";

struct SoundRow {
  const char* event;
  const char* effect;  // "" for an event that plays nothing; null for the music
};

// Two events share the music: both null rows start HOME_MUSIC. Rows with "" still get a listener,
// but it does nothing when the event arrives.
const SoundRow HOME_SOUND_TABLE[] = {
    {"GAME_EVENT_BTN_OK", "SE_001"},
    {"GAME_EVENT_BTN_CANCEL", "SE_002"},
    {"GAME_EVENT_BTN_SELECTED", "SE_001"},
    {"GAME_EVENT_PLANET_CONFIRMED", "SE_301"},
    {"GAME_EVENT_GET_COMP_ITEM", "SE_302"},
    {"GAME_EVENT_GET_REWARD", "SE_401"},
    {"GAME_EVENT_NEW_UNLOCK_QUEST", "SE_401"},
    {"GAME_EVENT_EXTEND_DAILY_QUEST", "SE_402"},
    {"GAME_EVENT_HIDE_QUEST_LIST", "SE_101"},
    {"GAME_EVENT_LIST_CHANGED", "SE_101"},
    {"GAME_EVENT_SHOW_NEWS", "SE_001"},
    {"GAME_EVENT_FEED", "SE_501"},
    {"GAME_EVENT_PET_GET_EXP", ""},
    {"GAME_EVENT_PET_EXP_MAX", ""},
    {"GAME_EVENT_PET_LV_UP", "SE_504"},
    {"GAME_EVENT_PET_GOUSEI", "SE_601"},
    {"GAME_EVENT_PET_GOUSEI_JUMP", "SE_2003"},
    {"GAME_EVENT_COUNTER", "SE_2004"},
    {"GAME_EVENT_SOLD_PET", "SE_105"},
    {"GAME_EVENT_PET_GET", "SE_302"},
    {"GAME_EVENT_HEART_RECORVERY", "SE_802"},
    {"GAME_EVENT_QUEST_CLEAR_ICON", "SE_403"},
    {"GAME_EVENT_KOUSEKI_DESTROYED", "SE_103"},
    {"GAME_EVENT_GET_KOUSEKI", "SE_104"},
    {"GAME_EVENT_UFO_LEVEL_UP", "SE_206"},
    {"GAME_EVENT_TITLE_RANK_UP", "SE_120"},
    {"GAME_EVENT_HOME_LAUNCHED", nullptr},
    {"GAME_EVENT_BGM_ON", nullptr},
};

}  // namespace

// Without a sound manager or an existing event bus nothing is loaded or registered, and the home
// stays silent. The effects and the music are requested before the first listener is added.
void ZDSceneHome::setupSounds() {
  QMSoundManager* sounds = QMSoundManager::getInstance();
  if (!sounds || !QMGameEvent::isInstanceCreated()) return;
  sounds->setScene(this);
  sounds->preLoadSE(HOME_EFFECTS);
  sounds->preLoadBGM({HOME_MUSIC});
  QMGameEvent* events = QMGameEvent::getInstance();
  for (const SoundRow& row : HOME_SOUND_TABLE) {
    // This test has to come before the std::string below is built, because constructing one from a
    // null pointer is undefined.
    if (!row.effect) {
      events->addListener(row.event, "ZDSceneHome",
                          [](void*) { QMSoundManager::getInstance()->playBGM(HOME_MUSIC, true); });
      continue;
    }
    const std::string effect = row.effect;
    // The effect name is captured by value, so each listener keeps its own copy after the loop has
    // moved on.
    events->addListener(row.event, "ZDSceneHome", [effect](void*) {
      if (!effect.empty()) QMSoundManager::getInstance()->playSE(effect);
    });
  }
}

// unloadAll takes no list, so it is not limited to HOME_EFFECTS. The listeners added by
// setupSounds are not touched here; they are registered under the tag "ZDSceneHome".
void ZDSceneHome::releaseSounds() {
  if (QMSoundManager* sounds = QMSoundManager::getInstance()) sounds->unloadAll();
}
