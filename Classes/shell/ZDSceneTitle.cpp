/*
 * Runs the title layer from its layout widgets: onEnter loads the layouts, indexes their widgets
 * by name and the top-level ones as panels, and binds the buttons. A player without an identifier
 * passes the name window, checkName and the registration request before goNext; one with an
 * identifier goes there directly, unless a backup password is stored. Backup and restore are
 * chains of message boxes and server requests. The request callbacks capture this together with a
 * liveness token and test the token before touching the layer, since an answer can arrive after
 * the scene is gone.
 */
#include "shell/ZDSceneTitle.h"

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMGUIReader.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/Director.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/EditBox.h"
#include "kit/ui/Widget.h"
#include "shell/ZDAssetManager.h"
#include "shell/ZDSceneBridge.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDSceneTips.h"
#include "shell/ZDServerBackup.h"
#include "shell/ZDServerListRequests.h"

namespace {

// The code point at text[i] (advancing i); a broken sequence reads as its
// lead byte.
uint32_t nextCodePoint(const std::string& text, size_t& i) {
  // Read as unsigned char, so that bytes from 0x80 up don't turn negative in the shifts and
  // comparisons where char is signed.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // The high bits of the lead byte give the length: 110xxxxx means 2, 1110xxxx means 3, 11110xxx
  // means 4. ASCII counts as 1, and so does a byte that can't lead a sequence.
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text falls back to one byte, which keeps the loop below
  // from reading past the end.
  if (i + length > text.size()) length = 1;
  // The mask keeps the payload bits of the lead byte; for length 3 it is 0x7F >> 3 = 0x0F. The
  // bytes E3 81 82 give 0x3, then 0xC1, then 0x3042.
  uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    // A byte not of the form 10xxxxxx ends the sequence: just the lead is consumed, and the next
    // call starts at the byte right after it.
    if ((byte(i + k) & 0xC0) != 0x80) {
      length = 1;
      cp = lead;
      break;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return cp;
}

// Forbids the ASCII punctuation from '!' to '~' except '-' and '_', and the value 0x80. Space,
// control characters, 0x7F and everything above 0x80 pass, so kana and kanji are accepted.
bool isForbiddenCharacter(uint32_t cp) {
  if (cp == 0x80) return true;
  if (cp > 0x7E || cp <= 0x20) return false;
  if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) return false;
  return cp != '-' && cp != '_';
}

// A confirmation with the red OK "s024" and the cancel "s025".
zdsh_MessageBoxParameter confirmation(const std::string& messageId) {
  zdsh_MessageBoxParameter box;
  box.message = QMStrings::getString(messageId);
  box.okLabel = QMStrings::getString("s024");
  box.redOk = true;
  box.cancelLabel = QMStrings::getString("s025");
  return box;
}

}  // namespace

std::string zdsh_checkDisplayName(const std::string& name) {
  // The loop header has no increment because nextCodePoint moves i on by at least one byte. This
  // test comes before the length test, so "!" is refused with "s145" although it is also too
  // short.
  for (size_t i = 0; i < name.size();) {
    if (isForbiddenCharacter(nextCodePoint(name, i))) return "s145";
  }
  const int length = qm_strlenWithUTF8(name);
  if (length < 2 || length > 8) return "s131";
  if (!zdsh_checkNGWord(name)) return "s129";
  return "";
}

kit::Scene* ZDSceneTitle::scene() {
  kit::Scene* scene = kit::Scene::create();
  // If the layer can't be created, the caller still gets a scene, just an empty one.
  if (ZDSceneTitle* layer = ZDSceneTitle::create()) scene->addChild(layer);
  return scene;
}

ZDSceneTitle* ZDSceneTitle::create() { return zdsh_createLayer<ZDSceneTitle>("ZDSceneTitle"); }

ZDSceneTitle::~ZDSceneTitle() {
  // Ended before the rest of the teardown, so that tokens held by unanswered requests already read
  // as dead.
  liveness.end();
  if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->unloadAll();
  // The tag is the one onEnter registers with, so this single call takes both button listeners
  // away.
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->removeListenerByTag("ZDSceneTitle");
  // Both caches are emptied whole, not just of the title's own images; the next scene has to load
  // what it needs.
  kit::SpriteFrameCache::getInstance()->removeSpriteFrames();
  kit::TextureCache::getInstance()->removeAllTextures();
}

kit::ui::Widget* ZDSceneTitle::widget(const std::string& name) const {
  // find is used so that an unknown name gives null and adds no entry to the map.
  auto found = widgets.find(name);
  return found == widgets.end() ? nullptr : found->second;
}

kit::ui::Widget* ZDSceneTitle::panel(const std::string& name) const {
  auto found = panels.find(name);
  return found == panels.end() ? nullptr : found->second;
}

void ZDSceneTitle::onEnter() {
  kit::Layer::onEnter();
  QMSoundManager* sound = QMSoundManager::getInstance();
  sound->setScene(this);
  sound->preLoadSE({"SE_001", "SE_002"});
  QMGameEvent::getInstance()->addListener("GAME_EVENT_BTN_OK", "ZDSceneTitle",
                                          [](void*) { QMSoundManager::getInstance()->playSE("SE_001"); });
  QMGameEvent::getInstance()->addListener("GAME_EVENT_BTN_CANCEL", "ZDSceneTitle",
                                          [](void*) { QMSoundManager::getInstance()->playSE("SE_002"); });
  // With this debug switch on, the sheet isn't added here. With it off, the frames are put in the
  // cache before the layouts below are loaded.
  if (!zdsh_debugSwitch("UIデータ読み込み時にテクスチャを読み込む")) zdsh_addSpriteFrames("tex_Title.plist", "tex_Title.png");
  const kit::Size win = kit::Director::getInstance()->getWinSize();
  // Used for the title layout and the common one, so the widgets of both end up in the same name
  // map. The x position is half the window less half the layout: 1136 and 640 wide give 568 - 320
  // = 248.
  auto place = [this, win](kit::ui::Widget* layout) {
    layout->setPosition(win.width / 2 - layout->getContentSize().width / 2, 0);
    qm_addGlobalWidgetName(widgets, layout);
    qm_replaceLabelsToZDStr(layout);
    qm_replaceImageToParticle(layout);
    qm_addShadowAndOutlineToText(layout, kit::Color4B(0, 0, 0, 255), kit::Size(2, -2), 0);
    addChild(layout);
  };
  if (kit::ui::Widget* layout = zdsh_loadWidget(layoutFile)) {
    place(layout);
    // Just the direct children of the title layout become panels, the units that showPanel and
    // hidePanel switch. If two share a name, the later one is kept.
    for (kit::Node* child : layout->getChildren())
      if (auto* w = dynamic_cast<kit::ui::Widget*>(child)) panels[w->getName()] = w;
  }
  if (kit::ui::Widget* common = zdsh_loadWidget("Ui_Common01.ExportJson")) place(common);
  // Has to follow place, since the frame is looked up in the widget map that place fills.
  makeEditBox("g_title_text_name");
  if (!ZDUserData::getInstance()->getUserIdentifier().empty()) {
    qm_setTapCallback(widget("g_stso_title_btn_start"), [this] {
      // started is set right before goNext, so further taps during the fade don't schedule a
      // second scene change.
      if (started) return;
      QMSoundManager::getInstance()->playSE("SE_001");
      // backup() leaves this password behind once the data is uploaded. While it is stored the
      // player gets "s163" in place of a start, and started stays false.
      if (!ZDUserData::getInstance()->getData()->getString("backup_password").empty()) {
        showBox(QMStrings::getString("s001"), QMStrings::getString("s163"));
        return;
      }
      started = true;
      goNext();
    });
  } else {
    qm_setTapCallback(widget("g_stso_title_btn_start"), [this] { openNameWindow(); });
  }
  qm_setTapCallback(widget("g_stso_title_btn_ext1"), [this] { openMenu(); });
  qm_playAndSafeStop(layoutFile, "タイトル出現");
  // Besides starting the music, this reports a restore that is still to be confirmed: the restore
  // leads back through the splash scene, and the password it saved is sent when the title is
  // entered again.
  qm_delay(0.1f, [] {
    QMSoundManager::getInstance()->preLoadBGM({"BGM_001"});
    QMSoundManager::getInstance()->playBGM("BGM_001", true);
    zdsh_restoreConsumeRequestIfNeeded();
  }, this);
}

kit::ui::EditBox* ZDSceneTitle::makeEditBox(const std::string& frameName) {
  kit::ui::Widget* frame = widget(frameName);
  if (!frame) return nullptr;
  // Dropping the earlier box first lets drawRestoreInput run at each opening without stacking
  // boxes in the frame, and each opening starts with a blank field.
  frame->removeChildByName("editbox");
  kit::ui::EditBox* box = kit::ui::EditBox::create(kit::Size(380, 50), "space1x1.png");
  box->setName("editbox");
  box->setFont(ZDGameCommon::FONT_NAME, 24);
  box->setPlaceholderFont(ZDGameCommon::FONT_NAME, 24);
  box->setPlaceHolder(QMStrings::getString("s256"));
  box->setPlaceholderFontColor(kit::Color4B(170, 170, 170, 255));
  box->setFontColor(kit::Color4B(255, 255, 255, 255));
  // Much wider than the 8 characters a name may have: zdsh_checkDisplayName enforces that limit,
  // and the same kind of box also takes the restore password.
  box->setMaxLength(100);
  box->setText("");
  box->setReturnType(kit::ui::EditBox::KeyboardReturnType::DONE);
  box->setInputMode(kit::ui::EditBox::InputMode::ANY);
  box->setPosition(0, 0);
  frame->addChild(box);
  return box;
}

void ZDSceneTitle::showPanel(const std::string& name) {
  qm_safeSetVisible(panel(name), true);
}

void ZDSceneTitle::hidePanel(const std::string& name) { qm_safeSetVisible(panel(name), false); }

void ZDSceneTitle::showBox(const std::string& title, const std::string& message) {
  zdsh_MessageBoxParameter box;
  box.title = title;
  box.message = message;
  zdsh_showMessageBox(widgets, box, [](bool) {});
}

void ZDSceneTitle::goNext() {
  qm_playAndSafeStop(layoutFile, "FadeOut");
  // The parameter is in milliseconds: 1500 gives a wait of 1.6 s, 0 gives 0.1 s. The FadeOut
  // animation started above plays during this time, and the music is stopped at its end.
  const float wait = QMGameParameter::getInstance()->getFloat("BGMフェードアウト時間_共通", 0) / 1000 + 0.1f;
  qm_delay(wait, [] {
    QMSoundManager::getInstance()->stopBGM();
    const bool tutorialDone = ZDUserData::getInstance()->isFlag("tutorial_field_clear_100001");
    kit::Director::getInstance()->replaceScene(
        ZDSceneBridge::scene(tutorialDone ? ZDSceneBridge::SCENE_TYPE_HOME : ZDSceneBridge::SCENE_TYPE_PROLOGUE));
  }, this);
}

void ZDSceneTitle::openNameWindow() {
  QMSoundManager::getInstance()->playSE("SE_001");
  if (auto* terms = dynamic_cast<kit::ui::CheckBox*>(widget("g_title_chk_kiyaku"))) {
    // The tick is taken away at each opening, so a player who cancelled has to agree again. The
    // listener below just plays a sound; checkName reads the state itself.
    terms->setSelected(false);
    terms->addEventListener([](kit::Ref*, kit::ui::CheckBox::EventType) {
      QMSoundManager::getInstance()->playSE("SE_001");
    });
  }
  qm_setTapCallback(widget("g_title_label_read_kiyaku"), [] {
    QMSoundManager::getInstance()->playSE("SE_001");
    QMPlatformUtils::openURL("http://" + ZDGameCommon::API_DOMAIN() + ZDGameCommon::URL_PATH_AGREEMENT);
  });
  qm_setTapCallback(widget("g_stso_title_btn_name_confirm"), [this] { checkName(); });
  qm_setTapCallback(widget("g_stso_title_btn_name_cancel"), [this] {
    QMSoundManager::getInstance()->playSE("SE_002");
    // The panel is hidden from the animation's callback; hiding it at once would cut the closing
    // animation off.
    qm_playAndSafeStop(layoutFile, "名前入力消える", [this] { hidePanel("名前入力"); });
  });
  // Made visible before the animation starts, as the close callback has left the panel hidden.
  showPanel("名前入力");
  qm_playAndSafeStop(layoutFile, "名前入力出現");
}

void ZDSceneTitle::checkName() {
  QMSoundManager::getInstance()->playSE("SE_001");
  kit::ui::Widget* frame = widget("g_title_text_name");
  auto* box = frame ? frame->getChildByName<kit::ui::EditBox>("editbox") : nullptr;
  const std::string name = box ? box->getText() : "";
  const std::string refusal = zdsh_checkDisplayName(name);
  if (!refusal.empty()) {
    showBox(QMStrings::getString("s001"), QMStrings::getString(refusal));
    return;
  }
  auto* terms = dynamic_cast<kit::ui::CheckBox*>(widget("g_title_chk_kiyaku"));
  // Just a box that exists and is unticked refuses; a layout without the checkbox goes on to the
  // confirmation.
  if (terms && !terms->isSelected()) {
    showBox(QMStrings::getString("s001"), QMStrings::getString("s148"));
    return;
  }
  zdsh_MessageBoxParameter confirm = confirmation("s130");
  const zdsh_SceneToken token = liveness.token();
  // The name is captured by value, so what gets registered is the text that was checked, whatever
  // the edit box holds by the time OK is tapped.
  confirm.onOk = [this, name, token] {
    zdsh_showConnecting(widgets);
    zdsh_doUserRegistration(name, [this, name, token](bool ok, ZDGameCommon::ERROR_CODE code, std::string first,
                                                      std::string second) {
      if (!token.alive()) return;
      // Set after the server has accepted the name and before onRegistered, whose save then
      // includes it.
      if (ok) ZDUserData::getInstance()->setName(name);
      onRegistered(ok, code, first, second);
    });
  };
  zdsh_showMessageBox(widgets, confirm, [](bool) {});
}

// The meaning of the two strings depends on the outcome: on success they are the user number and
// the identifier, under maintenance the second is the text put in for "__eddate__".
void ZDSceneTitle::onRegistered(bool ok, int code, const std::string& first, const std::string& second) {
  zdsh_hideConnecting(widgets);
  if (ok) {
    hidePanel("名前入力");
    ZDUserData* user = ZDUserData::getInstance();
    user->setUserNumber(first);
    user->setUserIdentifier(second);
    user->getData()->setString("created_ts", qm_i64tos(qm_getTimestamp()));
    const int number = qm_stoir(first, 0);
    // Follows up to ten players whose numbers lie just below the new one: 100 follows 99 down to
    // 90, 5 follows 4 to 1, and 1 or 0 follows nobody.
    for (int n = number - 1; n >= 1 && n >= number - 10; --n) user->addFollow(qm_itos(n));
    // Saved once, after the number, identifier, creation time and follows are all set. goNext
    // doesn't wait for the save to end.
    user->saveInBackground([] {});
    goNext();
    return;
  }
  if (code == ZDGameCommon::ERROR_CODE_MAINTENANCE) {
    showBox(QMStrings::getString("s003"), QMStrings::getString("s151", {"__eddate__", second}));
    return;
  }
  // Neither failure hides the name panel, so the player can confirm again from there.
  zdsh_showMessageBox(widgets, QMStrings::getString("s013"), zdsh_MessageBoxCloseCallback([](bool) {}));
}

void ZDSceneTitle::openMenu() {
  QMSoundManager::getInstance()->playSE("SE_001");
  const std::string number = ZDUserData::getInstance()->getUserNumber();
  // A player who hasn't registered yet has no number, so the whole frame goes, not just its text.
  qm_safeSetVisible(widget("g_title_menu_user_id_frame"), !number.empty());
  zdsh_setNodeText(widget("g_title_menu_user_id"), "UserID: " + number);
  zdsh_setNodeText(widget("g_title_appver"), "AppVer: " + QMPlatformUtils::getVersionCode());
  std::string dataVersion;
  // The line is blanked when no installed data version can be read, so no label stands without a
  // value.
  zdsh_setNodeText(widget("g_title_dataver"),
                   zdsh_readInstalledGameDataVersion(dataVersion) ? "DataVer: " + dataVersion : "");
  qm_setTapCallback(widget("g_stso_title_btn_backup"), [this] { backup(); });
  qm_setTapCallback(widget("g_stso_title_btn_restore"), [this] { restore(); });
  qm_setTapCallback(widget("g_stso_title_btn_contact"), [] {
    QMSoundManager::getInstance()->playSE("SE_001");
    // Read at the tap, not when the menu was opened. Without a number the word "unregisted" is
    // sent in its place, so its spelling is part of what the server receives.
    const std::string user = ZDUserData::getInstance()->getUserNumber();
    QMPlatformUtils::openURL("http://" + ZDGameCommon::API_DOMAIN() + ZDGameCommon::URL_PATH_INQUIRY + "?app_ver=" +
                             QMPlatformUtils::getVersionName() + "&uuid=" + (user.empty() ? "unregisted" : user));
  });
  // This binding takes a single tap, so it is made anew at each opening of the menu.
  qm_setTapCallbackOneTapOnly(widget("g_stso_title_btn_close"), [this] {
    QMSoundManager::getInstance()->playSE("SE_002");
    qm_playAndSafeStop(layoutFile, "メニュー消える", [this] { hidePanel("メニュー"); });
  });
  showPanel("メニュー");
  qm_playAndSafeStop(layoutFile, "メニュー出現");
}

void ZDSceneTitle::backup() {
  QMSoundManager::getInstance()->playSE("SE_001");
  ZDUserData* user = ZDUserData::getInstance();
  // Without an identifier the player isn't registered, and there is nothing to back up under.
  if (user->getUserIdentifier().empty()) {
    showBox("", QMStrings::getString("s169"));
    return;
  }
  const std::string earlier = user->getData()->getString("backup_password");
  // A password from an earlier backup is shown again, and no second upload is made.
  if (!earlier.empty()) {
    showBox("", QMStrings::getString("s165", {"__str__", earlier}));
    return;
  }
  zdsh_MessageBoxParameter first;
  first.title = QMStrings::getString("s001");
  first.message = QMStrings::getString("s157");
  first.okLabel = QMStrings::getString("s053");
  first.redOk = true;
  first.cancelLabel = QMStrings::getString("s023");
  const zdsh_SceneToken token = liveness.token();
  // The upload needs two confirmations, "s157" and then "s158". Cancelling either one ends the
  // flow with nothing sent.
  zdsh_showMessageBox(widgets, first, [this, token](bool cancelled) {
    if (cancelled || !token.alive()) return;
    zdsh_showMessageBox(widgets, confirmation("s158"), [this, token](bool cancelledAgain) {
      if (cancelledAgain) return;
      zdsh_showConnecting(widgets);
      zdsh_updateODUD([this, token](zdsh_updateODUDReturnData result) {
        if (!token.alive()) return;
        zdsh_hideConnecting(widgets);
        if (result.code != ZDGameCommon::ERROR_CODE_SUCCESS) {
          showBox("", QMStrings::getString("s013"));
          return;
        }
        // By now zdsh_updateODUD has stored the password in the user data, so just the display is
        // left to do. From here on the start button answers with "s163".
        drawBackupSuccess(result.password);
        showPanel("バックアップ完了");
        qm_playAndSafeStop(layoutFile, "バックアップ完了出現");
      });
    });
  });
}

void ZDSceneTitle::drawBackupSuccess(const std::string& password) {
  zdsh_setNodeText(widget("g_title_backup_message"), QMStrings::getString("s164"));
  zdsh_setNodeText(widget("g_stso_title_backup_password"), password);
  qm_setTapCallback(widget("g_stso_title_btn_copy"), [this, password] {
    QMSoundManager::getInstance()->playSE("SE_001");
    QMPlatformUtils::setTextToClipBoard(password);
    // The notice follows the copy after 0.2 s.
    qm_delay(0.2f, [this] { showBox("", QMStrings::getString("s166")); }, this);
  });
  qm_setTapCallback(widget("g_stso_title_btn_backup_close"), [this] {
    QMSoundManager::getInstance()->playSE("SE_001");
    // Asked because closing takes the password off the screen. It isn't lost: backup() shows the
    // stored one again in "s165".
    zdsh_showMessageBox(widgets, confirmation("s159"), [this](bool cancelled) {
      if (cancelled) return;
      qm_playAndSafeStop(layoutFile, "バックアップ完了消える", [this] { hidePanel("バックアップ完了"); });
    });
  });
}

void ZDSceneTitle::drawRestoreInput() {
  makeEditBox("g_title_text_restore_password");
  qm_setTapCallback(widget("g_stso_title_btn_go_restore"), [this] {
    QMSoundManager::getInstance()->playSE("SE_001");
    kit::ui::Widget* frame = widget("g_title_text_restore_password");
    auto* box = frame ? frame->getChildByName<kit::ui::EditBox>("editbox") : nullptr;
    const std::string password = box ? box->getText() : "";
    // At least one character, and just ASCII letters and digits: a blank field, a space or a
    // hyphen is refused before any request goes out.
    if (!qm_isMatchByRegex(password, "^[a-zA-Z0-9]+$")) {
      showBox(QMStrings::getString("s001"), QMStrings::getString("s160"));
      return;
    }
    zdsh_showConnecting(widgets);
    const zdsh_SceneToken token = liveness.token();
    zdsh_restoreODUD(password, [this, token](zdsh_restoreODUDReturnData result) {
      if (!token.alive()) return;
      zdsh_hideConnecting(widgets);
      if (result.code == ZDGameCommon::ERROR_CODE_SUCCESS) {
        qm_playAndSafeStop(layoutFile, "リストア入力消える");
        hidePanel("リストア入力");
        // Closing the box goes to the splash scene, which runs the start chain again. The title
        // can't simply carry on, since onEnter chose the start button's action by the identifier
        // held before the restore.
        zdsh_showMessageBox(widgets, QMStrings::getString("s161"), zdsh_MessageBoxCloseCallback([](bool) {
          QMSoundManager::getInstance()->stopBGM();
          kit::Director::getInstance()->replaceScene(ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_SPLASH));
        }));
      } else if (result.code == ZDGameCommon::ERROR_CODE_BACKUP_REFUSED) {
        // This code covers both a refusal by the server and a received document that can't be
        // decoded; the player sees the same text for either. Both failure branches keep the input
        // panel open for another try.
        showBox(QMStrings::getString("s001"), QMStrings::getString("s162"));
      } else {
        showBox("", QMStrings::getString("s013"));
      }
    });
  });
  qm_setTapCallback(widget("g_stso_title_btn_close_restore"), [this] {
    QMSoundManager::getInstance()->playSE("SE_002");
    qm_playAndSafeStop(layoutFile, "リストア入力消える", [this] { hidePanel("リストア入力"); });
  });
}

void ZDSceneTitle::restore() {
  QMSoundManager::getInstance()->playSE("SE_001");
  // Rebuilt before the panel is shown, so the password typed last time doesn't appear.
  drawRestoreInput();
  showPanel("リストア入力");
  qm_playAndSafeStop(layoutFile, "リストア入力出現");
}
