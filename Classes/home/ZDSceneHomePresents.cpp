// What the home hands to the player or asks before taking: a present from
// the server added to the user data, a chain of reward windows shown one
// after another, and the confirmation before crystals, coins or items are
// spent.
#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperRewards.h"
#include "shell/ZDSceneNodes.h"

namespace {

// The event is dropped when no QMGameEvent instance exists, so the callers below need no check of
// their own.
void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

int intMember(const picojson::object& present, const std::string& key) { return qm_stoir(qm_toStr(present, key), 0); }

// A null table counts as having no such row, so a caller may pass a master that was not created.
bool hasRow(const QMCSVData* table, const std::string& id) { return table && !table->getDataById(id).empty(); }

// The awakened effects "id:count,id:count" that the pet's master row lists
// among its effects, each once with the count 1.
ZDPetKakuseiData awakenedEffects(const std::string& text, const QMCSVData::Row& petRow) {
  ZDPetKakuseiData effects;
  if (text.empty()) return effects;
  for (const std::string& piece : qm_split(text, ',')) {
    const std::vector<std::string> parts = qm_split(piece, ':');
    // A piece that does not split into exactly two parts is skipped, and of two pieces with the
    // same id the first one wins.
    if (parts.size() != 2 || effects.count(parts[0])) continue;
    const bool listed = std::any_of(petRow.begin(), petRow.end(), [&parts](const auto& column) {
      return qm_startsWith("効果", column.first) && column.second == parts[0];
    });
    // Both bounds are 1, so the count in the text decides nothing: "x:5" and "x:0" are both stored
    // with 1.
    if (listed) effects[parts[0]] = std::clamp(qm_stoir(parts[1], 0), 1, 1);
  }
  return effects;
}

}  // namespace

// Picks the branch by the present's type; an unknown type, an empty present or a missing user
// changes nothing. The ids are checked against the masters before the user data is touched, so a
// present for an unknown pet, item or tool is dropped as a whole.
void ZDSceneHome::appliesRemoteUserItemsByJSON(const picojson::object& present) {
  ZDUserData* user = ZDUserData::getInstance();
  if (present.empty() || !user) return;
  const std::string type = qm_toStr(present, "type");
  const int num = intMember(present, "num");
  const std::string targetId = qm_toStr(present, "t_id");

  if (type == "pet") {
    const QMCSVData* pets = mstPet ? mstPet->getData() : nullptr;
    if (targetId.empty() || !hasRow(pets, targetId)) return;
    const int level = intMember(present, "ext_0");
    const std::vector<int>& table = ZDGameCommon::PET_EXP_TABLE;
    // The table starts at level 2: level 2 reads entry 0, level 10 reads entry 8. Levels 0 and 1,
    // and levels past the end of the table, give 0, and the pet then gets no experience below.
    const int exp = level - 2 >= 0 && level - 2 < static_cast<int>(table.size()) ? table[level - 2] : 0;
    const int growRank = intMember(present, "ext_1");
    const int kakuseiRank = intMember(present, "ext_2");
    const ZDPetKakuseiData effects = awakenedEffects(qm_toStr(present, "ext_3"), pets->getDataById(targetId));
    for (int i = 0; i < num; ++i) {
      // Every copy becomes a pet of its own with its own id, so the steps below are repeated per
      // copy. With num at 0 or less no pet is added.
      const std::string userPetId = user->addPet(targetId, "", growRank, kakuseiRank);
      if (exp > 0) {
        const int petLevel = zddh_getPetLv(exp);
        int cap = intMember(present, "ext_4");
        // An ext_4 that is not a multiple of 5 is replaced by the default maximum. A value of 0
        // passes this test and is raised by the next step when it lies below the pet's level.
        if (cap % 5 != 0) cap = ZDGameCommon::DEFAULT_MAX_PET_LV;
        if (cap < petLevel) {
          // Walks down from the highest maximum to the first step below the pet's level and takes
          // the step above it, the smallest one that still holds the level. With steps of 5
          // counted down from 100, say, level 43 stops at 40 and gets 45, and level 45 also stops
          // at 40 and gets 45.
          for (int c = ZDGameCommon::MAX_PET_LEVEL; c > 0; c -= ZDGameCommon::PET_LV_INCREMENT_VALUE) {
            if (c < petLevel) {
              cap = c + ZDGameCommon::PET_LV_INCREMENT_VALUE;
              break;
            }
          }
        }
        // The raised maximum is written before the experience is added, so the pet already has
        // room for its level when the experience arrives. A maximum at or below the default is not
        // written.
        if (cap > ZDGameCommon::DEFAULT_MAX_PET_LV) user->setPetMaxLv(userPetId, cap);
        user->increasePetExp(userPetId, exp);
      }
      if (!effects.empty()) {
        // Effects named by the present are set as they are, without any random try.
        user->setPetKakuseiData(userPetId, effects);
      } else {
        // Without named effects the pet gets one try per level, with the level read back from its
        // stored experience: a pet at level 10 gets ten tries.
        const int rolls = zddh_getPetLv(user->getPetExp(userPetId));
        for (int roll = 0; roll < rolls; ++roll) tryKakusei(userPetId, rolls, kakuseiRank, false);
      }
    }
  } else if (type == "item") {
    // Minerals are accepted by their id as well, since they need no row in the item master to
    // count as items here.
    if (!targetId.empty() && (hasRow(mstPlayerItem.get(), targetId) || zddh_isPlayerItemMineral(targetId)))
      user->increasePlayerItem(targetId, num);
  } else if (type == "tool") {
    if (targetId.empty() || !hasRow(mstTool.get(), targetId)) return;
    // A positive num removes the tool before adding it, a negative one just removes it. With num
    // at 0 the list of tools stays as it is, but the level below is still written.
    if (num != 0) user->removeTool(targetId);
    if (num > 0) user->addTool(targetId);
    const int level = intMember(present, "ext_0");
    if (level > 0) {
      const QMGameParameter* tuning = QMGameParameter::getInstance();
      const int top = tuning ? tuning->getInt("採掘具最大強化レベル", 0) : 0;
      ZDUserData::StringMap levels = user->getData()->getDictionary("toolLv");
      // The level is held between 1 and the tuned maximum: 7 with a maximum of 5 is stored as 5.
      // Without tuning the maximum reads as 0 and the result is 1.
      levels[targetId] = qm_itos(std::max(1, std::min(level, top)));
      user->getData()->setDictionary("toolLv", levels);
    }
  } else if (type == "coin") {
    user->increaseCoin(num);
  }
}

// Shows the window for one row and, when it is closed, calls itself with the next index. An index
// outside the list ends the chain with onDone, so an empty list goes straight to onDone without a
// window.
void ZDSceneHome::drawRewards(const std::vector<std::vector<std::string>>& rewards, int index, Callback onDone) {
  if (index < 0 || index >= static_cast<int>(rewards.size())) {
    if (onDone) onDone();
    return;
  }
  const std::vector<std::string>& row = rewards[index];
  // A row may have fewer than four entries; the ones it lacks read as empty text.
  auto entry = [&row](size_t i) { return i < row.size() ? row[i] : std::string(); };
  // The handler keeps its own copy of the list, as the window is closed long after this call and
  // the caller's list may be gone by then.
  zdsh_drawRewardsWindow(widgetNameMap, entry(0), entry(1), entry(2), QMStrings::getString("s004"), qm_stob(entry(3)),
                         whileAlive([this, rewards, index, onDone] { drawRewards(rewards, index + 1, onDone); }));
  sendEvent("GAME_EVENT_GET_REWARD");
}

// Builds the rows, notes whether anything is lacking, wires the two buttons and then shows the
// page. onClosed runs after the page is hidden, with false after OK and true after cancel. If the
// list widget is not found, no page is shown and none of the callbacks runs.
void ZDSceneHome::showPlayerItemUseConfirm(const std::string& message, const std::string& okLabel, bool okAlways,
                                           const std::string& cancelLabel,
                                           const std::vector<std::pair<std::string, int>>& items, Callback onOk,
                                           Callback onCancel, std::function<void(bool)> onClosed) {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_useitem_list");
  if (!list) return;
  ZDUserData* user = ZDUserData::getInstance();
  // The page is reused, so the rows of the previous question have to go first.
  list->removeAllItems();
  bool shortage = false;
  for (const auto& [id, required] : items) {
    list->pushBackDefaultItem();
    if (list->getItems().empty()) continue;
    kit::ui::Widget* row = list->getItems().back();
    zdsh_setImage(row->getChildByName("img"), zddh_getPlayerItemIconImageName(id),
                  kit::ui::ImageView::TextureResType::PLIST, false);
    auto* owned = row->getChildByName<kit::ui::Text>("num_user");
    if (!owned) continue;
    int have = 0;
    // Crystals and coins are listed under reserved item ids, but their amounts are kept apart from
    // the ordinary items and are read from there.
    if (id == qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_DIA)) {
      have = user->getDia();
    } else if (id == qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN)) {
      have = user->getCoin();
    } else {
      have = user->getNumPlayerItem(id);
    }
    // Owning exactly the required amount is enough: 10 of 10 stays white, 9 of 10 turns the row
    // red.
    const bool lacking = have < required;
    shortage = shortage || lacking;
    const kit::Color4B colour = lacking ? ZDGameCommon::COLOR_TEXT_RED_1 : kit::Color4B(255, 255, 255, 255);
    owned->setString(qm_itos(have));
    owned->setTextColor(colour);
    zdsh_setNodeText(row->getChildByName("num_required"), qm_itos(required));
    zdsh_setNodeText(row->getChildByName("name"), zddh_getPlayerItemName(id, mstPlayerItem.get(), mstBlock.get()));
    for (const char* name : {"num_required", "name", "slash"})
      if (auto* text = row->getChildByName<kit::ui::Text>(name)) text->setTextColor(colour);
  }
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_home_useitem_message"), message);

  kit::ui::Widget* ok = zdsh_widget(widgetNameMap, "g_stso_home_useitem_btn_ok");
  zdsh_setNodeText(ok, okLabel);
  // One lacking item is enough to disable OK, unless the caller asked for a button that can be
  // tapped regardless of the amounts.
  zdsh_setBtnEnable(ok, okAlways || !shortage);
  // OK reacts to one tap, so that a second tap while the page is leaving does not run onOk, and
  // with it the spending, twice.
  qm_setTapCallbackOneTapOnly(ok, [this, onOk, onClosed] {
    sendEvent("GAME_EVENT_BTN_OK");
    if (onOk) onOk();
    hideWidget(page("アイテム使用確認"), "アイテム使用確認消える", [onClosed] {
      if (onClosed) onClosed(false);
    });
  });
  kit::ui::Widget* cancel = zdsh_widget(widgetNameMap, "g_stso_home_useitem_btn_cancel");
  zdsh_setNodeText(cancel, cancelLabel);
  qm_setTapCallback(cancel, [this, onCancel, onClosed] {
    if (onCancel) onCancel();
    sendEvent("GAME_EVENT_BTN_CANCEL");
    hideWidget(page("アイテム使用確認"), "アイテム使用確認消える", [onClosed] {
      if (onClosed) onClosed(true);
    });
  });
  showWidget(page("アイテム使用確認"), "アイテム使用確認出現");
}
