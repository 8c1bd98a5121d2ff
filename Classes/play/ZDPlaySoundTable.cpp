/*
 * Connects dig events to sounds through the event bus. Setup preloads the effects and music, then
 * registers listeners: most play one fixed effect from a table, a few start, switch or fade the
 * music. The listeners outlive the setup call, so they carry their own copies of the track and
 * effect names. Access to the sound manager goes through small helpers that do nothing when it is
 * absent. Releasing unloads the sounds but leaves the listeners on the bus; the play scene removes
 * those by tag.
 */
#include "play/ZDPlaySoundTable.h"

#include <algorithm>
#include <utility>

#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "kit/SimpleAudioEngine.h"

// The text must stay equal to the tag the play scene's destructor passes to removeListenerByTag.
// With a different text these listeners would stay on the bus, holding a pointer to a destroyed
// scene.
const char* const ZDPlaySoundTable::TAG = "ZDScenePlay";

namespace {

// Event -> the effect it plays, in registration order.
const std::pair<const char*, const char*> kEffects[] = {
    {"GAME_EVENT_ITEM_STAMINA_RECOVERY", "SE_110"},
    {"GAME_EVENT_ITEM_SKILL_POINT_UP", "SE_110"},
    {"GAME_EVENT_CURSOR_SELECTED", nullptr},  // the cursor sound of the route's length
    {"GAME_EVENT_ITEM_TIME_EXTENSION", "SE_110"},
    {"GAME_EVENT_TRAP_STAMINA_DAMAGE", "SE_106"},
    {"GAME_EVENT_TRAP_SKILL_POINT_DAMAGE", "SE_106"},
    {"GAME_EVENT_TRAP_DIG_SPEED_DAMAGE", "SE_106"},
    {"GAME_EVENT_TRAP_TIME_DAMAGE", "SE_106"},
    {"GAME_EVENT_DIG_GROUND", "SE_114"},
    {"GAME_EVENT_DIG_KOUSEKI", "SE_102"},
    {"GAME_EVENT_DIG_JEWEL", "SE_102"},
    {"GAME_EVENT_KOUSEKI_DESTROYED", "SE_103"},
    {"GAME_EVENT_JEWEL_DESTROYED", "SE_103"},
    {"GAME_EVENT_SMASH_ENEMY", "SE_108"},
    {"GAME_EVENT_TRAP_DEBUNKED", "SE_205"},
    {"GAME_EVENT_GET_KOUSEKI", "SE_104"},
    {"GAME_EVENT_GET_JEWEL", "SE_105"},
    {"GAME_EVENT_DEFEATED_ENEMY", "SE_109"},
    {"GAME_EVENT_BTN_TOOL_SELECT", "SE_001"},
    {"GAME_EVENT_BTN_SKILL", "SE_201"},
    {"GAME_EVENT_BTN_MENU", "SE_001"},
    {"GAME_EVENT_BTN_OK", "SE_001"},
    {"GAME_EVENT_BTN_CANCEL", "SE_002"},
    {"GAME_EVENT_RESULT_EXCELLENT", "SE_2002"},  // 0.4 s after the event
    {"GAME_EVENT_LEVEL_UP", "SE_504"},
    {"GAME_EVENT_COUNTER", "SE_2004"},
    {"GAME_EVENT_SKILL_KOUSEKI_HENKA", "SE_202"},
    {"GAME_EVENT_SKILL_ENEMY_KILLER", "SE_109"},
    {"GAME_EVENT_SKILL_STAMINA_HEALING", "SE_203"},
    {"GAME_EVENT_SKILL_TIME_HEALING", "SE_112"},
    {"GAME_EVENT_SKILL_SAFETY", "SE_204"},
    {"GAME_EVENT_SKILL_TRAP_SEARCH", "SE_205"},
    {"GAME_EVENT_SKILL_ENEMY_SEARCH", "SE_205"},
    {"GAME_EVENT_SKILL_LIGHT", "SE_205"},
    {"GAME_EVENT_SKILL_QUALITY_HQ", "SE_206"},
    {"GAME_EVENT_SKILL_QUALITY_PQ", "SE_206"},
    {"GAME_EVENT_SKILL_STAMINA_STAR", "SE_207"},
    {"GAME_EVENT_SKILL_HIGH_SPEED", "SE_210"},
    {"GAME_EVENT_SKILL_DOUBLE_UP", "SE_211"},
    {"GAME_EVENT_TRAP_FOUND", "SE_1501"},
    {"GAME_EVENT_TRAP_MASTER", "SE_204"},
    {"GAME_EVENT_ROUTE_CANCELED", "SE_002"},
    {"GAME_EVENT_TREASURE_BOX_OPENED", "SE_113"},
    {"GAME_EVENT_AVOID_TRAP", "SE_117"},
    {"GAME_EVENT_MONSTER_NEST", "SE_115"},
    {"GAME_EVENT_VEIN", "SE_116"},
    {"GAME_EVENT_JUST_DIG_HIGH_QUALITY", "SE_118"},
    {"GAME_EVENT_JUST_DIG_PERFECT_QUALITY", "SE_119"},
    {"GAME_EVENT_FILL_SKILLPOINT", "SE_208"},
    {"GAME_EVENT_SKILL_ALL_DIG", "SE_209"},
    {"GAME_EVENT_TOOL_CHANGED", "SE_801"},
};

// The preload list is kept apart from the event table, so an effect newly given to an event has to
// be added here as well to be preloaded. These 61 names and the 25 cursor sounds make up the 86.
const char* const kFixedEffects[] = {
    "SE_001",  "SE_002",  "SE_101",  "SE_102",  "SE_103",  "SE_104",  "SE_105",  "SE_106",  "SE_107",
    "SE_108",  "SE_109",  "SE_110",  "SE_111",  "SE_112",  "SE_113",  "SE_201",  "SE_202",  "SE_203",
    "SE_204",  "SE_205",  "SE_206",  "SE_207",  "SE_301",  "SE_302",  "SE_504",  "SE_114",  "SE_115",
    "SE_116",  "SE_117",  "SE_118",  "SE_119",  "SE_120",  "SE_121",  "SE_208",  "SE_209",  "SE_210",
    "SE_211",  "SE_403",  "SE_801",  "SE_1501", "SE_2002", "SE_2004", "SE_9011", "SE_9012", "SE_9013",
    "SE_9014", "SE_9015", "SE_9016", "SE_9020", "SE_9030", "SE_9040", "SE_9050", "SE_9060", "SE_9070",
    "SE_9080", "SE_9090", "SE_9100", "SE_9110", "SE_9120", "SE_9130", "SE_9140",
};

constexpr int kCursorSounds = 25;

QMSoundManager* sounds() { return QMSoundManager::getInstance(); }

void playSE(const std::string& name) {
  if (QMSoundManager* manager = sounds()) manager->playSE(name);
}

void playBGM(const std::string& name, bool loop) {
  if (QMSoundManager* manager = sounds()) manager->playBGM(name, loop);
}

// A fade duration in seconds from a tuning value in milliseconds (0 when missing).
float fadeSeconds(const char* key) {
  // A tuned 1500 becomes 1.5 seconds.
  QMGameParameter* tuning = QMGameParameter::getInstance();
  return tuning ? float(tuning->getInt(key, 0)) / 1000.0f : 0.0f;
}

void fadeOut(float seconds) {
  if (QMSoundManager* manager = sounds()) manager->fadeOutBGM(seconds, [] {});
}

}  // namespace

std::vector<std::string> ZDPlaySoundTable::effectNames() {
  std::vector<std::string> names(std::begin(kFixedEffects), std::end(kFixedEffects));
  for (int n = 1; n <= kCursorSounds; ++n) names.push_back(cursorSound(n));
  return names;
}

std::vector<std::string> ZDPlaySoundTable::musicNames(const std::string& fieldBgm, const std::string& battleBgm) {
  std::vector<std::string> names{fieldBgm, "BGM_201", "BGM_202", "BGM_203"};
  if (!battleBgm.empty()) names.push_back(battleBgm);
  return names;
}

// Lengths outside the range are pulled to its ends rather than refused: 0 gives "SE_1601", 7 gives
// "SE_1607" and 40 gives "SE_1625".
std::string ZDPlaySoundTable::cursorSound(int n) {
  return "SE_16" + qm_zerofill(2, std::max(1, std::min(kCursorSounds, n)));
}

void ZDPlaySoundTable::setupSounds(kit::Node* scene, std::string fieldBgm, std::string battleBgm,
                                   std::function<bool()> isBattleRunning) {
  QMSoundManager* manager = sounds();
  QMGameEvent* bus = QMGameEvent::getInstance();
  // Without a sound manager or an event bus nothing is preloaded and no listener is registered, so
  // the dig runs silently.
  if (!manager || !bus) return;
  manager->setScene(scene);
  manager->preLoadSE(effectNames());
  manager->preLoadBGM(musicNames(fieldBgm, battleBgm));
  // The audio engine holds no paused track: the previous scene's music stops
  // here and the dig's own music starts with the game.
  kit::SimpleAudioEngine::getInstance()->stopBackgroundMusic(false);

  for (const auto& [event, effect] : kEffects) {
    const std::string name = event;
    // This event has no effect name in the table, so it must be caught before the general branch,
    // where building a string from the null pointer would be undefined behaviour.
    if (name == "GAME_EVENT_CURSOR_SELECTED") {
      bus->addListener(name, TAG, [](void* data) {
        // The sender passes a pointer to an int with the route's length, and it is read while the
        // event is being handled. An event without data counts as length 1.
        playSE(cursorSound(data ? *static_cast<const int*>(data) : 1));
      });
    } else if (name == "GAME_EVENT_RESULT_EXCELLENT") {
      // The effect name is copied into a string held by the listener, and copied again into the
      // delayed call, which runs after the listener has returned.
      bus->addListener(name, TAG, [scene, effect = std::string(effect)](void*) {
        qm_delay(0.4f, [effect] { playSE(effect); }, scene);
      });
    } else {
      bus->addListener(name, TAG, [effect = std::string(effect)](void*) { playSE(effect); });
    }
  }

  bus->addListener("GAME_EVENT_START_GAME", TAG, [fieldBgm](void*) { playBGM(fieldBgm, true); });
  bus->addListener("GAME_EVENT_START_BATTLE", TAG, [battleBgm](void*) { playBGM(battleBgm, true); });
  // Whether a battle is running is asked when the event arrives, not at registration, so the
  // choice matches the moment the music is switched back on. Without a callback the field music is
  // played.
  bus->addListener("GAME_EVENT_BGM_ON", TAG, [fieldBgm, battleBgm, isBattleRunning](void*) {
    playBGM(isBattleRunning && isBattleRunning() ? battleBgm : fieldBgm, true);
  });
  bus->addListener("GAME_EVENT_REACHED_TO_TREASURE", TAG,
                   [](void*) { fadeOut(fadeSeconds("BGMフェードアウト時間_宝箱に辿り着いた[ms]")); });
  // Running out of stamina or time: the music fades and the game-over tune
  // follows, once, when the fade is due.
  for (const char* event : {"GAME_EVENT_STAMINA_ZERO", "GAME_EVENT_TIME_OVER"}) {
    bus->addListener(event, TAG, [scene](void*) {
      // Both events use the same tuned duration. It is read once and serves the fade and the delay
      // alike, so "BGM_203" starts just as the old track has faded out; with no value set, both
      // are 0. Unlike the field and battle tracks, this one does not loop.
      const float seconds = fadeSeconds("BGMフェードアウト時間_スタミナ切れ[ms]");
      fadeOut(seconds);
      qm_delay(seconds, [] { playBGM("BGM_203", false); }, scene);
    });
  }
}

// Called from the play scene's destructor. It empties the whole sound manager, not just the names
// preloaded here.
void ZDPlaySoundTable::releaseSounds() {
  if (QMSoundManager* manager = sounds()) manager->unloadAll();
}
