/*
 * Drives the settings panel with simulated taps and checks what each one leaves behind: the
 * widget's state, the value in the user config, and the game events or platform calls sent. The
 * fixture writes a defaults file to the temp folder, creates the config from it and loads the
 * common layout, and each test then opens the panel with zdsh_showSetting. Saved values are read
 * through a newly created config, so a change held just in memory does not pass. Events gather in
 * the shared list `sent` and cancelled notifications in the recorded host calls, so counts depend
 * on what was cleared before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMUserConfig.h"
#include "kit/SimpleAudioEngine.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/Slider.h"
#include "platform/HostJavaSide.h"
#include "shell/ZDSceneHelperSetting.h"
#include "tests/support/TouchInput.h"
#include "tests/support/foundation/TuningSupport.h"
#include "tests/support/shell/SceneUiFixture.h"

namespace {

using namespace qmtest;

class SettingWindowTest : public SceneUiTest {
 protected:
  void SetUp() override {
    SceneUiTest::SetUp();
    // Defaults of every key the panel writes (only those are read back).
    writeFile(tempDir() / "DefaultUserConfig.json",
              R"({"bgm":true,"bgm_volume":100,"se":true,"se_volume":100,"notification":false,"noti_heart":false,)"
              R"("noti_feed":false,"noti_pit":false,"to_deliv":false,"few_broken_pieces":false})");
    reopenSettings();
    ASSERT_NE(loadCommonLayout(), nullptr);
    QMSoundManager::getInstance()->setScene(scene);
    QMGameEvent::getInstance()->addListener("GAME_EVENT_BGM_ON", "SettingWindowTest",
                                            [this](void*) { sent.push_back("GAME_EVENT_BGM_ON"); });
    // Drops the host calls made during setup, so that cancelledNotifications() starts from an
    // empty record.
    qmhost::clearRecordedCalls();
  }
  kit::ui::CheckBox* box(const std::string& name) { return dynamic_cast<kit::ui::CheckBox*>(widgets.at(name)); }
  kit::ui::Widget* panel() { return widgets.at("g_common_setting"); }
  void reopenSettings() {
    QMUserConfig::createInstance((tempDir() / "DefaultUserConfig.json").string(),
                                 (tempDir() / "UserConfig.json").string(), "", "");
  }
  // The settings as a fresh instance reads them from the file.
  bool saved(const std::string& key) {
    // This replaces the singleton, so fetch the config again after a call to saved() instead of
    // keeping an earlier pointer.
    reopenSettings();
    return QMUserConfig::getInstance()->getBool(key);
  }
  std::vector<std::string> cancelledNotifications() {
    std::vector<std::string> tags;
    for (const auto& call : qmhost::recordedCalls("QMPlatformUtils", "deleteLocalNotification"))
      tags.push_back(call.args.at(0));
    return tags;
  }
  static QMUserConfig* config() { return QMUserConfig::getInstance(); }
};

TEST_F(SettingWindowTest, TheFirstOpeningStartsWithEveryNotificationOff) {
  // The flags are turned on first so that the reset has something to undo. "notification" is still
  // false from the defaults, which marks this opening as the first.
  config()->setBool("noti_heart", true);
  config()->setBool("noti_feed", true);
  config()->setBool("noti_pit", true);
  config()->setBool("to_deliv", true);
  zdsh_showSetting(widgets);
  EXPECT_TRUE(panel()->isVisible());
  EXPECT_TRUE(box("g_setting_sound_chkbtn_bgm")->isSelected());
  for (const char* name : {"g_setting_chkbtn_noti_heart", "g_setting_chkbtn_noti_feed", "g_setting_chkbtn_noti_pit"})
    EXPECT_FALSE(box(name)->isSelected()) << name;
  // "to_deliv" keeps its true, because the first-opening reset covers the three "noti_" keys and
  // not this one.
  EXPECT_TRUE(box("g_setting_chkbtn_deliv")->isSelected());
  EXPECT_FALSE(box("g_setting_chkbtn_low_effect")->isSelected());
  EXPECT_TRUE(saved("notification"));
  EXPECT_FALSE(saved("noti_feed"));
  // The reset at the first opening cancels nothing, unlike a tap that switches a box off.
  EXPECT_TRUE(cancelledNotifications().empty());
}

TEST_F(SettingWindowTest, SwitchingANotificationOffCancelsItsPendingOne) {
  // With "notification" already true the panel skips its first-opening reset. The four boxes start
  // off from the defaults, so the first tap on each means on.
  config()->setBool("notification", true);
  zdsh_showSetting(widgets);
  struct Case {
    const char* widget;
    const char* key;
    const char* cancelledTag;  // "" when nothing is cancelled
  } cases[] = {
      {"g_setting_chkbtn_noti_heart", "noti_heart", "10"},
      {"g_setting_chkbtn_noti_feed", "noti_feed", "20"},
      {"g_setting_chkbtn_deliv", "to_deliv", ""},
      {"g_setting_chkbtn_low_effect", "few_broken_pieces", ""},
  };
  for (const Case& c : cases) {
    qmhost::clearRecordedCalls();
    tap(box(c.widget));  // on
    EXPECT_TRUE(saved(c.key)) << c.key;
    EXPECT_TRUE(cancelledNotifications().empty()) << c.key;
    tap(box(c.widget));  // off
    EXPECT_FALSE(saved(c.key)) << c.key;
    // A tag of "10" gives the list {"10"} and an empty tag gives an empty list, so an unexpected
    // cancel fails as surely as a missing one.
    const std::vector<std::string> expected =
        *c.cancelledTag ? std::vector<std::string>{c.cancelledTag} : std::vector<std::string>{};
    EXPECT_EQ(cancelledNotifications(), expected) << c.key;
  }
  // Four boxes tapped twice make 8: switching off sends the OK event too.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "GAME_EVENT_BTN_OK"), 8);
}

TEST_F(SettingWindowTest, MusicOffFadesThePlayingMusicAndOnAsksForItWhenSilent) {
  useTuningRows(tempDir(), "BGMフェードアウト時間_共通,50\n");  // 50 ms: over within the 5 frames below
  kit::SimpleAudioEngine* audio = kit::SimpleAudioEngine::getInstance();
  audio->playBackgroundMusic("BGM_301.aac", true);
  zdsh_showSetting(widgets);
  tap(box("g_setting_sound_chkbtn_bgm"));  // off while playing
  EXPECT_FALSE(saved("bgm"));
  frames(5);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());

  tap(box("g_setting_sound_chkbtn_bgm"));  // on while silent
  EXPECT_TRUE(saved("bgm"));
  // The count covers the whole test, so 1 also shows that switching the music off sent no such
  // event.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "GAME_EVENT_BGM_ON"), 1);

  audio->playBackgroundMusic("BGM_301.aac", true);
  tap(box("g_setting_sound_chkbtn_bgm"));  // off
  tap(box("g_setting_sound_chkbtn_bgm"));  // on while the fade has not ended
  // Still 1 from the earlier tap: music that is fading counts as playing, so it is not asked for
  // again.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "GAME_EVENT_BGM_ON"), 1);
}

TEST_F(SettingWindowTest, TheVolumeChangesAtOnceAndIsSavedOnOk) {
  zdsh_showSetting(widgets);
  auto* slider = dynamic_cast<kit::ui::Slider*>(widgets.at("g_setting_sound_volume_bgm"));
  // A point at 40% of the slider's width, turned into world coordinates because touches are given
  // in those.
  const kit::Vec2 at = slider->convertToWorldSpace(kit::Vec2(slider->getContentSize().width * 0.4f, 10));
  touchDown(at);
  touchUp(at);
  EXPECT_EQ(slider->getPercent(), 40);
  // The engine takes a fraction, so 40 percent becomes 0.4, and this holds before OK is tapped.
  EXPECT_FLOAT_EQ(kit::SimpleAudioEngine::getInstance()->getBackgroundMusicVolume(), 0.4f);
  tap(widgets.at("g_stso_setting_sound_ok"));
  advance(0.5);
  EXPECT_FALSE(panel()->isVisible());
  // A fresh instance makes the 40 come from the file; an unsaved change would read as the default
  // of 100.
  reopenSettings();
  EXPECT_EQ(QMUserConfig::getInstance()->getInt("bgm_volume"), 40);
}

}  // namespace
