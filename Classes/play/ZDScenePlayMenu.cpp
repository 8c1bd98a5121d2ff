// The play menu (field, party, leader skill, the minerals dug so far, the
// pet-effect detail, give-up, settings, close), the tool list that changes
// the tool in hand, the tool on the Tool button and the play settings panel.
#include <algorithm>
#include <map>

#include "data/ZDDataHelperField.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDPlayData.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/SimpleAudioEngine.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "play/ZDFieldObject.h"
#include "play/ZDPlaySteps.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperRewards.h"
#include "shell/ZDSceneHelperSetting.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Fills and wires the play menu, the tool list and the settings panel from the play record, the
// master tables and the field row. drawMenu empties and refills its lists at each call, while
// drawToolList guards its row building with a marker child and renews the check marks each time.
// Closing the menu or the tool list plays an animation whose callback lowers the isBusy flag that
// the button handlers raised. Giving up runs through a question box and ends in doFinish.
// chooseTool replaces toolRow, which the dig and drawToolBtnImage read to know the tool in hand.
const char* const kMenuLayout = "ScenePlayUi_013.ExportJson";

void send(const char* event) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event);
}

// The parameter is in milliseconds and the result in seconds, so 1500 gives 1.5. Without the
// parameter service the fade takes no time.
float musicFadeSeconds() {
  QMGameParameter* tuning = QMGameParameter::getInstance();
  return (tuning ? tuning->getFloat("BGMフェードアウト時間_共通", 0) : 0.0f) / 1000.0f;
}

// A new row of the list from its model; null without a model.
kit::ui::Widget* appendRow(kit::ui::ListView* list) {
  // The count tells whether the push added a row; without this test a list lacking a model would
  // hand back its previous last row, or fail when empty.
  const size_t before = list->getItems().size();
  list->pushBackDefaultItem();
  return list->getItems().size() > before ? list->getItems().back() : nullptr;
}

}  // namespace

// Dropping the last digit of a gained id leaves the mineral id, which decides between ore and
// jewel: 1232 is judged as mineral 123. The counts are kept under the full id, so 1230 and 1232
// appear as separate rows. The map sorts its keys as text, which puts "1000" before "200" in the
// menu.
std::map<std::string, int> ZDScenePlay::countGainedMinerals(bool jewels) const {
  std::map<std::string, int> counts;
  for (const std::string& id : gainedItemIds) {
    const int mineral = qm_stoir(id, 0) / 10;
    if (jewels ? ZDFieldObject::isJewel(mineral) : ZDFieldObject::isKouseki(mineral)) ++counts[id];
  }
  return counts;
}

void ZDScenePlay::drawMenu() {
  const ZDPlayData* record = ZDPlayData::getInstance();
  // True if any slot holds a pet; it decides whether the effect detail button is shown.
  const bool hasPet = std::any_of(record->petIds.begin(), record->petIds.end(), [](int id) { return id > 0; });
  zdsh_setNodeText(widget("g_stso_menu_fieldname"), qm_mvss(fieldRow, "名前", ""));

  if (auto* pets = dynamic_cast<kit::ui::ListView*>(widget("g_menu_list_pet"))) {
    pets->removeAllItems();
    const QMCSVData* kouka = fieldMasters->koukaMaster->getData();
    // The index i is the party slot and also reads levels, ranks and awakening data. Empty slots
    // are therefore skipped in place and not closed up.
    for (size_t i = 0; i < size_t(ZDGameCommon::MAX_NUM_FOR_FIELD_PET) && i < record->petIds.size(); ++i) {
      const int petId = record->petIds[i];
      if (petId == 0) continue;
      kit::ui::Widget* row = appendRow(pets);
      // Without a row model no later pet would get a row either, so the loop ends.
      if (!row) break;
      const std::string id = std::to_string(petId);
      // The parallel arrays may be shorter than the list of pets; level and rank then count as 1.
      const int level = i < record->petLevels.size() ? record->petLevels[i] : 1;
      const int rank = i < record->petGrowRanks.size() ? record->petGrowRanks[i] : 1;
      const QMCSVData::Row& pet = petMaster->getData()->getDataById(id);
      // The mark belongs to slot 0 itself, so with that slot empty no row carries it.
      qm_safeSetVisible(row->getChildByName("leader"), i == 0);
      if (kit::Node* img = row->getChildByName("img")) zdsh_setPetImage(img, id, "small");
      zdsh_setNodeText(row->getChildByName("name"), qm_mvss(pet, "名前", ""));
      zdsh_setNodeText(row->getChildByName("lv"), "Lv" + std::to_string(level));
      zdsh_setNodeText(row->getChildByName("stamina"),
                       "+" + std::to_string(zddh_getPetStaminaByLevel(level, qm_stoir(qm_mvss(pet, "スタミナ", ""), 0), rank)));
      const std::vector<std::string> effects = petMaster->getPetKoukaIds(id, level);
      for (size_t j = 0; j < effects.size(); ++j) {
        kit::Node* label = row->getChildByName("kouka" + std::to_string(j));
        // The row has a fixed set of labels named kouka0, kouka1 and so on; an effect without a
        // label is not shown.
        if (!label) continue;
        const ZDPetKakuseiData kakusei = i < record->petKakuseiData.size() ? record->petKakuseiData[i] : ZDPetKakuseiData();
        zdsh_setNodeText(label, zddh_getPetKoukaNameWithKakusei(effects[j], kakusei, kouka));
      }
    }
  }

  // Both texts stay empty without a leader, which also wipes what an earlier drawing left in the
  // widgets.
  std::string leaderName;
  std::string leaderEffect;
  if (!record->petIds.empty() && record->petIds[0] > 0) {
    const std::string skillId =
        qm_mvss(petMaster->getData()->getDataById(std::to_string(record->petIds[0])), "スキル", "");
    const ZDActiveSkillKouka skill(skillId);
    leaderName = qm_mvss(skill.mstData, "名称", "");
    leaderEffect = qm_mvss(skill.mstData, "効果", "");
  }
  zdsh_setNodeText(widget("g_stso_menu_leader_name"), leaderName);
  zdsh_setNodeText(widget("g_menu_leader"), leaderEffect);

  auto* ores = dynamic_cast<kit::ui::ListView*>(widget("g_menu_list_kouseki"));
  auto* jewels = dynamic_cast<kit::ui::ListView*>(widget("g_menu_list_jewel"));
  if (!ores || !jewels) return;
  // One loop serves both lists; the flag beside each list picks jewels or ores from the gained
  // items.
  for (auto [list, isJewel] : {std::pair{ores, false}, std::pair{jewels, true}}) {
    list->removeAllItems();
    for (const auto& [id, count] : countGainedMinerals(isJewel)) {
      kit::ui::Widget* row = appendRow(list);
      if (!row) break;
      if (kit::Node* img = row->getChildByName("img"))
        zdsh_setImage(img, zddh_getPlayerItemIconImageName(id), kit::ui::ImageView::TextureResType::PLIST, false);
      zdsh_setNodeText(row->getChildByName("name"), zddh_getMineralNameByPlayerItemId(fieldMasters->blockTable.get(), id));
      zdsh_setNodeText(row->getChildByName("num"), "x" + std::to_string(count));
    }
  }

  kit::ui::Widget* detail = widget("g_menu_btn_koukadetail");
  qm_safeSetVisible(detail, hasPet);
  qm_setTapCallback(detail, [this] {
    send("GAME_EVENT_BTN_OK");
    // The menu steps aside while the effect list is open, and the callback passed to that list
    // brings it back.
    qm_safeSetVisible(widget("g_menu"), false);
    // Fetched again at the moment of the tap, because this callback runs long after drawMenu has
    // returned.
    const ZDPlayData* r = ZDPlayData::getInstance();
    zdsh_showPetKoukaList(kMenuLayout, widgetMap, petMaster.get(), fieldMasters->koukaMaster->getData(), r->petIds,
                          r->petLevels, r->petKakuseiData, "normal",
                          [this] { qm_safeSetVisible(widget("g_menu"), true); });
  });

  const std::string fieldId = qm_mvss(fieldRow, "id", "");
  ZDUserData* user = ZDUserData::getInstance();
  // An ordinary field can be given up at any time, a tutorial field only once its clear flag is
  // set. Otherwise the button goes dark and gets no callback here; missing user data counts as not
  // cleared.
  const bool giveUp = !zddh_isTutorialField(fieldId) || (user && user->isFlag("tutorial_field_clear_" + fieldId));
  kit::ui::Widget* giveUpButton = widget("g_stso_menu_btn_giveup");
  if (giveUpButton) giveUpButton->setBright(giveUp);
  if (giveUp) qm_setTapCallback(giveUpButton, [this] { askGiveUp(); });

  qm_setTouchBeganCallback(widget("g_stso_menu_btn_setting"), [this] {
    send("GAME_EVENT_BTN_OK");
    zdsh_showSetting(widgetMap);
  });
  qm_setTapCallback(widget("g_stso_menu_btn_close"), [this] {
    send("GAME_EVENT_BTN_CANCEL");
    drawBtnReleased(buttonMenu);
    // Lowered when the animation has ended, so the buttons that respect isBusy stay shut while the
    // menu is still leaving.
    zdps_playUi(kMenuLayout, "メニュー消える", [this] { isBusy = false; });
  });
}

// The question differs between a battle field and other fields. Cancelling changes nothing: the
// menu stays open and isBusy stays up.
void ZDScenePlay::askGiveUp() {
  send("GAME_EVENT_BTN_OK");
  zdsh_showMessageBox(widgetMap, zdsh_yesNoBox(QMStrings::getString(isBattleField ? "s153" : "s047")), [this](bool cancelled) {
    if (cancelled) return;
    // The two filters stay on during the closing animation and come off just before the dig is
    // finished. isBusy is not lowered on this path.
    showPlayTouchFilter();
    showMenuTouchFilter();
    drawBtnReleased(buttonMenu);
    zdps_playUi(kMenuLayout, "メニュー消える", [this] {
      hidePlayTouchFilter();
      hideMenuTouchFilter();
      // The empty callback means that nothing waits for the fade; doFinish is called straight
      // after it has been started.
      if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->fadeOutBGM(musicFadeSeconds(), [] {});
      doFinish(leavingFinishKind());
    });
  });
}

void ZDScenePlay::drawToolList() {
  auto* list = dynamic_cast<kit::ui::ListView*>(widget("g_toolselect_list"));
  if (!list) return;
  const ZDPlayData* record = ZDPlayData::getInstance();
  // The marker child tells that the rows have been set up. While it is present, the whole block,
  // including the wiring of the close button, is skipped.
  if (!list->getChildByName("hasSetup")) {
    kit::Node* mark = kit::Node::create();
    mark->setName("hasSetup");
    list->addChild(mark);
    list->removeAllItems();
    for (size_t i = 0; i < record->toolIds.size(); ++i) {
      const int id = record->toolIds[i];
      if (id == 0) continue;
      kit::ui::Widget* row = appendRow(list);
      if (!row) break;
      const std::string toolId = std::to_string(id);
      const QMCSVData::Row& tool = toolTable->getDataById(toolId);
      // A tool without a stored level is named with level 0.
      const int level = i < record->toolLevels.size() ? record->toolLevels[i] : 0;
      // The tag keeps the tool id on the row, which the check mark comparison at the end of the
      // method relies on.
      row->setTag(id);
      zdsh_setNodeText(row->getChildByName("name"), zddh_getToolName(toolId, level, toolTable.get()));
      zdsh_setNodeText(row->getChildByName("atk"), qm_mvss(tool, "POW", ""));
      zdsh_setNodeText(row->getChildByName("smash"), qm_mvss(tool, "ATK", ""));
      zdsh_setNodeText(row->getChildByName("spd"), qm_mvss(tool, "SPD", ""));
      if (kit::Node* img = row->getChildByName("img")) {
        // Clears whatever the row model carries in this place, so that the tool's sprite stands
        // there alone.
        img->removeAllChildren();
        if (kit::Node* sprite = zdsh_createToolSprite(toolId)) img->addChild(sprite);
      }
      row->setTouchEnabled(true);
      qm_setTapCallback(row, [this, toolId] { chooseTool(toolId); });
    }
    qm_setTapCallback(widget("g_stso_toolselect_btn_close"), [this] {
      send("GAME_EVENT_BTN_CANCEL");
      drawBtnReleased(buttonTool);
      // The panel is hidden after its closing animation, since hiding it earlier would cut the
      // movement off. onToolTapped shows it again.
      zdps_playUi(kMenuLayout, "ツール一覧消える", [this] {
        isBusy = false;
        qm_safeSetVisible(widget("g_toolselect"), false);
      });
    });
  }
  // Done at each call, outside the setup block, because the tool in hand can change between two
  // openings. A toolRow without an id gives 0, and no row matches that, as slots with id 0 were
  // skipped.
  const int inHand = qm_stoir(qm_mvss(toolRow, "id", ""), 0);
  for (kit::ui::Widget* row : list->getItems()) qm_safeSetVisible(row->getChildByName("check"), row->getTag() == inHand);
}

void ZDScenePlay::chooseTool(const std::string& toolId) {
  send("GAME_EVENT_TOOL_CHANGED");
  // Must come first: the player's armature and the button image are both drawn from toolRow. The
  // dig reads the same row for its motion and effects.
  toolRow = toolTable->getDataById(toolId);
  zdsh_drawPlayerTool(playerArmature, qm_mvss(toolRow, "id", ""));
  drawToolBtnImage();
  drawBtnReleased(buttonTool);
  zdps_playUi(kMenuLayout, "ツール一覧消える", [this] { isBusy = false; });
}

// Puts the picture of the tool in hand on both faces of the Tool button. Each face gets a sprite
// of its own, since a node can have just one parent.
void ZDScenePlay::drawToolBtnImage() {
  if (!buttonTool) return;
  const std::string id = qm_mvss(toolRow, "id", "");
  for (const char* name : {"img_on", "img_off"}) {
    kit::Node* holder = buttonTool->getChildByName(name);
    if (!holder) continue;
    holder->removeAllChildren();
    kit::Node* sprite = zdsh_createToolSprite(id);
    if (!sprite) continue;
    holder->addChild(sprite);
    // The grey goes on the children of the sprite and not on the sprite itself, and only on the
    // face for the dark button.
    if (std::string(name) == "img_off")
      for (kit::Node* child : sprite->getChildren()) child->setColor(qm_colorCodeTo3B("#999999"));
  }
}

void ZDScenePlay::drawSetting() {
  QMUserConfig* config = QMUserConfig::getInstance();
  if (auto* bgm = dynamic_cast<kit::ui::CheckBox*>(widget("g_setting_chkbtn_bgm"))) {
    // The stored choice is put into the box before the listener is attached. Without a config the
    // box keeps its state.
    if (config) bgm->setSelected(config->getBool("bgm"));
    bgm->addEventListener([this, bgm](kit::Ref*, kit::ui::CheckBox::EventType) {
      send("GAME_EVENT_BTN_OK");
      QMUserConfig* settings = QMUserConfig::getInstance();
      if (!settings) return;
      // Saved at once, before the sound is touched, so the choice is kept even when there is no
      // sound manager.
      settings->setBool("bgm", bgm->isSelected());
      settings->save();
      QMSoundManager* sound = QMSoundManager::getInstance();
      const bool playing = kit::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying();
      if (!sound) return;
      // Music starts only if none is playing, so the running piece is not begun again, and it is
      // faded only if some is playing. What starts is the music named in the field row.
      if (bgm->isSelected() && !playing) {
        sound->playBGM(qm_mvss(fieldRow, "BGM", ""), true);
      } else if (!bgm->isSelected() && playing) {
        sound->fadeOutBGM(musicFadeSeconds(), [] {});
      }
    });
  }
  if (auto* se = dynamic_cast<kit::ui::CheckBox*>(widget("g_setting_chkbtn_se"))) {
    if (config) se->setSelected(config->getBool("se"));
    // Unlike the music box this one has nothing to start or stop; it stores the choice and saves
    // it.
    se->addEventListener([se](kit::Ref*, kit::ui::CheckBox::EventType) {
      send("GAME_EVENT_BTN_OK");
      if (QMUserConfig* settings = QMUserConfig::getInstance()) {
        settings->setBool("se", se->isSelected());
        settings->save();
      }
    });
  }
  qm_setTouchBeganCallback(widget("g_setting_btn_ok"), [] {
    send("GAME_EVENT_BTN_OK");
    qm_playAndSafeStop(kMenuLayout, "設定消える");
  });
}
