// What rewards the player on the way: the item cells (stamina, skill points,
// time), the treasure chest that ends an ordinary field with the draw of its
// treasure, and the announcement of a floor's nest.
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "ZDGameCommon.h"
#include "data/ZDMstItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/Sprite.h"
#include "kit/armature/Armature.h"
#include "play/ZDPlaySteps.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace {

// Applies the gain of an item cell, opens the chest at the end of a field, draws a treasure id and
// announces a nest or vein on the current floor. The presenting methods build their nodes, start
// an action or armature movement and report through the done callback they were given, which is
// how the dig goes on. doItem works on shared state such as skillPoints and timeLimit and then has
// the matching gauge or timer redrawn. decideTreasureItemId is separate from that flow: it only
// picks an id from the field row by weight and returns it.
void send(const char* event, void* data = nullptr) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event, data);
}

// A new "Effect_Item" under the holder that plays the movement and then
// removes itself.
void playItemEffect(kit::Node* holder, const std::string& movement) {
  if (!holder) return;
  kit::armature::Armature* effect = kit::armature::Armature::create("Effect_Item");
  holder->addChild(effect);
  zdps_playArmature(effect, movement, [effect] { effect->removeFromParent(); });
}

}  // namespace

// Shows the item's picture at the player first and applies its effect half a second later. The
// three kinds are tested one after another without else, so an id that matched two of them would
// get both effects. done must be callable, as it is handed on without a check.
void ZDScenePlay::doItem(ZDFieldObject* item, std::function<void()> done) {
  qm_armSafePlay(playerArmature, "歩き", {});
  kit::Node* atPlayer = holder("g_Anim_player");
  dispObjectNode = kit::Node::create();
  atPlayer->addChild(dispObjectNode);
  kit::Sprite* img = kit::Sprite::createWithSpriteFrameName("fobj" + std::to_string(item->objectId) + ".png");
  // A missing frame gives an empty sprite, so the settings below still have a node to work on.
  if (!img) img = kit::Sprite::create();
  img->setName("img");
  img->setAnchorPoint(kit::Vec2(0.5f, 0));
  img->setScale(ZDGameCommon::FIELD_OBJECT_SCALE_IN_DISP);
  dispObjectNode->addChild(img);
  // Lets a fade that an action applies to the holder node reach the picture inside it.
  dispObjectNode->setCascadeOpacityEnabled(true);
  // The node starts hidden and nothing else in this method shows it; its appearance is left to the
  // action.
  dispObjectNode->setVisible(false);
  if (kit::Action* appear = actionReader ? actionReader->getAction("アイテム出現") : nullptr)
    dispObjectNode->runAction(appear);

  // The value calculations need the position of this cell in the route, so it is copied now and
  // not read when the delay ends.
  const int routeIndex = routeStep;
  qm_delay(
      0.5f,
      [this, item, atPlayer, routeIndex, done] {
        const ZDMstItem* items = fieldMasters->itemMaster.get();
        const int id = item->objectId;
        auto hideDrawable = [item] { qm_safeSetVisible(item->getDrawable(), false); };
        auto advance = [this](std::initializer_list<const char*> quests) {
          ZDUserData* user = ZDUserData::getInstance();
          // A quest advances by one only if it is among dailyQuestIds; the others in the list are
          // passed over.
          for (const char* quest : quests)
            if (user && dailyQuestIds.count(quest)) user->increaseQuestDailyValue(quest, 1);
        };
        if (items->isStaminaRecovery(id)) {
          hideDrawable();
          std::vector<int> applied;
          const int v = getStaminaRecoveryValueTotal(item, routeIndex, applied);
          staminaRecoveryWithAnimation(v, {});
          advance({"130", "250"});
          playItemEffect(atPlayer, "スタミナ");
          // Filled after the recovery call, so the second number is the stamina read at that
          // point. The event receives a pointer to this local vector, so a listener must not keep
          // it.
          std::vector<int> values{v, getStamina()};
          send("GAME_EVENT_ITEM_STAMINA_RECOVERY", &values);
        }
        if (items->isSkillPointUp(id)) {
          std::vector<int> applied;
          const int v = getSkillPointUpValueTotal(item, routeIndex, applied);
          // Capped at the maximum: with 95 of 100 points and a gain of 10 the gauge stands at 100,
          // while the event still reports 10 as the gain.
          skillPoints = std::min(maxSkillPoints, skillPoints + v);
          hideDrawable();
          drawSkillGauge();
          advance({"140", "260"});
          playItemEffect(atPlayer, "スキル");
          std::vector<int> values{v, skillPoints};
          send("GAME_EVENT_ITEM_SKILL_POINT_UP", &values);
        }
        if (items->isTimeRecovery(id)) {
          std::vector<int> applied;
          // The limit grows and the elapsed time stays untouched; the remaining time is the
          // difference of the two.
          timeLimit += getTimeExtensionValueTotal(item, routeIndex, applied);
          drawTimerTime();
          hideDrawable();
          playItemEffect(atPlayer, "タイマー");
          send("GAME_EVENT_ITEM_TIME_EXTENSION");
        }
        qm_armSafePlay(playerArmature, "アイテム取得", {});
        // In the dig, done leads to the next cell, so it starts on a fresh frame and not inside
        // this delayed callback.
        qm_doNextFrame(done, this);
      },
      this);
}

void ZDScenePlay::doTreasureOpen(std::function<void()> done) {
  const float w = ZDGameCommon::FIELD_OBJECT_WIDTH;
  const float h = ZDGameCommon::FIELD_OBJECT_HEIGHT;
  const float s = ZDGameCommon::FIELD_OBJECT_SCALE;
  ZDFieldObject* chest = routeObjects.empty() ? nullptr : routeObjects.back();
  // Without a route the chest falls back to id 800. The picture of the open chest is looked up ten
  // ids higher, so 800 pairs with 810.
  const int chestId = chest ? chest->objectId : 800;
  kit::Node* node = kit::Node::create();
  holder("g_dispfobj")->addChild(node, 0);
  auto effect = [node, w] {
    kit::armature::Armature* armature = kit::armature::Armature::create("Effect_Disp_Block");
    armature->setVisible(false);
    armature->setPosition(w / 2, -50);
    node->addChild(armature);
    return armature;
  };
  // The order of creation matters: back effect, chest, front effect. As siblings of equal order
  // they are drawn in that sequence, which puts the chest between the two effects.
  kit::armature::Armature* back = effect();
  kit::Node* box = kit::Node::create();
  box->setScale(s);
  node->addChild(box);
  auto picture = [box, w, h, s](const std::string& frame, const char* name) {
    kit::Sprite* sprite = kit::Sprite::createWithSpriteFrameName(frame);
    if (!sprite) sprite = kit::Sprite::create();
    sprite->setName(name);
    // The box is scaled by s, so positions inside it are divided by s. With w 100 and s 2 the
    // sprite sits at 25 in the box, which is 50 in the outer node.
    sprite->setPosition(w / 2 / s, h / 2 / s);
    box->addChild(sprite);
    return sprite;
  };
  kit::Sprite* closed = picture(zdsh_getImgNameFieldObject(std::to_string(chestId), "fobj800.png"), "closed");
  kit::Sprite* opened = picture(zdsh_getImgNameFieldObject(std::to_string(chestId + 10), "fobj810.png"), "opened");
  opened->setVisible(false);
  kit::armature::Armature* front = effect();

  auto open = [closed, opened, back, front] {
    send("GAME_EVENT_TREASURE_BOX_OPENED");
    closed->setVisible(false);
    opened->setVisible(true);
    back->setVisible(true);
    front->setVisible(true);
    qm_armSafePlay(back, "宝箱オープン_後ろ", {});
    qm_armSafePlay(front, "宝箱オープン_前", {});
  };
  node->setVisible(false);
  kit::Action* action = actionReader ? actionReader->getAction("演出部宝箱オープン") : nullptr;
  if (!action) {
    // Without the presentation the chest opens at once and the dig ends.
    open();
    if (done) done();
    return;
  }
  // The action reports its progress as text: "open" swaps the pictures and "finished" ends the
  // scene. The callback is registered before the action runs, so the first report is not missed.
  actionReader->setCallback("演出部宝箱オープン", [open, done](const std::string& text) {
    if (text == "open") {
      open();
    } else if (text == "finished" && done) {
      done();
    }
  });
  node->runAction(action);
}

// Draws among up to five slots of the field row, each an id with its weight. An empty string means
// no treasure.
std::string ZDScenePlay::decideTreasureItemId(const std::string& fieldId) {
  ZDUserData* user = ZDUserData::getInstance();
  const size_t unknown = user ? user->getUnknownCollectionIds(fieldId).size() : 0;
  std::unordered_map<int, int> weights;
  for (int i = 1; i <= 5; ++i) {
    const std::string& id = qm_mvss(fieldRow, "宝ID" + std::to_string(i), "");
    // Id 40 takes part only while the field still has unknown collection ids; without user data
    // the count is 0 and the id drops out too.
    if (id == "40" && unknown == 0) continue;
    // emplace keeps the first entry of a key, so an id listed twice with weights 30 and 20 enters
    // the draw with 30, not 50.
    weights.emplace(qm_stoir(id, 0), qm_stoir(qm_mvss(fieldRow, "宝比" + std::to_string(i), ""), 0));
  }
  const int k = qm_getTargetByRatioData(weights, rng);
  return k == 0 ? "" : std::to_string(k);
}

// A floor without an entry in floorNestKinds leaves the frame hidden and calls done at once;
// otherwise done waits for the end of the announcement.
void ZDScenePlay::doNestCheck(std::function<void()> done) {
  kit::ui::Widget* frame = zdsh_widget(widgetMap, "g_nest_frame");
  qm_safeSetVisible(frame, false);
  auto found = field->map.floorNestKinds.find(currentFloor());
  if (found == field->map.floorNestKinds.end()) {
    if (done) done();
    return;
  }
  qm_safeSetVisible(frame, true);
  const std::string& kind = found->second;
  // Any kind other than the two nests is announced as a vein. The two nests differ in their
  // movement but share one event.
  const char* name = kind == "monsterNest" ? "モンスターネスト" : kind == "trapNest" ? "罠ネスト" : "鉱脈発見";
  send(kind == "monsterNest" || kind == "trapNest" ? "GAME_EVENT_MONSTER_NEST" : "GAME_EVENT_VEIN");
  kit::armature::Armature* armature = kit::armature::Armature::create("Anim_Play");
  armature->setPosition(ZDGameCommon::SCREEN_WIDTH / 2, ZDGameCommon::SCREEN_HEIGHT / 2);
  (frame ? static_cast<kit::Node*>(frame) : this)->addChild(armature);
  qm_playAndSafeStop("ScenePlayUi_001.ExportJson", name);
  zdps_playArmature(armature, name, [armature, frame, done] {
    armature->removeFromParent();
    qm_safeSetVisible(frame, false);
    if (done) done();
  });
}
