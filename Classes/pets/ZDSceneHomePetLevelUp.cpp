// Level-ups and awakening: the panel chain that works off petLevelUpQueue,
// the awakening roll after each panel, the grant of grow and awakening ranks
// to pets of old saves, and the redraw of the pet screens after feeding.
#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/armature/Armature.h"
#include "kit/ui/ListView.h"
#include "pets/ZDPetLevelUp.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperResources.h"

namespace {

// Without a tuning object each value reads as 0. In tryKakusei that gives a denominator of 0,
// which ends the roll without an awakening.
int tuningInt(const std::string& key, unsigned index) {
  const QMGameParameter* tuning = QMGameParameter::getInstance();
  return tuning ? tuning->getInt(key, index) : 0;
}

}  // namespace

// Makes one awakening roll and returns either nothing or a single effect id. A success is written
// to the user data straight away; save only decides whether it is also saved here, so a caller
// making many rolls can pass false and save once at the end.
std::vector<std::string> ZDSceneHome::tryKakusei(const std::string& userPetId, int level, int kakuseiRank, bool save) {
  // Rank S reads index 0 of the tuning row, the rank below it index 1, and so on. A rank above S
  // would give a negative index, which the unsigned cast would turn into a huge one, so it ends
  // here.
  const int rankIndex = ZDGameCommon::PET_KAKUSEI_RANK_S - kakuseiRank;
  if (rankIndex < 0) return {};
  const int threshold = tuningInt("覚醒率_Lv" + qm_itos(level), static_cast<unsigned>(rankIndex));
  // A denominator below 1 leaves no number to draw: it means no awakening.
  const int denominator = tuningInt("覚醒率分母", 0);
  if (denominator < 1) return {};
  // Held by reference so that the draws advance the shared engine. A copy would start from the
  // same state on each call and repeat its numbers.
  std::mt19937& engine = zdpl_kakuseiEngine();
  // The draw runs from 1 to the denominator inclusive, so a threshold of 30 with a denominator of
  // 1000 succeeds in 30 of 1000 cases. A threshold of 0 can't succeed, as the lowest draw is 1.
  if (std::uniform_int_distribution<int>(1, denominator)(engine) > threshold) return {};

  ZDUserData* user = ZDUserData::getInstance();
  ZDPetKakuseiData kakusei = user->getPetKakuseiData(userPetId);
  const int most = tuningInt("効果ごとの覚醒可能数", 0);
  std::vector<std::string> candidates;
  if (mstPet) {
    // After a level-up panel the caller passes the level before the gain, so level + 1 is the
    // level just reached: going from 4 to 5, it passes 4 and the effects are asked for with 5.
    for (const std::string& id : mstPet->getPetKoukaIds(user->getPetIdFromUserPetId(userPetId), level + 1)) {
      if (id.empty() || id == "0") continue;
      if (mstKouka && mstKouka->getVal(id, "非覚醒") == "1") continue;
      // An effect already awakened as often as the tuning allows drops out. One that was never
      // awakened has no entry and stays in.
      const auto count = kakusei.find(id);
      if (count != kakusei.end() && count->second >= most) continue;
      candidates.push_back(id);
    }
  }
  // Has to come before the draw below: on an empty list, size() - 1 would wrap around to the
  // largest size_t.
  if (candidates.empty()) return {};
  const std::string chosen =
      candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(engine)];
  kakusei[chosen] += 1;
  user->setPetKakuseiData(userPetId, kakusei);
  if (save) user->saveInBackground([] {});
  return {chosen};
}

// Gives default ranks to pets that have no entry in petGrowRank, along with the awakening rolls
// they would have had. That dictionary alone decides who is missing, so once it is stored a pet
// isn't handled again. With none missing it returns without saving.
void ZDSceneHome::updateGrowAndKakuseiData() {
  ZDUserData* user = ZDUserData::getInstance();
  IQMUserData* store = user->getData();
  IQMUserData::StringMap growRanks = store->getDictionary("petGrowRank");
  IQMUserData::StringMap kakuseiRanks = store->getDictionary("petKakuseiRank");
  std::vector<std::string> missing;
  for (const std::string& id : user->getUserPetIdsAll())
    if (growRanks.count(id) == 0) missing.push_back(id);
  if (missing.empty()) return;
  for (const std::string& id : missing) {
    growRanks[id] = qm_itos(ZDGameCommon::DEFAULT_PET_GROW_RANK);
    kakuseiRanks[id] = qm_itos(ZDGameCommon::DEFAULT_PET_KAKUSEI_RANK);
    const int level = zddh_getPetLv(user->getPetExp(id));
    // One roll per level the pet has, so a pet at level 5 gets five, all made with the chance for
    // level 5. The rank is passed in because the dictionaries are written back only after the
    // loop, and saving is left to the single call at the end.
    for (int roll = 0; roll < level; ++roll) tryKakusei(id, level, ZDGameCommon::DEFAULT_PET_KAKUSEI_RANK, false);
  }
  store->setDictionary("petGrowRank", growRanks);
  store->setDictionary("petKakuseiRank", kakuseiRanks);
  user->saveInBackground([] {});
}

// Shows one panel for the front of petLevelUpQueue and returns. Closing the panel removes the
// entry, rolls for an awakening and calls this method again, directly or through
// showKakuseiEffect, until the queue is empty. Only then does onEnd run, so it has to be handed
// along each path of the chain.
void ZDSceneHome::startPetLevelUpAnimation(Callback onEnd) {
  kit::ui::Widget* levelUpPage = zdpet_page(pageMap, "ペットLvUP");
  if (petLevelUpQueue.empty()) {
    qm_safeSetVisible(levelUpPage, false);
    if (onEnd) onEnd();
    return;
  }
  // Copied out of the queue, since the entry is popped before the values have had their last use.
  const std::string userPetId = petLevelUpQueue.front().first;
  const int level = petLevelUpQueue.front().second;
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_PET_LV_UP");
  ZDUserData* user = ZDUserData::getInstance();
  // Level 1 has nothing below it, so it is compared with itself.
  const int before = std::max(1, level - 1);
  const std::string cap = qm_itos(user->getPetMaxLv(userPetId));
  if (kit::Node* frame = zdsh_widget(widgetNameMap, "g_petlevelup_frame_level")) {
    zdpet_setText(frame->getChildByName<kit::ui::Widget>("b_lv"), qm_itos(before) + "/" + cap);
    zdpet_setText(frame->getChildByName<kit::ui::Widget>("a_lv"), qm_itos(level));
    zdpet_setText(frame->getChildByName<kit::ui::Widget>("a_maxlv"), "/" + cap);
  }
  if (kit::Node* frame = zdsh_widget(widgetNameMap, "g_petlevelup_frame_stamina")) {
    const std::string petId = user->getPetIdFromUserPetId(userPetId);
    const int base = mstPet ? qm_stoir(mstPet->getData()->getVal(petId, "スタミナ"), 0) : 0;
    const int rank = user->getPetGrowRank(userPetId);
    zdpet_setText(frame->getChildByName<kit::ui::Widget>("b_stamina"),
                  qm_itos(zddh_getPetStaminaByLevel(before, base, rank)));
    zdpet_setText(frame->getChildByName<kit::ui::Widget>("a_stamina"),
                  qm_itos(zddh_getPetStaminaByLevel(level, base, rank)));
  }
  if (auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_petlevelup_list")) {
    list->removeAllItems();
    const std::vector<std::string> lines =
        zdpl_levelUpKoukaLines(mstPet.get(), mstKouka.get(), userPetId, before, level);
    // The list gets four rows whatever the number of lines. With two lines, rows 0 and 1 take the
    // text and rows 2 and 3 lose their label but keep the row; lines beyond the fourth aren't
    // shown.
    for (size_t row = 0; row < 4; ++row) {
      list->pushBackDefaultItem();
      kit::ui::Widget* item = list->getItem(row);
      if (!item) continue;
      if (row < lines.size()) {
        zdpet_setText(item->getChildByName<kit::ui::Widget>("label"), lines[row]);
      } else if (kit::Node* label = item->getChildByName("label")) {
        label->removeFromParent();
      }
    }
  }
  drawPetDetailPetKouka(userPetId);
  showWidget(levelUpPage, "ペットLvUP出現");
  kit::ui::Widget* bg = levelUpPage ? levelUpPage->getChildByName<kit::ui::Widget>("bg") : nullptr;
  if (!bg) return;
  // The tap handler turns touch off when it closes the panel, so it must be turned on again for
  // the next entry.
  bg->setTouchEnabled(true);
  qm_setTapCallback(bg, [this, bg, levelUpPage, userPetId, before, onEnd] {
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
    // A second tap during the closing animation would run the handler again and take another entry
    // off the queue.
    bg->setTouchEnabled(false);
    hideWidget(levelUpPage, "ペットLvUP消える", [this, userPetId, before, onEnd] {
      if (!petLevelUpQueue.empty()) petLevelUpQueue.pop_front();
      const std::vector<std::string> awakened =
          tryKakusei(userPetId, before, ZDUserData::getInstance()->getPetKakuseiRank(userPetId), true);
      if (awakened.empty()) {
        startPetLevelUpAnimation(onEnd);
        return;
      }
      showKakuseiEffect(userPetId, awakened.front(), onEnd);
    });
  });
}

// Runs after tryKakusei has stored the awakening, so the total and the effect list drawn here
// already include it. Closing the panel returns to startPetLevelUpAnimation for the next queued
// level.
void ZDSceneHome::showKakuseiEffect(const std::string& userPetId, const std::string& koukaId, Callback onEnd) {
  kit::ui::Widget* kakuseiPage = zdpet_page(pageMap, "ペット覚醒");
  zdpet_setText(widgetNameMap, "g_stso_petdetail_total_kakusei",
                QMStrings::getString("s274", {{"__n__", qm_itos(ZDUserData::getInstance()->getNumTotalKakusei(userPetId))}}));
  drawPetDetailPetKouka(userPetId);
  showWidget(kakuseiPage, "ペット覚醒演出出現");
  // Both ways into the panel share this step: after the effect has played, when its armature is
  // removed first, and directly with null when there is no armature.
  auto shown = [this, kakuseiPage, koukaId, onEnd](kit::Node* armature) {
    if (armature) armature->removeFromParent();
    zdpet_setText(widgetNameMap, "g_petkakusei_kouka_name",
                  zddh_getKakuseiKoukaName(mstKouka ? mstKouka->getVal(koukaId, "名称") : "", 1));
    zdsh_playSE("SE_401");
    showWidget(kakuseiPage, "ペット覚醒出現");
    if (kit::ui::Widget* panel = zdsh_widget(widgetNameMap, "g_petkakusei_panel")) {
      // Limited to one tap because each run restarts the level-up chain; a second would set two
      // chains going on the same queue.
      qm_setTapCallbackOneTapOnly(panel, [this, kakuseiPage, onEnd] {
        zdsh_playSE("SE_002");
        hideWidget(kakuseiPage, "ペット覚醒消える", [this, onEnd] { startPetLevelUpAnimation(onEnd); });
      });
    }
  };
  kit::ui::Widget* holder = zdsh_widget(widgetNameMap, "g_petkakusei_effect");
  kit::armature::Armature* armature = holder ? kit::armature::Armature::create("Effect_Home") : nullptr;
  // A missing holder or armature skips just the effect. The panel still has to come up, as its tap
  // is what carries the chain on to onEnd.
  if (!armature) {
    shown(nullptr);
    return;
  }
  armature->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
  holder->addChild(armature);
  qm_armSafePlay(armature, "ペット覚醒", [shown, armature] { shown(armature); });
}

// Redraws from stored data, so it belongs after the feeding has been written to the user data. Of
// the grids, only those currently drawn are refreshed.
void ZDSceneHome::drawAfterFeed() {
  drawHomePetsHungerIcon();
  updatePetListPages();
  drawPartySet();
}
