// The battle's pet list behind the Tool button, the active skill's battle
// side and its skill-point cost.
#include <algorithm>
#include <utility>

#include "ZDGameCommon.h"
#include "battle/ZDScenePlayBattle.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstKouka.h"
#include "data/ZDMstPet.h"
#include "data/ZDPlayerItem.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/ui/ListView.h"
#include "kit/ui/TextBMFont.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperRewards.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Shows the party during the battle, and covers the active skill's effect and cost. The list joins
// two sources by slot: the play record gives ids, levels and kakusei data, petStatus gives the
// tool and the values behind the stats. showBattlePetList rebuilds everything on each opening, and
// drawBattlePetList also sets the callbacks that hide the page for the detail view or after the
// closing animation. The two skill methods do not use the list; they work from the pet on turn and
// the living pets' effects.
const char* const kPetListLayout = "ScenePlayUi_013.ExportJson";

kit::Node* petListPage(ZDScenePlay* scene) {
  auto root = scene->uiRoots.find("ScenePlayUi_013");
  return root == scene->uiRoots.end() ? nullptr : root->second->getChildByName("ペット一覧");
}

// Bitmap font labels take the string directly. Anything else, a missing child included, goes to
// zdsh_setNodeText.
void setText(kit::Node* item, const std::string& name, const std::string& text) {
  kit::Node* node = item ? item->getChildByName(name) : nullptr;
  if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(node)) {
    font->setString(text);
  } else {
    zdsh_setNodeText(node, text);
  }
}

}  // namespace

void ZDScenePlay::ImplBattle::showBattlePetList() {
  // Drawn before the page becomes visible, so the values of an earlier opening are not seen.
  drawBattlePetList();
  qm_safeSetVisible(petListPage(scene), true);
  qm_playAndSafeStop(kPetListLayout, "ペット一覧出現");
}

void ZDScenePlay::ImplBattle::drawBattlePetList() {
  const ZDPlayData* record = ZDPlayData::getInstance();
  const QMCSVData* petTable = scene->petMaster ? scene->petMaster->getData() : nullptr;
  if (auto* list = dynamic_cast<kit::ui::ListView*>(widget("g_petlist_list"))) {
    list->removeAllItems();
    for (int k = 0; k < ZDGameCommon::MAX_NUM_FOR_FIELD_PET && size_t(k) < record->petIds.size(); ++k) {
      const int petId = record->petIds[size_t(k)];
      // Empty slots get no item, but k stays the slot number. With slot 1 empty, the second item
      // shows slot 2.
      if (petId == 0) continue;
      kit::ui::Widget* item = qm_pushAndGetListModel(list);
      if (!item) break;
      const QMStringMap status = size_t(k) < petStatus.size() ? petStatus[size_t(k)] : QMStringMap();
      qm_safeSetVisible(item->getChildByName("leader"), k == 0);
      // The helper mark belongs to slot 3 of the party, not to the fourth item in the list.
      qm_safeSetVisible(item->getChildByName("helper"), k == 3);
      zdsh_setPetImage(item->getChildByName("img"), qm_itos(petId), "small");
      const std::string& toolId = qm_mvss(status, "tool_id", "");
      if (kit::Node* tool = item->getChildByName("img_tool")) {
        // Cleared first so that the item holds at most one tool sprite.
        tool->removeAllChildren();
        if (kit::Node* sprite = zdsh_createToolSprite(toolId)) tool->addChild(sprite);
      }
      const std::string name = petTable ? petTable->getVal(qm_itos(petId), "名前") : "";
      setText(item, "stso_name",
              name + "(" + zddh_getToolName(toolId, qm_stoir(qm_mvss(status, "tool_lv", ""), 0), scene->toolTable.get()) +
                  ")");
      const int level = size_t(k) < record->petLevels.size() ? record->petLevels[size_t(k)] : 0;
      setText(item, "lv", "Lv" + qm_itos(level));
      // The stats are doubles and lose their fraction here: 12.9 shows as 12.
      setText(item, "atk", qm_itos(int(getPetAttackForStatus(k))));
      setText(item, "avo", qm_itos(int(getPetAvoidForStatus(k))));
      setText(item, "cri", qm_itos(int(getPetCriticalForStatus(k))));
      // This is the maximum HP, not what the pet has left.
      setText(item, "hp", qm_itos(getPetMaxHP(k)));
      const ZDPetKakuseiData kakusei =
          size_t(k) < record->petKakuseiData.size() ? record->petKakuseiData[size_t(k)] : ZDPetKakuseiData();
      if (size_t(k) < petBaseKoukaIds.size()) {
        // The ids from before the kakusei change are used because the name lookup gets the kakusei
        // data itself. The changed ids are in petKoukaIds.
        const std::vector<int>& ids = petBaseKoukaIds[size_t(k)];
        for (size_t j = 0; j < ids.size(); ++j)
          setText(item, "kouka" + qm_itos(int(j)),
                  zddh_getPetKoukaNameWithKakusei(qm_itos(ids[j]), kakusei, kouka().getData()));
      }
      qm_addShadowAndOutlineToText(item, kit::Color4B(0, 0, 0, 255), kit::Size(2, -2), 0);
    }
  }

  std::string leaderName;
  std::string leaderExplain;
  // Only slot 0 supplies the leader skill. Without a pet there the texts stay empty and are still
  // written, which clears the labels.
  if (!record->petIds.empty() && record->petIds[0] > 0 && petTable) {
    const ZDActiveSkillKouka skill(petTable->getVal(qm_itos(record->petIds[0]), "スキル_討伐"));
    leaderName = qm_mvss(skill.mstData, "名称", "");
    leaderExplain = qm_mvss(skill.mstData, "効果", "");
  }
  zdsh_setNodeText(widget("g_stso_petlist_leader_name"), leaderName);
  zdsh_setNodeText(widget("g_petlist_leader_explain"), leaderExplain);

  qm_setTapCallback(widget("g_petlist_ben_detail"), [this] {
    zdsh_playSE("SE_001");
    qm_safeSetVisible(petListPage(scene), false);
    // The record is fetched at the tap, so the detail view gets its current contents.
    const ZDPlayData* hand = ZDPlayData::getInstance();
    zdsh_showPetKoukaList(kPetListLayout, scene->widgetMap, scene->petMaster.get(), kouka().getData(), hand->petIds,
                          hand->petLevels, hand->petKakuseiData, "battle",
                          [this] { qm_safeSetVisible(petListPage(scene), true); });
  });
  qm_setTapCallback(widget("g_stso_petlist_btn_close"), [this] {
    zdsh_playSE("SE_002");
    // The page is hidden in the animation's callback, since hiding it at once would cut the
    // animation off.
    qm_playAndSafeStop(kPetListLayout, "ペット一覧消える", [this] { qm_safeSetVisible(petListPage(scene), false); });
  });
}

// Plays only the visual side of the skill, and only for one type. done is called at once and does
// not wait for the effect.
void ZDScenePlay::ImplBattle::doBattleActiveSkill(std::function<void()> done) {
  kit::Vec2 p;
  kit::ui::Widget* pets = widget("g_Anim_disp_pets");
  kit::ui::Widget* thumb = widget("g_Anim_disp_pet_" + qm_itos(petTurnNumber));
  // The centre of the pet's thumbnail, converted through world space into the coordinates of the
  // node that will hold the effect.
  if (thumb && pets)
    p = pets->convertToNodeSpace(thumb->convertToWorldSpace(kit::Vec2(0, 0)) + qm_getNodeLocalCenterPt(thumb));
  if (scene->activeSkill.isType("攻撃力倍加")) {
    kit::armature::Armature* effect = kit::armature::Armature::create("Effect_Skill");
    // Set before the movement starts so that its frame events can trigger sounds.
    effect->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
    effect->setName("effect_skill");
    effect->setPosition(p.x - 10, p.y - 40);
    zdsh_playSE("SE_211");
    qm_armSafePlay(effect, "ダブルアップ", {});
    if (pets) pets->addChild(effect, 1000);
  }
  if (done) done();
}

int ZDScenePlay::ImplBattle::getUsedSkillPointForActiveSkill() const {
  const QMGameParameter* table = QMGameParameter::getInstance();
  const int cost = table ? table->getInt("スキル実行に必要なスキルポイント", 0) : 0;
  // The strongest effect among living pets, cut to a whole number, so the cost can change when a
  // pet falls.
  const int v = int(kouka().getMaxKoukaValForBattle(getLivingPetKoukaIds(), 5, 0, nullptr));
  return zdbt_skillPointCost(cost, v);
}
