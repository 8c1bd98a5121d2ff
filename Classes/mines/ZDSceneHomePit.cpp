// The pit corner of the home page: a stock of digs that refills over time;
// a tap spends one, adds a random count of the chosen target mineral to the
// player's items, raises the score and throws a burst of pieces that fall
// under physics onto an invisible floor and are collected a few seconds
// later. Two seconds after the last dig the score counts up, the reminder
// is set when many digs are missing, the badges are redrawn and a title
// rank-up plays when the score crossed a title.
//
// Pieces are category 1 and collide with category 2 only, the floor
// category 2 colliding with category 1, so pieces never hit one another.
#include <algorithm>
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPlayer.h"
#include "data/ZDFieldObjectIds.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/armature/Armature.h"
#include "kit/physics/PhysicsBody.h"
#include "mines/ZDPitRules.h"
#include "mines/ZDPitScreenState.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDScenePieces.h"

namespace {

constexpr size_t kPoolLimit = 20;
constexpr unsigned kPieceCategory = 1;
constexpr unsigned kFloorCategory = 2;
const char* const kPendingStep = "pitDelayExecute";
const char* const kAlwaysDig = "常に鉱脈を掘れる";

void send(const char* event) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event);
}

bool debugSwitch(const char* name) {
  return QMDebugConfig::isCreated() && QMDebugConfig::getInstance()->getBool(name);
}

bool configBool(const char* key) { return QMUserConfig::getInstance() && QMUserConfig::getInstance()->getBool(key); }

kit::Node* widget(ZDSceneHome* home, const std::string& name) { return zdsh_widget(home->widgetNameMap, name); }

void runNamedAction(ZDSceneHome* home, kit::Node* node, const std::string& name) {
  if (!node || !home->actionReader) return;
  if (kit::Action* action = home->actionReader->getAction(name)) node->runAction(action);
}

// The dig that waits for its after-dig step: the score before the first of
// the digs made while it waited (a quick dig replaces the step, but the
// score it started from stays), and whether one of them started a tutorial.
class PendingDigStep : public kit::Node {
 public:
  static PendingDigStep* create(int64_t oldScore, bool tutorialStarted) {
    auto* step = new PendingDigStep();
    step->oldScore = oldScore;
    step->tutorialStarted = tutorialStarted;
    step->setName(kPendingStep);
    step->autorelease();
    return step;
  }
  int64_t oldScore = 0;
  bool tutorialStarted = false;
};

// The count text and the parts of the corner that show only while digs are left.
void drawAvailable(ZDSceneHome* home, int available) {
  zdsh_setNodeText(widget(home, "g_home_num_pit_avl"), QMStrings::getString("s232", {"__n__", qm_itos(available)}));
  qm_safeSetVisible(widget(home, "g_home_num_pit_avl_frame"), available > 0);
  if (kit::Node* image = widget(home, "g_home_pit_image"))
    qm_safeSetVisible(image->getChildByName("arm"), available > 0);
}

void afterDig(ZDSceneHome* home, int64_t oldScore, int64_t newScore, bool tutorialStarted) {
  ZDUserData* user = ZDUserData::getInstance();
  home->drawScoreInHome(newScore, oldScore);

  if (configBool("notification") && configBool("noti_pit")) {
    const int delay = ZDPitRules::reminderDelaySeconds(user->getNumPitAvailable());
    if (delay > 0) {
      QMPlatformUtils::LocalNotificationParameter reminder;
      reminder.firstText = QMStrings::getString("s235");
      reminder.secondText = QMStrings::getString("s234");
      reminder.fireTime = qm_getDateStrByFormat(qm_getTimestamp() + delay, "%Y-%m-%d %H:%M:%S");
      QMPlatformUtils::setLocalNotification(ZDGameCommon::LOCAL_NOTIFICATION_TAGS.at("pit"), reminder);
    }
  }

  home->drawGMenuQuestBadge();
  home->drawGMenuHomeBadge();

  kit::Node* homePage = home->pageMap.count("ホーム") ? home->pageMap["ホーム"] : nullptr;
  if (!tutorialStarted && homePage && homePage->isVisible() && home->currentMenuName == "ホーム") {
    const QMCSVData* titles = home->mstTitle.get();
    if (zddh_getTitleOfHonor(titles, oldScore) != zddh_getTitleOfHonor(titles, newScore)) {
      home->updateUserTitleData();
      home->doTitleRankUPEffect(oldScore, newScore);
      home->drawGMenuHomeBadge();
    }
  }
  if (kit::Node* pending = home->getChildByName(kPendingStep)) pending->removeFromParent();
}

void dig(ZDSceneHome* home, const ZDPitRules::StringMap& ranks, bool alwaysDig) {
  ZDUserData* user = ZDUserData::getInstance();
  const int available = user->getNumPitAvailable();
  // The first tap after the clock refilled digs only shows the new count.
  if (available < ZDGameCommon::MAX_NUM_PIT_AVL && user->pitAvlRecovery() > 0) {
    zdsh_setNodeText(widget(home, "g_home_num_pit_avl"),
                     QMStrings::getString("s232", {"__n__", qm_itos(user->getNumPitAvailable())}));
    return;
  }
  const std::string target = ZDPitScreenState::selectedPitItemId;
  if ((available <= 0 && !alwaysDig) || target.size() != 4) return;

  const int level = ZDPitRules::rankLevel(ranks, target);
  const int count = ZDPitRules::drawYield(ZDPitRules::baseYield(home->mstPit.get(), target, level), home->pitRandom);
  user->increaseNumPitUsed(target, 1);
  if (available == ZDGameCommon::MAX_NUM_PIT_AVL) user->getData()->setString("last_pit_recovered_ts", qm_itos(qm_getTimestamp()));
  const int left = std::max(0, available - 1);
  user->setNumPitAvailable(left);
  drawAvailable(home, left);

  send("GAME_EVENT_KOUSEKI_DESTROYED");
  home->doKousekiExplotion(target, count);
  const bool tutorialStarted = home->doTutorialPitIfNeeded();

  user->increasePlayerItem(target, count);
  const int64_t scoreOld = user->getScore();
  const auto mineral = zddh_getMineralDataFromPlayerItemId(target);
  const int64_t scoreNew =
      scoreOld + zddh_calcMineralScore(home->mstBlock.get(), target.substr(0, 3), mineral.second, count);
  user->setScore(scoreNew);

  // A dig within the wait of an earlier one replaces that one's step, and
  // keeps the score the waiting step started from, so that a title crossed
  // by the earlier dig is still seen.
  int64_t stepOld = scoreOld;
  bool stepTutorial = tutorialStarted;
  if (auto* pending = dynamic_cast<PendingDigStep*>(home->getChildByName(kPendingStep))) {
    stepOld = pending->oldScore;
    stepTutorial = stepTutorial || pending->tutorialStarted;
    pending->removeFromParent();
  }
  PendingDigStep* step = PendingDigStep::create(stepOld, stepTutorial);
  home->addChild(step);
  qm_delay(2.0f, [home, stepOld, scoreNew, stepTutorial] { afterDig(home, stepOld, scoreNew, stepTutorial); }, step);
}

kit::Sprite* spriteOfFrame(const std::string& frame, const std::string& fallback) {
  kit::SpriteFrameCache* frames = kit::SpriteFrameCache::getInstance();
  kit::Sprite* sprite = kit::Sprite::createWithSpriteFrameName(frames->getSpriteFrameByName(frame) ? frame : fallback);
  return sprite ? sprite : kit::Sprite::create();
}

kit::PhysicsBody* makePieceBody() {
  kit::PhysicsBody* body = kit::PhysicsBody::createBox(kit::Size(30, 30), kit::PhysicsMaterial(0, 1.0f, 0.05f));
  if (!body) return nullptr;
  body->setRotationEnable(true);
  body->setCategoryBitmask(kPieceCategory);
  body->setCollisionBitmask(kFloorCategory);
  return body;
}

int parameter(const char* key) {
  return QMGameParameter::getInstance() ? QMGameParameter::getInstance()->getInt(key, 0) : 0;
}

// A random integer of [a, b] whichever way round the tuning gives them.
int randomBetween(int a, int b, std::mt19937& random) {
  return std::uniform_int_distribution<int>(std::min(a, b), std::max(a, b))(random);
}

void collectPiece(ZDSceneHome* home, kit::Sprite* sprite, int index, const std::string& mineral, bool oneOff) {
  if (home->currentMenuName == "ホーム" && index % 3 == 0)
    send(ZDFieldObjectIds::isKouseki(qm_stoir(mineral, 0)) ? "GAME_EVENT_GET_KOUSEKI" : "GAME_EVENT_GET_JEWEL");

  kit::armature::Armature* effect = zdsh_hiddenPoolNode(home->pitPieceEffectPool);
  bool effectOneOff = false;
  if (!effect) {
    if (kit::Node* holder = widget(home, "g_home_frame_effects")) {
      effect = kit::armature::Armature::create("Effect_Piece");
      holder->addChild(effect);
      effectOneOff = !zdsh_intoPool(home->pitPieceEffectPool, effect, kPoolLimit);
    }
  }
  zdsh_playPieceEffect(effect, sprite->getPosition(), effectOneOff);
  zdsh_collectPhysicsPiece(sprite, oneOff);
}

}  // namespace

void ZDSceneHome::onEnterPit() {
  ZDPitScreenState::pitListMode = "select";
  ZDPitScreenState::focusedPitItem = nullptr;

  QMUserConfig* config = QMUserConfig::getInstance();
  std::string selected = config ? config->getString("selected_pit_playerItemId") : "";
  if (selected.empty() || !ZDUserData::getPlayerItemSets().count(selected)) {
    selected = "1000";
    if (config) config->setString("selected_pit_playerItemId", selected);
  }
  ZDPitScreenState::selectedPitItemId = selected;
  // The pit's own pictures: its corner, the rank letters and the pieces.
  zdsh_addSpriteFrames("tex_Pit.plist", "tex_Pit.png");

  // The floor the pieces land on, in the layer's space (the scene's, as the
  // layer sits at the origin); the layer is not in its scene yet.
  kit::Node* floor = kit::Node::create();
  floor->setName("pitFloor");
  floor->setPosition(kit::Director::getInstance()->getWinSize().width * 0.5f, -350);
  if (kit::PhysicsBody* body = kit::PhysicsBody::createBox(kit::Size(2000, 1100), kit::PhysicsMaterial(0.1f, 0.5f, 0.5f))) {
    body->setDynamic(false);
    body->setCategoryBitmask(kFloorCategory);
    body->setCollisionBitmask(kPieceCategory);
    floor->setPhysicsBody(body);
  }
  addChild(floor, 1000);
}

void ZDSceneHome::drawPit() {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  if (user->pitAvlRecovery() > 0) user->saveInBackground([] {});
  const int available = user->getNumPitAvailable();
  zdsh_setNodeText(widget(this, "g_home_num_pit_avl"), QMStrings::getString("s232", {"__n__", qm_itos(available)}));

  if (kit::Node* balloon = widget(this, "g_home_num_pit_avl_frame")) {
    balloon->setVisible(available > 0);
    balloon->stopAllActions();
    balloon->setPosition(1701, 394);
    runNamedAction(this, balloon, "採掘場吹き出し");
  }

  if (kit::Node* image = widget(this, "g_home_pit_image")) {
    auto* arm = dynamic_cast<kit::armature::Armature*>(image->getChildByName("arm"));
    if (!arm) {
      arm = kit::armature::Armature::create("Effect_Pit");
      arm->setPosition(qm_getNodeLocalCenterPt(image));
      arm->setName("arm");
      image->addChild(arm);
    }
    arm->setVisible(available > 0);
    if (available < 1) {
      qm_armSafeStop(arm);
    } else {
      qm_armSafePlay(arm, "タップ可", nullptr);
    }
  }

  if (kit::Node* frame = widget(this, "g_tutorial_pit_select_frame")) {
    frame->setVisible(false);
    frame->stopAllActions();
    runNamedAction(this, frame, "フェード点滅");
  }

  const std::string& target = ZDPitScreenState::selectedPitItemId;
  zdsh_setImage(widget(this, "g_home_target_kouseki_icon"), zddh_getPlayerItemIconImageName(target),
                kit::ui::ImageView::TextureResType::PLIST, false);
  const int quality = zddh_getMineralDataFromPlayerItemId(target).second;
  qm_safeSetVisible(widget(this, "g_home_target_kouseki_icon_hq"), quality == 1);
  qm_safeSetVisible(widget(this, "g_home_target_kouseki_icon_pq"), quality == 2);

  IQMUserData* store = user->getData();
  if (kit::Node* mark = widget(this, "g_home_target_kouseki_new_icon")) {
    const bool fresh =
        ZDPitRules::hasNewTarget(ZDUserData::getPlayerItemSets(), store->getDictionary("pit_num_used"), mstPit.get());
    mark->setVisible(fresh);
    if (fresh) {
      mark->stopAllActions();
      mark->setPosition(92, 85);
      runNamedAction(this, mark, "ねらいNEWアイコン");
    }
  }

  const ZDPitRules::StringMap ranks = store->getDictionary("pit");
  const bool alwaysDig = debugSwitch(kAlwaysDig);
  tapHandlers.erase("pit");
  tapHandlers["pit"] = {widget(this, "g_home_pit"), [this, ranks, alwaysDig] { dig(this, ranks, alwaysDig); }};
  tapHandlers.erase("pit_select");
  tapHandlers["pit_select"] = {widget(this, "g_home_pit_select"), [this] {
                                 send("GAME_EVENT_BTN_OK");
                                 drawPitListBase();
                                 drawPitListSelect();
                                 showWidget(pageMap.count("採掘物選択") ? pageMap["採掘物選択"] : nullptr,
                                            "採掘物選択出現", [this] { doTutorialPitSelectIfNeeded(); });
                               }};
}

void ZDSceneHome::doKousekiExplotion(const std::string& itemId, int count) {
  if (count <= 0 || itemId.size() != 4) return;
  kit::Node* parent = widget(this, "g_home_frame_pieces");
  if (!parent) return;
  const std::string mineral = itemId.substr(0, 3);
  const bool jewel = ZDFieldObjectIds::isJewel(qm_stoir(mineral, 0));
  const std::vector<int> pieces = ZDPitRules::cutIntoPieces(count, pitRandom);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const int size = pieces[i];
    std::vector<kit::Sprite*>& pool = pitPieceSpritePool[mineral + "-" + qm_itos(size)];
    kit::Sprite* sprite = zdsh_hiddenPoolNode(pool);
    bool oneOff = false;
    if (!sprite) {
      sprite = jewel ? spriteOfFrame("fobj" + mineral + ".png", "fp200.png")
                     : spriteOfFrame("fp" + mineral + "_" + qm_itos(size) + ".png", "fp100_1.png");
      sprite->setScale(3.0f);
      parent->addChild(sprite);
      oneOff = !zdsh_intoPool(pool, sprite, kPoolLimit);
    }
    kit::PhysicsBody* body = makePieceBody();
    sprite->setPhysicsBody(body);
    sprite->setPosition(0, 0);
    sprite->setVisible(true);

    const kit::Rect box = sprite->getBoundingBox();
    const float w = box.size.width / 4, h = box.size.height / 4;
    const kit::Vec2 impulse(float(randomBetween(parameter("imp_x_min"), parameter("imp_x_max"), pitRandom)),
                            float(randomBetween(parameter("imp_y_min"), parameter("imp_y_max"), pitRandom)));
    const kit::Vec2 offset(std::uniform_real_distribution<float>(-w, w)(pitRandom),
                           std::uniform_real_distribution<float>(-h, h)(pitRandom));
    if (body) {
      body->setEnabled(true);
      body->applyImpulse(impulse, offset);
    }
    const int index = static_cast<int>(i);
    qm_delay(
        float(i) * 0.1f + 3.0f,
        whileAlive([this, sprite, index, mineral, oneOff] { collectPiece(this, sprite, index, mineral, oneOff); }),
        this);
  }
}
