/*
 * Connects the dig's game events to sounds and checks, through the calls the audio engine records,
 * what is preloaded, played, faded and unloaded. setup registers the listeners and then clears the
 * record, so a test sees just what its own events cause. Effects are queued by an event and sound
 * in the next frame, which is why played steps one, while music starts during send itself. The
 * battle callback reads battleRunning anew at each call, so a test can switch the music by
 * changing that field.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "kit/SimpleAudioEngine.h"
#include "play/ZDPlaySoundTable.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/foundation/SoundSupport.h"

namespace {

using Call = kit::SimpleAudioEngine::Call;

class ZDPlaySoundTableTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    qmtest::startSoundWithEffectsOn(tempDir());
    // The fades last 1 s for running out of stamina and 0.5 s for reaching the treasure; the waits
    // in the tests are chosen around these two values.
    qmtest::writeFile(tempDir() / "GameParameter.csv",
                      "キー,value0,value1,value2,value3,value4,value5\n"
                      "BGMフェードアウト時間_スタミナ切れ[ms],1000\n"
                      "BGMフェードアウト時間_宝箱に辿り着いた[ms],500\n");
    QMGameParameter::createInstance("", (tempDir() / "GameParameter.csv").string(), "");
    QMGameEvent::createInstance();
    audio()->reset();
    // Gives the preload test some music to hold; setupSounds has to silence it.
    audio()->playBackgroundMusic("BGM_HOME.aac", true);
  }
  void TearDown() override {
    // Fresh instances replace the configured ones, so neither the fade times nor listeners whose
    // callback points into this fixture carry over to the next test.
    QMSoundManager::createInstance();
    QMGameEvent::createInstance();
    QMGameParameter::createInstance("", (tempDir() / "none.csv").string(), "");
    SceneTest::TearDown();
  }
  void setup(const std::string& battle = "BGM_301") {
    ZDPlaySoundTable::setupSounds(scene, "BGM_102", battle, [this] { return battleRunning; });
    audio()->clearCalls();
  }
  static kit::SimpleAudioEngine* audio() { return kit::SimpleAudioEngine::getInstance(); }
  static void send(const std::string& event, void* data = nullptr) { QMGameEvent::getInstance()->sendEvent(event, data); }
  // The effects played in the next frame.
  std::vector<std::string> played() {
    // Cleared before the frame, so the list holds what that frame played and nothing from earlier
    // ones.
    audio()->clearCalls();
    frames(1);
    std::vector<std::string> files;
    for (const auto& c : audio()->calls(Call::PlayEffect)) files.push_back(c.file);
    return files;
  }
  std::vector<Call> musicPlays() const { return audio()->calls(Call::PlayMusic); }

  bool battleRunning = false;
};

TEST_F(ZDPlaySoundTableTest, PreloadsEveryEffectAndTheMusic) {
  const auto effects = ZDPlaySoundTable::effectNames();
  // 61 named effects at indices 0 to 60, then the 25 cursor sounds SE_1601 to SE_1625 at 61 to 85.
  ASSERT_EQ(effects.size(), 86u);
  EXPECT_EQ(effects.front(), "SE_001");
  EXPECT_EQ(effects[60], "SE_9140");
  EXPECT_EQ(effects[61], "SE_1601");
  EXPECT_EQ(effects[85], "SE_1625");
  EXPECT_EQ(std::set<std::string>(effects.begin(), effects.end()).size(), 86u) << "no name twice";

  // An empty battle name adds no entry, so four names remain; with a battle tune there are five.
  EXPECT_EQ(ZDPlaySoundTable::musicNames("BGM_102", ""),
            (std::vector<std::string>{"BGM_102", "BGM_201", "BGM_202", "BGM_203"}));
  EXPECT_EQ(ZDPlaySoundTable::musicNames("BGM_102", "BGM_301").size(), 5u);

  audio()->clearCalls();
  ZDPlaySoundTable::setupSounds(scene, "BGM_102", "", nullptr);
  std::vector<std::string> preloaded;
  for (const auto& c : audio()->calls(Call::PreloadEffect)) preloaded.push_back(c.file);
  ASSERT_EQ(preloaded.size(), 86u);
  EXPECT_EQ(preloaded[25], "SE_114.aac");
  EXPECT_EQ(audio()->calls(Call::PreloadMusic).size(), 4u);
  EXPECT_FALSE(audio()->isBackgroundMusicPlaying()) << "the home's music is held";

  // Takes no arguments, so it has to remember the music names given to setupSounds. Music files
  // are released through the effect call too, which makes 86 + 4 = 90.
  ZDPlaySoundTable::releaseSounds();
  EXPECT_EQ(audio()->calls(Call::UnloadEffect).size(), 86u + 4u) << "every effect and music file";
}

TEST_F(ZDPlaySoundTableTest, EventsPlayTheirEffects) {
  setup();
  struct Case {
    const char* event;
    const char* effect;  // "" for none
  } cases[] = {
      {"GAME_EVENT_ITEM_STAMINA_RECOVERY", "SE_110.aac"}, {"GAME_EVENT_TRAP_TIME_DAMAGE", "SE_106.aac"},
      {"GAME_EVENT_DIG_GROUND", "SE_114.aac"},            {"GAME_EVENT_JEWEL_DESTROYED", "SE_103.aac"},
      {"GAME_EVENT_GET_JEWEL", "SE_105.aac"},             {"GAME_EVENT_BTN_SKILL", "SE_201.aac"},
      {"GAME_EVENT_BTN_CANCEL", "SE_002.aac"},            {"GAME_EVENT_LEVEL_UP", "SE_504.aac"},
      {"GAME_EVENT_SKILL_TIME_HEALING", "SE_112.aac"},    {"GAME_EVENT_TRAP_FOUND", "SE_1501.aac"},
      {"GAME_EVENT_ROUTE_CANCELED", "SE_002.aac"},        {"GAME_EVENT_VEIN", "SE_116.aac"},
      {"GAME_EVENT_FILL_SKILLPOINT", "SE_208.aac"},       {"GAME_EVENT_TOOL_CHANGED", "SE_801.aac"},
      {"GAME_EVENT_ENEMY_DEBUNKED", ""},                  {"GAME_EVENT_ROUTE_CONFIRMED", ""},
      {"GAME_EVENT_FIELD_TREASURE_GET", ""},              {"GAME_EVENT_SHOW_RESULT", ""},
      {"GAME_EVENT_RESULT_GOOD", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    send(c.event);
    const auto files = played();
    // Tests the first character, which is the terminating zero for "".
    if (*c.effect)
      EXPECT_EQ(files, std::vector<std::string>{c.effect});
    else
      EXPECT_TRUE(files.empty());
  }
  // Several traps in one frame sound once.
  send("GAME_EVENT_TRAP_STAMINA_DAMAGE");
  send("GAME_EVENT_TRAP_SKILL_POINT_DAMAGE");
  EXPECT_EQ(played(), std::vector<std::string>{"SE_106.aac"});

  // Every listener carries the scene's tag and goes with it.
  for (const auto& tag : QMGameEvent::getInstance()->getTagNames()) EXPECT_EQ(tag, "ZDScenePlay");
  QMGameEvent::getInstance()->removeListenerByTag("ZDScenePlay");
  send("GAME_EVENT_DIG_GROUND");
  EXPECT_TRUE(played().empty());
}

TEST_F(ZDPlaySoundTableTest, CursorSoundFollowsTheRouteLength) {
  setup();
  // The number is 1600 + n with n held between 1 and 25: 7 gives SE_1607, 26 and 1000 give
  // SE_1625, 0 and -4 give SE_1601.
  struct Case {
    int n;
    const char* effect;
  } cases[] = {{1, "SE_1601.aac"}, {7, "SE_1607.aac"}, {10, "SE_1610.aac"}, {25, "SE_1625.aac"},
               {26, "SE_1625.aac"}, {1000, "SE_1625.aac"}, {0, "SE_1601.aac"}, {-4, "SE_1601.aac"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    // A copy, because the payload travels as a void pointer and c.n is const. It stays alive until
    // the frame has been played.
    int n = c.n;
    send("GAME_EVENT_CURSOR_SELECTED", &n);
    EXPECT_EQ(played(), std::vector<std::string>{c.effect});
  }
  send("GAME_EVENT_CURSOR_SELECTED");
  EXPECT_EQ(played(), std::vector<std::string>{"SE_1601.aac"}) << "no payload counts as the first cell";
}

TEST_F(ZDPlaySoundTableTest, ExcellentResultSoundsLater) {
  setup();
  send("GAME_EVENT_RESULT_EXCELLENT");
  EXPECT_TRUE(played().empty());
  // played clears the record before its frame, so a sound during this wait would go unseen here,
  // but the count of one below would then fail. The sound has to fall in the later 0.3 s.
  advance(0.2);
  EXPECT_TRUE(played().empty());
  audio()->clearCalls();
  advance(0.3);
  ASSERT_EQ(audio()->calls(Call::PlayEffect).size(), 1u);
  EXPECT_EQ(audio()->calls(Call::PlayEffect)[0].file, "SE_2002.aac");
}

TEST_F(ZDPlaySoundTableTest, MusicOfTheMoment) {
  setup();
  send("GAME_EVENT_START_GAME");
  ASSERT_EQ(musicPlays().size(), 1u);
  EXPECT_EQ(musicPlays()[0].file, "BGM_102.aac");
  EXPECT_TRUE(musicPlays()[0].loop);

  send("GAME_EVENT_START_BATTLE");
  EXPECT_EQ(audio()->currentMusic(), "BGM_301.aac");
  // START_BATTLE plays the battle tune without asking the callback; BGM_ON asks it and picks
  // between the two tunes.
  battleRunning = true;
  audio()->clearCalls();
  send("GAME_EVENT_BGM_ON");
  ASSERT_EQ(musicPlays().size(), 1u);
  EXPECT_EQ(musicPlays()[0].file, "BGM_301.aac");
  battleRunning = false;
  send("GAME_EVENT_BGM_ON");
  EXPECT_EQ(audio()->currentMusic(), "BGM_102.aac");
  EXPECT_TRUE(audio()->isBackgroundMusicPlaying());

  // Reaching the treasure fades the music out, and nothing follows.
  audio()->clearCalls();
  send("GAME_EVENT_REACHED_TO_TREASURE");
  // 0.3 s lies inside the fade of 0.5 s, so the music still runs; the longer wait goes well past
  // its end.
  advance(0.3);
  EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
  advance(2.0);
  EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
  EXPECT_TRUE(musicPlays().empty());
}

TEST_F(ZDPlaySoundTableTest, OutOfStaminaOrTimeFadesThenPlaysTheEndTuneOnce) {
  for (const char* event : {"GAME_EVENT_STAMINA_ZERO", "GAME_EVENT_TIME_OVER"}) {
    SCOPED_TRACE(event);
    // Drops the listeners of the first round. With two sets registered, one event would start the
    // end tune twice.
    QMGameEvent::createInstance();
    setup();
    send("GAME_EVENT_START_GAME");
    audio()->clearCalls();
    send(event);
    // Time over uses the same 1 s fade as stamina: at 0.8 s it is still running, at 1.2 s it is
    // over.
    advance(0.8);
    EXPECT_TRUE(musicPlays().empty()) << "the stamina fade lasts a second";
    advance(0.4);
    ASSERT_EQ(musicPlays().size(), 1u);
    EXPECT_EQ(musicPlays()[0].file, "BGM_203.aac");
    EXPECT_FALSE(musicPlays()[0].loop);
    // The fade ends by stopping the music, so the end tune has to start after that stop. Two more
    // seconds show that no late stop cuts it off.
    advance(2.0);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying()) << "the end of the fade does not stop it";
    EXPECT_EQ(audio()->currentMusic(), "BGM_203.aac");
  }
}

}  // namespace
