/*
 * Fills the settings panel from the stored user configuration and writes changes back. Check boxes
 * save at once, while the volume sliders change just the value in memory, which reaches storage
 * with the next save, at the latest when the OK button is tapped. The music switch also starts or
 * fades the music, and three of the table-driven switches remove their local notification when
 * turned off.
 */
#include "shell/ZDSceneHelperSetting.h"

#include "ZDGameCommon.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/SimpleAudioEngine.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/Slider.h"
#include "shell/ZDSceneHelperMessageBox.h"

namespace {

void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

// Expects the configuration to exist; zdsh_showSetting wires no control without it.
void store(const std::string& key, bool value) {
  QMUserConfig* config = QMUserConfig::getInstance();
  config->setBool(key, value);
  config->save();
}

// Switching on does not start the music here but sends an event for it, and just when nothing is
// playing. Switching off fades out what is playing.
void musicChanged(bool on) {
  sendEvent("GAME_EVENT_BTN_OK");
  store("bgm", on);
  kit::SimpleAudioEngine* audio = kit::SimpleAudioEngine::getInstance();
  if (on) {
    if (!audio->isBackgroundMusicPlaying()) sendEvent("GAME_EVENT_BGM_ON");
    return;
  }
  if (!audio->isBackgroundMusicPlaying()) return;
  QMGameParameter* tuning = QMGameParameter::getInstance();
  // The parameter is divided by 1000 to get seconds: 1500 gives a fade of 1.5. Without the
  // parameter service it is 0.
  const float seconds = tuning ? tuning->getFloat("BGMフェードアウト時間_共通", 0) / 1000 : 0;
  if (QMSoundManager* sounds = QMSoundManager::getInstance()) sounds->fadeOutBGM(seconds, [] {});
}

struct SwitchRow {
  const char* widget;
  const char* key;
  const char* tag;  // the local notification the switch stands for, or null
};

// The callbacks of the check boxes keep references to these rows, so the table must remain at file
// scope.
const SwitchRow kSwitchRows[] = {
    {"g_setting_chkbtn_noti_heart", "noti_heart", "heart"},
    {"g_setting_chkbtn_noti_feed", "noti_feed", "feed"},
    {"g_setting_chkbtn_noti_pit", "noti_pit", "pit"},
    {"g_setting_chkbtn_deliv", "to_deliv", nullptr},
    {"g_setting_chkbtn_low_effect", "few_broken_pieces", nullptr},
};

void switchChanged(const SwitchRow& row, bool on) {
  sendEvent("GAME_EVENT_BTN_OK");
  // Turning a switch off withdraws its notification; turning it on merely stores the choice. A tag
  // without an entry in the id table is skipped, and the setting is stored all the same.
  if (row.tag && !on) {
    auto id = ZDGameCommon::LOCAL_NOTIFICATION_TAGS.find(row.tag);
    if (id != ZDGameCommon::LOCAL_NOTIFICATION_TAGS.end()) QMPlatformUtils::deleteLocalNotification(id->second);
  }
  store(row.key, on);
}

// Wires the check box to call changed with its new state.
void onCheck(kit::ui::CheckBox* box, std::function<void(bool)> changed) {
  box->addEventListener([changed](kit::Ref*, kit::ui::CheckBox::EventType type) {
    // An event type other than SELECTED counts as off.
    changed(type == kit::ui::CheckBox::EventType::SELECTED);
  });
}

}  // namespace

void zdsh_showSetting(const WidgetNameMap& map) {
  QMUserConfig* config = QMUserConfig::getInstance();
  // Without a configuration the panel is neither filled nor shown.
  if (!config) return;

  if (auto* music = zdsh_widgetAs<kit::ui::CheckBox>(map, "g_setting_sound_chkbtn_bgm")) {
    music->setSelected(config->getBool("bgm"));
    onCheck(music, musicChanged);
  }
  if (auto* effects = zdsh_widgetAs<kit::ui::CheckBox>(map, "g_setting_sound_chkbtn_se")) {
    effects->setSelected(config->getBool("se"));
    onCheck(effects, [](bool on) {
      sendEvent("GAME_EVENT_BTN_OK");
      store("se", on);
    });
  }
  if (auto* musicVolume = zdsh_widgetAs<kit::ui::Slider>(map, "g_setting_sound_volume_bgm")) {
    musicVolume->setPercent(config->getInt("bgm_volume"));
    musicVolume->addEventListener([musicVolume](kit::Ref*, kit::ui::Slider::EventType) {
      const int percent = musicVolume->getPercent();
      QMUserConfig::getInstance()->setInt("bgm_volume", percent);
      // The slider counts in percent and the engine takes a fraction, so 70 becomes 0.7. It is
      // applied on each slider event, so the change is heard while dragging.
      kit::SimpleAudioEngine::getInstance()->setBackgroundMusicVolume(static_cast<float>(percent) / 100.0f);
    });
  }
  if (auto* effectsVolume = zdsh_widgetAs<kit::ui::Slider>(map, "g_setting_sound_volume_se")) {
    effectsVolume->setPercent(config->getInt("se_volume"));
    effectsVolume->addEventListener([effectsVolume](kit::Ref*, kit::ui::Slider::EventType) {
      // Stores the value alone; no audio call is made here.
      QMUserConfig::getInstance()->setInt("se_volume", effectsVolume->getPercent());
    });
  }

  // The notification switches start off until the player first sees them.
  if (!config->getBool("notification")) {
    // The "notification" mark is set together with the three keys, so this reset happens once and
    // later choices of the player survive.
    for (const char* key : {"noti_heart", "noti_feed", "noti_pit"}) config->setBool(key, false);
    config->setBool("notification", true);
    config->save();
  }
  for (const SwitchRow& row : kSwitchRows) {
    auto* box = zdsh_widgetAs<kit::ui::CheckBox>(map, row.widget);
    if (!box) continue;
    box->setSelected(config->getBool(row.key) && config->getBool("notification"));
    // The row is captured by reference, which outlives the loop because the table is static.
    onCheck(box, [&row](bool on) { switchChanged(row, on); });
  }

  kit::ui::Widget* panel = zdsh_widget(map, "g_common_setting");
  qm_setTapCallback(zdsh_widget(map, "g_stso_setting_sound_ok"), [panel] {
    sendEvent("GAME_EVENT_BTN_OK");
    // Makes the slider values permanent, which their own listeners do not do.
    QMUserConfig::getInstance()->save();
    // The panel is hidden at the end of the animation, since hiding it earlier would cut the
    // animation off.
    qm_playAndSafeStop(ZDSH_COMMON_LAYOUT_FILE, "サウンド設定消える", [panel] { qm_safeSetVisible(panel, false); });
  });
  qm_safeSetVisible(panel, true);
  qm_playAndSafeStop(ZDSH_COMMON_LAYOUT_FILE, "サウンド設定出現");
}
