// The home tutorials: scripted walkthroughs that start the first time the
// player reaches a feature, the page events the scripts wait for, the
// home's own script commands ("custom_") and the touch filter with a hole.
// Each tutorial's script sets its own flag when it ends; a tutorial starts
// only while its flag is not set.
#include <memory>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDDataHelperQuest.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/scenario/ZDScenarioManager.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"
#include "kit/Sprite.h"
#include "kit/Touch.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// The pages whose shown switch re-posts an event of their own.
const std::pair<const char*, const char*> kPageEvents[] = {
    {"ホーム", "GAME_EVENT_SHOW_HOME_FINISHED"},
    {"採掘", "GAME_EVENT_SHOW_PLANET_FINISHED"},
    {"クエスト", "GAME_EVENT_SHOW_QUEST_FINISHED"},
    {"パーティ編成", "GAME_EVENT_SHOW_PARTY_SET_FINISHED"},
    {"採掘具選択", "GAME_EVENT_SHOW_TOOLS_FINISHED"},
    {"ガチャ詳細", "GAME_EVENT_SHOW_GACHA_DETAIL_FINISHED"},
    {"ペット合成相手一覧", "GAME_EVENT_SHOW_PET_GOUSEI_LIST"},
};

bool flagged(const std::string& name) { return ZDUserData::getInstance()->isFlag(name); }

// With no debug configuration the answer is false, so every switch counts as off.
bool debugSwitch(const char* name) {
  const QMDebugConfig* debug = QMDebugConfig::getInstance();
  return debug && debug->getBool(name);
}

// Takes the test as a function pointer so that the fork and spoon tutorials share one loop. One
// matching tool is enough, and a player without tools gets false.
bool ownsToolWhere(bool (*kind)(const std::string&)) {
  for (const std::string& id : ZDUserData::getInstance()->getToolIds())
    if (kind(id)) return true;
  return false;
}

// Reads entry "1010" of the "total_num" dictionary. A missing entry falls back to 0, which keeps
// the tutorials that need a positive count from starting.
int pitSelectCount() {
  return qm_stoir(qm_mvss(ZDUserData::getInstance()->getData()->getDictionary("total_num"), "1010", "0"), 0);
}

}  // namespace

// Registers the listeners that start tutorials on page events. The debug switch skips all of them,
// the re-posted page events included, but the doTutorial...IfNeeded methods do not look at it and
// can still be started by a direct call.
void ZDSceneHome::setupTutorial() {
  if (debugSwitch("ホームチュートリアルを実行しない")) return;
  QMGameEvent* bus = QMGameEvent::getInstance();
  // The event's data is the shown page's name as a C string. For example "採掘" sends
  // GAME_EVENT_SHOW_PLANET_FINISHED, while a page not listed in kPageEvents sends nothing. The
  // listeners below and scripts using custom_waitGameEvent can react to these events.
  bus->addListener("GAME_EVENT_SHOW_MENU_FINISHED", "ZDSceneHome", [](void* data) {
    if (!data) return;
    const std::string page = static_cast<const char*>(data);
    for (const auto& [name, event] : kPageEvents)
      if (page == name) QMGameEvent::getInstance()->sendEvent(event);
  });
  // The first visit's tutorial is running from here on, so the news
  // refresh holds its windows back until the script has ended.
  if (flagged("tutorial_field_clear_100001") && !flagged("tutorial_home_01_finished")) {
    runningTutorialKeys.insert("tutorial_home_01_finished");
    // Meant for a single showing of the home page. The flag is not set until the script ends, so
    // without the removal a second showing during the script would start it again.
    bus->addListener("GAME_EVENT_SHOW_HOME_FINISHED", "tutorial_home_01_finished", [this](void*) {
      QMGameEvent::getInstance()->removeListenerByTag("tutorial_home_01_finished");
      startTutorial("tutorial_home_01_finished", "ScenarioHome_01.xml", true);
    });
  }
  if (!flagged("tutorial_pet_feed_finished")) {
    // Until the feed tutorial is finished, every opening of a pet's detail page first puts these
    // two display settings back to fixed values, whatever the player chose before.
    bus->addListener("GAME_EVENT_BEFORE_SHOW_PET_DETAIL", "tutorial_pet_feed_finished", [](void*) {
      // The listener stays registered after the tutorial ends, so the flag is asked again here;
      // otherwise the player's own settings would keep being overwritten until the scene is left.
      if (flagged("tutorial_pet_feed_finished")) return;
      QMUserConfig::getInstance()->setString("petdetail_disp_type", "default");
      QMUserConfig::getInstance()->setString("petdetail_feed_quality_type", "normal");
    });
  }
  // One listener serves all three tool tutorials, so it is needed while any of the three flags is
  // still open.
  if (!flagged("tutorial_tool_finished") || !flagged("tutorial_tool_02_finished") ||
      !flagged("tutorial_tool_03_finished")) {
    bus->addListener("GAME_EVENT_SHOW_TOOLS_FINISHED", "tutorial_tool_finished", [this](void*) {
      // The order is a priority, and each call returns true once it has started a script, so one
      // showing of the page starts at most one. If the first is done and the player owns both a
      // fork and a spoon, the fork's script runs now and the spoon's has to wait for a later
      // showing.
      if (!doTutorialToolIfNeeded() && !doTutorialToolForkIfNeeded()) doTutorialToolSpoonIfNeeded();
    });
  }
}

// Ends what setupTutorial and startTutorial set up. Listeners go before the managers, so no page
// event can start a new script while the managers are being deleted.
void ZDSceneHome::terminateTutorial() {
  if (QMGameEvent::isInstanceCreated()) {
    QMGameEvent* bus = QMGameEvent::getInstance();
    // rfind with position 0 is a starts-with test. A listener that should be dropped here
    // therefore needs a tag beginning with "tutorial_"; the page listener under "ZDSceneHome" is
    // left alone.
    for (const std::string& tag : bus->getTagNames())
      if (tag.rfind("tutorial_", 0) == 0) bus->removeListenerByTag(tag);
  }
  // The scene owns the managers. A manager is not freed when its script ends but stays in the
  // vector until this point, because its commands hold it as a raw pointer.
  for (ZDScenarioManager* manager : tutorialManagers) delete manager;
  tutorialManagers.clear();
}

// Makes the scene's widgets addressable by name in the script. The names are taken from
// widgetNameMap at this moment, so a widget added to the map later is unknown to this manager
// unless it is registered separately, as custom_addQuad does.
ZDScenarioManager* ZDSceneHome::createHomeTutorialCommonSenarioManager() {
  auto* manager = new ZDScenarioManager(this);
  for (const auto& [name, widget] : widgetNameMap) manager->addNodeName(widget, name);
  // Each manager gets its own table bound to itself, so two scripts that run
  // at once each advance only their own.
  auto commands = std::make_shared<TutorialCommands>(makeTutorialCommands(manager));
  // The shared pointer keeps the command table alive as long as the listener, and copies of the
  // listener share the same table. A command name not in the table is ignored, and nothing here
  // advances the script for it.
  manager->setCustomActionListener([commands](const std::string& name, const ZDScenarioManager::Params& params) {
    const auto found = commands->find(name);
    if (found != commands->end()) found->second(ZDScenarioManager::Params(params));
  });
  return manager;
}

// Builds a manager, loads the script and runs it. The flag is not set here, so callers must have
// checked it. The result is always true, which tells callers that a tutorial has taken this turn.
// A tracked tutorial keeps its key in runningTutorialKeys until the end, which holds the news
// windows back.
bool ZDSceneHome::startTutorial(const std::string& flag, const std::string& script, bool tracked) {
  if (tracked) runningTutorialKeys.insert(flag);
  ZDScenarioManager* manager = createHomeTutorialCommonSenarioManager();
  // With the switch on, the script is loaded by its plain file name; otherwise it comes from the
  // password-protected game data archive.
  if (zdsh_debugSwitch("zipデータを利用しない")) {
    manager->loadFromXMLFile(script);
  } else {
    manager->loadFromXMLFileOfZip(zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01), script,
                                  zd_getArchivePassword());
  }
  // Stored before the load is checked, so that a manager whose script failed to load is also
  // deleted by terminateTutorial.
  tutorialManagers.push_back(manager);
  // A script that could not be loaded ends at once: the tutorial counts as
  // started but shows nothing.
  if (manager->getFormat().empty()) {
    // The run callback is never set on this path, so the key has to be released here; otherwise it
    // would stay in the set and the held news windows would keep waiting.
    if (tracked) endTrackedTutorial(flag);
    return true;
  }
  if (tracked) {
    // The callback may come after the scene is gone. The token is copied into it and asked before
    // this is touched.
    manager->run([this, flag, token = liveness.token()] {
      if (token.alive()) endTrackedTutorial(flag);
    });
  } else {
    manager->run([] {});
  }
  return true;
}

// The key is erased first, so that releaseHeldNewsWindows already sees the set without it. Other
// tracked tutorials may still have their keys in the set.
void ZDSceneHome::endTrackedTutorial(const std::string& flag) {
  runningTutorialKeys.erase(flag);
  releaseHeldNewsWindows();
}

// --- what starts each tutorial

bool ZDSceneHome::doTutorialGachaIfNeeded() {
  if (flagged("tutorial_gacha_finished")) return false;
  ZDUserData* user = ZDUserData::getInstance();
  // The player must be able to pay for one draw, since the script starts only with enough medals
  // in hand.
  if (user->getNumPlayerItem(qm_itos(ZDGameCommon::ID_PLAYER_ITEM_GACHA_MEDAL)) < ZDGameCommon::NUM_MEDAL_FOR_ONE_GACHA)
    return false;
  return startTutorial("tutorial_gacha_finished", "ScenarioGacha_01.xml", true);
}

bool ZDSceneHome::doTutorialRareupIfNeeded() {
  if (flagged("tutorial_gacha_rareup_finished")) return false;
  ZDUserData* user = ZDUserData::getInstance();
  // Needs the medals for one draw, at least one rare-up item, and a "gacha_perup_n" dictionary
  // that is still empty.
  if (user->getNumPlayerItem(qm_itos(ZDGameCommon::ID_PLAYER_ITEM_GACHA_MEDAL)) < ZDGameCommon::NUM_MEDAL_FOR_ONE_GACHA ||
      user->getNumPlayerItem(qm_itos(ZDGameCommon::ID_PLAYER_ITEM_GACHA_RARE_UP_N)) < 1 ||
      !user->getData()->getDictionary("gacha_perup_n").empty())
    return false;
  return startTutorial("tutorial_gacha_rareup_finished", "ScenarioGacha_02.xml", true);
}

bool ZDSceneHome::doTutorialPetFeedIfNeeded(const std::string& userPetId) {
  if (flagged("tutorial_pet_feed_finished")) return false;
  ZDUserData* user = ZDUserData::getInstance();
  // The pet must have no experience yet and its feed count must have reached MAX_NUM_FEED, with at
  // least one item "2000" in stock.
  if (user->getNumPlayerItem("2000") < 1 || user->getPetExp(userPetId) != 0 ||
      user->getPetNumFeed(userPetId) < ZDGameCommon::MAX_NUM_FEED)
    return false;
  return startTutorial("tutorial_pet_feed_finished", "ScenarioPet_01.xml", false);
}

bool ZDSceneHome::doTutorialPetGouseiIfNeeded(const std::string& userPetId) {
  // Builds on the feed tutorial: until that flag is set this one is refused, so the two cannot
  // start in the wrong order.
  if (flagged("tutorial_pet_gousei_finished") || !flagged("tutorial_pet_feed_finished")) return false;
  ZDUserData* user = ZDUserData::getInstance();
  // Refused for pets in the all-pet set, for pets without any available partner, and for pets
  // whose maximum level is above 10; exactly 10 still passes.
  if (ZDGameCommon::PET_ID_SETS_GOUSEI_WITH_ALL_PET.count(user->getPetIdFromUserPetId(userPetId)) ||
      zddh_getPetGouseiAvailableUserPetIds(userPetId).empty() || user->getPetMaxLv(userPetId) > 10)
    return false;
  return startTutorial("tutorial_pet_gousei_finished", "ScenarioPet_02.xml", false);
}

bool ZDSceneHome::doTutorialGrowAndKakuseiIfNeeded() {
  if (flagged("tutorial_grow_and_kakusei_finished")) return false;
  // Two pets are too few, the third one lets the tutorial start.
  if (ZDUserData::getInstance()->getUserPetIdsAll().size() < 3) return false;
  return startTutorial("tutorial_grow_and_kakusei_finished", "ScenarioGrowAndKakusei_01.xml", false);
}

bool ZDSceneHome::doTutorialDailyQuestIfNeeded() {
  if (flagged("tutorial_daily_quest_finished") || !flagged("tutorial_field_clear_100002")) return false;
  // The count depends on the server's time as well as on the user's data, and at least one reward
  // must be waiting to be collected.
  if (zddh_getNumUnacquiredQuestDailyRewards(mstQuestDaily.get(), ZDUserData::getInstance()->getDailyQuestData(),
                                             serverTimestamp) <= 0)
    return false;
  return startTutorial("tutorial_daily_quest_finished", "ScenarioDailyQuest_01.xml", false);
}

bool ZDSceneHome::doTutorialPitIfNeeded() {
  // The first script needs nothing but its open flag. Only on a later call, with that flag set, is
  // the second considered, and it is dropped for good once the select tutorial is finished.
  if (!flagged("tutorial_pit_finished")) return startTutorial("tutorial_pit_finished", "ScenarioPit_01.xml", false);
  if (flagged("tutorial_pit02_finished") || flagged("tutorial_pit_select_finished") || pitSelectCount() <= 0)
    return false;
  return startTutorial("tutorial_pit02_finished", "ScenarioPit_02.xml", false);
}

bool ZDSceneHome::doTutorialPitSelectIfNeeded() {
  if (flagged("tutorial_pit_select_finished") || pitSelectCount() <= 0) return false;
  return startTutorial("tutorial_pit_select_finished", "ScenarioPitSelect_01.xml", false);
}

bool ZDSceneHome::doTutorialToolIfNeeded() {
  if (flagged("tutorial_tool_finished")) return false;
  const std::vector<std::string> slots = ZDUserData::getInstance()->getToolSetIds(0);
  // Starts only while the first tool set still begins with 7010 and 7020 in that order. The size
  // is tested first so that both slots can be read. With other tools in place the result is false
  // and the fork tutorial gets its chance.
  if (slots.size() < 2 || slots[0] != "7010" || slots[1] != "7020") return false;
  return startTutorial("tutorial_tool_finished", "ScenarioTool_01.xml", false);
}

bool ZDSceneHome::doTutorialToolForkIfNeeded() {
  if (flagged("tutorial_tool_02_finished") || !ownsToolWhere(zddh_isPlayerItemFork)) return false;
  return startTutorial("tutorial_tool_02_finished", "ScenarioTool_02.xml", false);
}

bool ZDSceneHome::doTutorialToolSpoonIfNeeded() {
  if (flagged("tutorial_tool_03_finished") || !ownsToolWhere(zddh_isPlayerItemSpoon)) return false;
  return startTutorial("tutorial_tool_03_finished", "ScenarioTool_03.xml", false);
}

// Checks nothing but the flag, so the caller decides when the moment is right. The same holds for
// the event planet, helper and friend request tutorials.
bool ZDSceneHome::doTutorialTimeAttackIfNeeded() {
  if (flagged("tutorial_timeattack_finished")) return false;
  return startTutorial("tutorial_timeattack_finished", "ScenarioTimeAttack_01.xml", false);
}

bool ZDSceneHome::doTutorialEventPlanetIfNeeded() {
  if (flagged("tutorial_event_planet_finished")) return false;
  return startTutorial("tutorial_event_planet_finished", "ScenarioEventPlanet_01.xml", true);
}

bool ZDSceneHome::doTutorialBattleIfNeeded() {
  if (flagged("tutorial_home_battle_finished")) return false;
  ZDUserData* user = ZDUserData::getInstance();
  if (user->getUserQuestLevel() < 70) return false;
  // Both an empty string and "0" mean an unfilled slot, and a single one refuses the tutorial.
  for (const std::string& slot : user->getCurrentPetSetIds())
    if (slot.empty() || slot == "0") return false;
  // The extra heart and the cleared field id are side effects, so they have to stay below all the
  // tests: a refused start must change nothing.
  user->increaseHeart(1);
  QMUserConfig::getInstance()->setString("field_id_last_went_battle", "");
  return startTutorial("tutorial_home_battle_finished", "ScenarioHomeBattle_01.xml", true);
}

bool ZDSceneHome::doTutorialBattle02IfNeeded(const std::string& fieldId) {
  // Its key is no user flag, so it is never set and the tutorial starts
  // every time the helper list of that field is drawn.
  if (fieldId != "200000" || flagged("tutorial_home_battle02_finished")) return false;
  // The name still serves as the key in runningTutorialKeys, so the news windows are held during
  // this script as well.
  return startTutorial("tutorial_home_battle02_finished", "ScenarioHomeBattle_02.xml", true);
}

bool ZDSceneHome::doTutorialHelper01IfNeeded() {
  if (flagged("tutorial_home_helper01_finished")) return false;
  return startTutorial("tutorial_home_helper01_finished", "ScenarioHomeHelper_01.xml", true);
}

bool ZDSceneHome::doTutorialFriendRequest01IfNeeded() {
  if (flagged("tutorial_friend_request_01_finished")) return false;
  return startTutorial("tutorial_friend_request_01_finished", "ScenarioFriendRequest_01.xml", true);
}

// Two tutorials with separate flags. "by" picks one, and every other value of kind picks the "to"
// pair.
bool ZDSceneHome::doTutorialArigataitoIfNeeded(const std::string& kind) {
  const bool by = kind == "by";
  const std::string flag = by ? "tutorial_arigataito_by_finished" : "tutorial_arigataito_to_finished";
  if (flagged(flag)) return false;
  return startTutorial(flag, by ? "ScenarioArigataitoBy_01.xml" : "ScenarioArigataitoTo_01.xml", true);
}
