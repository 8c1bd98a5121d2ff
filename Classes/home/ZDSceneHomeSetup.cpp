// What a new home does between its construction and the moment the player
// can use it (the set-up), and the entry when the scene comes on screen: the
// home page on a normal visit, the mine list on the return from a dig.
#include <set>

#include "ZDGameCommon.h"
#include "data/ZDFieldObjectIds.h"
#include "data/ZDMstField.h"
#include "data/ZDMstGacha.h"
#include "data/ZDMstPet.h"
#include "data/ZDMstQuest.h"
#include "data/ZDPlayData.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "kit/Log.h"
#include "kit/armature/Armature.h"
#include "kit/armature/ArmatureDataManager.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperShops.h"
#include "shell/ZDServerPurchase.h"

namespace {

// Reads as off when no debug configuration exists, so the callers need no check for it.
bool debugSwitch(const std::string& name) {
  return QMDebugConfig::isCreated() && QMDebugConfig::getInstance()->getBool(name);
}

// Empty text stands for an override that is not set, and the callers test for that.
std::string debugText(const std::string& name) {
  return QMDebugConfig::isCreated() ? QMDebugConfig::getInstance()->getString(name) : std::string();
}

void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

void showTextBox(const WidgetNameMap& map, const char* textId) {
  zdsh_MessageBoxParameter box;
  box.message = QMStrings::getString(textId);
  zdsh_showMessageBox(map, box, nullptr);
}

}  // namespace

// The order of the steps matters: the masters come before everything that reads them, the home
// layout before the holders and fix-ups that look up its widgets, and the badges and feature hooks
// after both. A failure of the layer itself is the one case that returns false; a layout that does
// not load does not stop the set-up.
bool ZDSceneHome::init() {
  if (!XTLayer::init()) return false;
  setName("ZDSceneHome");
  const int64_t start = qm_millisecondNow();
  // Each step writes its name to the log as it starts, in the fixed order.
  auto step = [](const char* name) { kit::log("home set-up: %s", name); };
  step("boot time");
  // The value -1 means not set yet; a time that is already there is kept.
  if (bootTimestamp == -1) bootTimestamp = qm_getTimestamp();
  step("masters");
  createMasters();
  step("window manager");
  windowManager.reset(new QMUIWindowManager());
  step("debug switches");
  applyDebugSwitches();
  step("awakening repair");
  repairKakuseiData();
  step("season");
  // Year, month and day in fixed width sort as text in the same order as in time, so plain string
  // comparison is enough. Both ends belong to the season.
  const std::string today = qm_getYYYYMMDDFromTimestamp(qm_getTimestamp()).substr(0, 8);
  if (today >= "20151214" && today <= "20160117") seasonDecoration = "snow";
  step("sprite sheets");
  addSpriteSheets();

  step("home layout");
  loadLayout(std::string("SceneHomeUi_001") + ".ExportJson");
  step("window holders");
  createWindowHolders();
  step("page fix-ups");
  fixUpPages();
  step("common layout");
  loadLayout(std::string("Ui_Common01") + ".ExportJson");
  step("armatures");
  setupArmatures();
  step("list models");
  listModels = qm_setupListModel(widgetNameMap);
  // The home takes a reference of its own to each model, so the models stay alive apart from the
  // lists they came from. Each retain has to be matched by a release.
  for (auto& entry : listModels) entry.second->retain();
  step("action reader");
  setupActionReader();
  step("touch events");
  setupTouchEvent();
  step("sounds");
  setupSounds();
  step("quest level");
  updateQuestLevel();
  step("pet pictures");
  preloadPetSmallImages();
  step("heart recovery");
  // Hearts are recovered before the status bar is drawn, so that the bar shows the amount after
  // the recovery.
  if (ZDUserData* user = ZDUserData::getInstance()) user->heartRecovery();
  step("status bar");
  zdsh_drawStatusbar(widgetNameMap);
  setupStatusbarButtons();
  step("purchase events");
  setupPurchaseEvents();

  step("badges");
  drawGMenuQuestBadge();
  drawGMenuGachaBadge();
  drawHomeBanners();
  drawBadgeNumPresent();
  drawBadgeNumFriendMenu();
  drawArigataitoIcon();
  drawGMenuHomeBadge();

  step("feature hooks");
  onEnterUFO();
  onEnterQuest();
  onEnterMine();
  onEnterSymbol();
  onEnterTitle();
  onEnterUser();
  onEnterPit();
  step("tutorials");
  // Comes last, when pages, badges and feature hooks are in place.
  setupTutorial();

  QMAnalytics::logTiming("読み込み", qm_millisecondNow() - start, "ホーム", "");
  return true;
}

// Several later steps, applyDebugSwitches among them, use these pointers without a null check and
// rely on this having run first.
void ZDSceneHome::createMasters() {
  mstQuest.reset(new ZDMstQuest());
  mstField.reset(new ZDMstField());
  mstPet.reset(new ZDMstPet());
  mstGacha.reset(new ZDMstGacha());
  mstBlock.reset(new QMCSVData("MstBlock.csv"));
  mstKouka.reset(new QMCSVData("MstKouka.csv"));
  mstActiveSkill.reset(new QMCSVData("MstActiveSkill.csv"));
  mstTool.reset(new QMCSVData("MstTool.csv"));
  mstQuestDaily.reset(new QMCSVData("MstQuestDaily.csv"));
  mstPlayerItem.reset(new QMCSVData("MstPlayerItem.csv"));
  mstPlayerLevel.reset(new QMCSVData("MstPlayerLevel.csv"));
  mstSymbol.reset(new QMCSVData("MstSymbol.csv"));
  mstTitle.reset(new QMCSVData("MstTitle.csv"));
  mstUFO.reset(new QMCSVData("MstUFO.csv"));
  mstPit.reset(new QMCSVData("MstPit.csv"));
  mstBoss.reset(new QMCSVData("MstBoss.csv"));
}

// Development switches that change the player's data at each set-up; every
// one reads as off in a production build.
void ZDSceneHome::applyDebugSwitches() {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || !QMDebugConfig::isCreated()) return;
  IQMUserData* data = user->getData();
  bool changed = false;
  // Reading a switch through this helper also notes that something was on, so a single save at the
  // end covers all of them.
  auto on = [&changed](const char* name) {
    const bool set = debugSwitch(name);
    changed = changed || set;
    return set;
  };
  // Adds the difference to the maximum and not the maximum itself: with a maximum of 999, say, and
  // 40 owned, 959 are added.
  auto toMax = [user](const std::string& itemId) {
    user->increasePlayerItem(itemId, ZDGameCommon::MAX_NUM_ITEM - user->getNumPlayerItem(itemId));
  };
  if (on("全てのアイテムを最大にする")) {
    for (const auto& row : mstBlock->getDataAll()) {
      auto id = row.find("id");
      if (id == row.end()) continue;
      const int mineral = qm_stoir(id->second, 0);
      if (!ZDFieldObjectIds::isKouseki(mineral) && !ZDFieldObjectIds::isJewel(mineral)) continue;
      // The same mineral has a separate item id for each quality from 0 to 2, so all three are
      // filled.
      for (int quality = 0; quality < 3; ++quality) toMax(zddh_makePlayerItemIdFromMineralId(id->second, quality));
    }
    for (const char* item : {"5000", "6000", "6010"}) toMax(item);
  }
  const int hearts = QMDebugConfig::getInstance()->getInt("ハートを上書き");
  // A negative number means no override. Zero is a real value here and empties the hearts.
  if (hearts >= 0) {
    data->setInt("heart", hearts);
    changed = true;
  }
  if (on("コインを最大にする")) user->increaseCoin(ZDGameCommon::MAX_COIN - user->getCoin());
  if (on("クリスタルを最大にする")) user->setDia(ZDGameCommon::MAX_DIA);
  for (const auto& [name, type] : {std::make_pair("全てのメインクエストを達成させる", 1),
                                   std::make_pair("全ての通常クエストを達成させる", 2)}) {
    if (!on(name) || !mstQuest->getMstByType(type)) continue;
    auto cleared = data->getDictionary("clearedQuestIds");
    for (const auto& row : mstQuest->getMstByType(type)->getDataAll()) {
      auto id = row.find("id");
      // A cleared quest is stored under its id with a time in milliseconds as its value; existing
      // entries get the new time.
      if (id != row.end()) cleared[id->second] = qm_i64tos(qm_millisecondNow());
    }
    data->setDictionary("clearedQuestIds", cleared);
  }
  // The resets come after the switches that clear quests, so with both on the quests end up reset.
  if (on("クリアしたクエストをリセットする")) data->setDictionary("clearedQuestIds", {});
  if (on("クリアしたデイリークエストをリセットする")) data->setDictionary("dailyquest", {});
  if (on("全ての採掘具を入手")) {
    std::vector<std::string> tools;
    for (const auto& row : mstTool->getDataAll()) {
      auto id = row.find("id");
      if (id != row.end()) tools.push_back(id->second);
    }
    data->setArray("tools", tools);
  }
  // Runs after the switch that grants all tools and replaces the whole array, so this list wins
  // when both are set.
  const std::string ownedTools = debugText("所有採掘具を上書き");
  if (!ownedTools.empty()) {
    data->setArray("tools", qm_split(ownedTools, ','));
    changed = true;
  }
  // Read directly and not through the helper above, because it prints a listing and changes no
  // data that would need a save.
  if (debugSwitch("各鉱山で採れる鉱石データを出力")) {
    std::string listing = "{\n";
    for (const auto& row : mstField->getFieldData()->getDataAll()) {
      auto id = row.find("id");
      if (id == row.end()) continue;
      listing += "  {\"" + id->second + "\", {";
      std::vector<std::string> minerals = mstField->getFieldMineralFromFile(id->second, false);
      for (size_t i = 0; i < minerals.size(); ++i) listing += (i ? ", \"" : "\"") + minerals[i] + "\"";
      listing += "}},\n";
    }
    kit::log("%s}", listing.c_str());
  }
  if (changed) user->saveInBackground([] {});
}

// Old saves: an awakening map that has an effect of a group (the first two
// characters of a three-character id) with a count gets count 1 for the
// other effects of that group that have none. Once per save.
void ZDSceneHome::repairKakuseiData() {
  // Runs at each set-up, ahead of the check that limits the repair below to one time per save.
  updateGrowAndKakuseiData();
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || user->getData()->getInt("did_pet_kakusei_data_recovery") != 0) return;
  for (const std::string& petId : user->getUserPetIdsAll()) {
    const ZDPetKakuseiData data = user->getPetKakuseiData(petId);
    if (data.empty()) continue;
    // First the groups with a positive count are collected, then their zero entries are raised.
    // With "011" at 1, "012" at 0 and "021" at 0, the group is "01": "012" becomes 1 and "021"
    // stays 0. Ids of another length are left alone.
    std::set<std::string> groups;
    for (const auto& entry : data)
      if (entry.first.size() == 3 && entry.second > 0) groups.insert(entry.first.substr(0, 2));
    if (groups.empty()) continue;
    ZDPetKakuseiData repaired = data;
    for (auto& entry : repaired)
      if (entry.first.size() == 3 && entry.second == 0 && groups.count(entry.first.substr(0, 2))) entry.second = 1;
    user->setPetKakuseiData(petId, repaired);
  }
  // Set even when no pet needed a repair, so the pets are not gone through again at the next
  // set-up.
  user->getData()->setInt("did_pet_kakusei_data_recovery", 1);
  user->saveInBackground([] {});
}

void ZDSceneHome::addSpriteSheets() {
  zdsh_addSpriteFrames("tex01.plist", "tex01.png");
  zdsh_addSpriteFrames("tex02.plist", "tex02.png");
  zdsh_addSpriteFrames("tex05.plist", "tex05.png");
  // The two larger page sheets are left out when a development switch has the textures loaded
  // together with the layout or animation data.
  if (!debugSwitch("UIデータ読み込み時にテクスチャを読み込む") &&
      !debugSwitch("Animationデータ読み込み時にテクスチャを読み込む")) {
    zdsh_addSpriteFrames("tex_Home.plist", "tex_Home.png");
    zdsh_addSpriteFrames("tex_Gacha.plist", "tex_Gacha.png");
  }
}

// Loads a layout, centres it, registers its widgets by name and files its top-level children as
// pages. A file that does not load returns null and leaves the maps as they were.
kit::ui::Widget* ZDSceneHome::loadLayout(const std::string& file) {
  kit::ui::Widget* root = zdsh_loadWidget(file);
  if (!root) return nullptr;
  const float width = kit::Director::getInstance()->getWinSize().width;
  // Centres the layout in the window. A layout 640 wide in a window 480 wide goes to -80, so 80
  // are cut off on either side; fixUpPages makes up for this on the bars and corner frames.
  root->setPosition(kit::Vec2(width / 2 - root->getContentSize().width / 2, 0));
  qm_addGlobalWidgetName(widgetNameMap, root);
  qm_replaceLabelsToZDStr(root);
  qm_replaceImageToParticle(root);
  qm_addShadowAndOutlineToText(root, kit::Color4B(0, 0, 0, 255), kit::Size(2, -2), 0);
  addChild(root, 10);
  // Every top-level child is a page, hidden until it is shown.
  for (kit::Node* child : root->getChildren()) {
    auto* widget = dynamic_cast<kit::ui::Widget*>(child);
    if (!widget) continue;
    // Assignment, so a page from a later layout takes over the name of an earlier one.
    pageMap[widget->getName()] = widget;
    widget->setVisible(false);
  }
  return root;
}

// Adds empty widgets under the home root as pages for windows that the layout does not bring
// along. The number is the z order among the root's children, and the sliding ones also get their
// window style.
void ZDSceneHome::createWindowHolders() {
  kit::ui::Widget* root = zdsh_widget(widgetNameMap, "g_home_root");
  if (!root) return;
  struct Holder {
    const char* name;
    int z;
    bool slides;
  };
  static const Holder holders[] = {
      {"Ui_FriendMenu", 1, true},        {"Ui_FriendList", 1, true},         {"Ui_FriendRequestList", 1, true},
      {"Ui_FriendPetTool", 1, true},     {"Ui_HomePR", 9, false},            {"Ui_UserSimpleDetail", 10, false},
      {"Ui_ArigataitoReward", 10, false}, {"Ui_InviteMessageConf", 10, false}, {"Ui_ToolHelp", 10, false},
  };
  for (const Holder& holder : holders) {
    kit::ui::Widget* widget = kit::ui::Widget::create();
    widget->setName(holder.name);
    root->addChild(widget, holder.z);
    // Unlike the assignment in loadLayout, emplace keeps a page already filed under this name.
    pageMap.emplace(holder.name, widget);
    // The sliding holders start hidden like the pages of a layout. The others stay visible, which
    // shows nothing while they are empty.
    if (holder.slides) {
      widget->setVisible(false);
      windowPageStyles[holder.name] = "SlideFromBottom";
    }
  }
}

// Runs after the home layout is loaded, since loadLayout hides all pages and this makes the
// permanent parts visible again and fits them to the real window width.
void ZDSceneHome::fixUpPages() {
  const float width = kit::Director::getInstance()->getWinSize().width;
  auto parentWidth = [](kit::Node* node) {
    return node->getParent() ? node->getParent()->getContentSize().width : 0.0f;
  };
  // Opacity passes down to all descendants, so fading the page fades its contents with it.
  if (kit::ui::Widget* home = page("ホーム")) qm_setCascadeOpacityEnabledRecursively(home, true);
  if (kit::ui::Widget* bg = page("bgimg")) {
    bg->setVisible(true);
    // The old picture goes before the grid takes over its name, so a lookup of "img" finds the
    // grid and not the removed picture.
    if (kit::Node* old = bg->getChildByName("img")) old->removeFromParent();
    kit::Node* grid = createBackgroundImageMap();
    grid->setName("img");
    grid->setPositionX((ZDGameCommon::SCREEN_WIDTH - width) * 0.5f);
    bg->addChild(grid);
  }
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_home_banner_list"), false);
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_home_globalmenu"), true);
  for (const char* name : {"g_home_statusbar", "g_home_status"}) {
    kit::ui::Widget* bar = zdsh_widget(widgetNameMap, name);
    if (!bar) continue;
    // Takes back the shift of the centred layout: in a parent 640 wide with a window of 480, x
    // becomes 80, and with the parent at -80 the bar starts at the window's left edge and spans
    // its full width.
    bar->setPositionX((parentWidth(bar) - width) * 0.5f);
    bar->setContentSize(kit::Size(width, bar->getContentSize().height));
    bar->setVisible(true);
  }
  // Keeps 5 from the left edge: with the same widths x is 85, which is 5 on screen.
  if (kit::ui::Widget* left = zdsh_widget(widgetNameMap, "g_home_frame_topleft"))
    left->setPositionX(5 + (parentWidth(left) - width) * 0.5f);
  if (kit::ui::Widget* right = zdsh_widget(widgetNameMap, "g_home_frame_topright")) {
    const float p = parentWidth(right);
    // The mirror case keeps 5 from the right edge: 640 - 80 - 5 gives 555, which is 475 on screen
    // in a window 480 wide.
    right->setPositionX(p + (width - p) * 0.5f - 5);
  }
  // The page goes from the map with its widget, so no entry outlives it.
  if (kit::ui::Widget* dummy = page("dummy")) {
    pageMap.erase("dummy");
    dummy->removeFromParent();
  }
}

// An armature's file has to be registered before the armature is created by name, so each
// addArmatureFileInfo stands ahead of its create. The files in the last loop are just registered
// here, for armatures created later.
void ZDSceneHome::setupArmatures() {
  auto* data = kit::armature::ArmatureDataManager::getInstance();
  data->addArmatureFileInfo("Anim_Player.ExportJson");
  if (kit::ui::Widget* root = zdsh_widget(widgetNameMap, "g_home_root")) {
    playerArmature = kit::armature::Armature::create("Anim_Player");
    if (playerArmature) {
      playerArmature->setScale(0.7f);
      playerArmature->setVisible(false);
      root->addChild(playerArmature);
      qm_armSafePlay(playerArmature, "歩き", nullptr);
    }
  }
  data->addArmatureFileInfo("Anim_Gacha.ExportJson");
  gachaArmature = kit::armature::Armature::create("Anim_Gacha");
  if (gachaArmature) {
    gachaArmature->setPosition(kit::Vec2(ZDGameCommon::SCREEN_WIDTH / 2, ZDGameCommon::SCREEN_HEIGHT / 2));
    gachaArmature->setName("gacha_armature");
    gachaArmature->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
    if (kit::ui::Widget* gachaPage = page("ガチャ演出")) {
      gachaPage->addChild(gachaArmature);
    } else {
      // Without the page no parent holds the armature, so the pointer is cleared and cannot be
      // used after the armature has gone.
      gachaArmature = nullptr;
    }
  }
  for (const char* file : {"Effect_Home.ExportJson", "Effect_Piece.ExportJson", "Effect_Block.ExportJson",
                           "Effect_UFO.ExportJson", "Effect_Pit.ExportJson", "Anim_Pet.ExportJson"})
    data->addArmatureFileInfo(file);
}

// Both roads read the same XML; the switch takes it as a plain file instead of from the archive.
void ZDSceneHome::setupActionReader() {
  actionReader.reset(new QMKitActionReader());
  if (debugSwitch("zipデータを利用しない")) {
    actionReader->loadFromXML("KitActionData.xml");
  } else {
    actionReader->loadFromXMLOfZip(zd_getArchiveFilepath("arc01.zip"), "KitActionData.xml", zd_getArchivePassword());
  }
}

// Works the level out again from the cleared quests, and stores and saves it when it differs from
// the stored one.
void ZDSceneHome::updateQuestLevel() {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || !mstQuest) return;
  const int level = mstQuest->getUserQuestLevel(user->getClearedQuestIds());
  if (level == user->getUserQuestLevel()) return;
  user->setUserQuestLevel(level);
  user->saveInBackground([] {});
}

// The shop windows opened from the bar can outlast the home, so they are handed the home's
// liveness token.
void ZDSceneHome::setupStatusbarButtons() {
  zdsh_SceneToken token = liveness.token();
  for (const char* name : {"g_home_btn_dia_plus", "g_home_statusbar_diaframe"}) {
    qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, name), [this, token] {
      sendEvent("GAME_EVENT_BTN_OK");
      zdsh_showDiaPurchaseMenu(widgetNameMap, token);
    });
  }
  for (const char* name : {"g_home_btn_coin_plus", "g_home_statusbar_coinframe"}) {
    qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, name), [this, token] {
      sendEvent("GAME_EVENT_BTN_OK");
      zdsh_showBuyCoin(
          widgetNameMap,
          [this] {
            zdsh_playSE("SE_401");
            // The UFO check is limited to the home page, while the badge is drawn again whichever
            // menu the coins were bought from.
            if (currentMenuName == "ホーム") checkUFOLevelUp();
            drawGMenuHomeBadge();
          },
          token);
    });
  }
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_home_btn_heart_plus"), [this] {
    sendEvent("GAME_EVENT_BTN_OK");
    drawHeartRecovery(QMStrings::getString("s105"), [](bool) {});
    showWidget(page("ハート回復"), "ハート回復出現");
  });
}

// The start event opens the connecting window, and the other three each have to close it. After a
// finished purchase it stays open until the receipt has been handled, so that the player cannot
// act before the result is known.
void ZDSceneHome::setupPurchaseEvents() {
  if (!QMGameEvent::isInstanceCreated()) return;
  QMGameEvent* events = QMGameEvent::getInstance();
  zdsh_SceneToken token = liveness.token();
  events->addListener("GAME_EVENT_START_PURCHASE", "ZDSceneHome",
                      [this](void*) { zdsh_showConnecting(widgetNameMap); });
  events->addListener("GAME_EVENT_FINISH_PURCHASE_AND_ADD_RECEIPT", "ZDSceneHome", [this, token](void*) {
    zdsh_doPurchaseReceipt(0, [this, token](bool success) {
      // The receipt is answered later, and the home may have gone by then; nothing of it may be
      // touched in that case.
      if (!token.alive()) return;
      // A pass reports true even when a receipt could not be sent and stays
      // stored for the next pass: the purchase counts as done only when no
      // receipt is left.
      ZDUserData* user = ZDUserData::getInstance();
      const bool credited = success && user && user->getReceipts().empty();
      zdsh_hideConnecting(widgetNameMap);
      showTextBox(widgetNameMap, credited ? "s015" : "s016");
      // Drawn again so that the bar shows the balance after the purchase.
      zdsh_drawStatusbar(widgetNameMap);
    });
  });
  events->addListener("GAME_EVENT_ERROR_PURCHASE", "ZDSceneHome", [this](void*) {
    zdsh_hideConnecting(widgetNameMap);
    showTextBox(widgetNameMap, "s017");
  });
  events->addListener("GAME_EVENT_CANCEL_PURCHASE", "ZDSceneHome",
                      [this](void*) { zdsh_hideConnecting(widgetNameMap); });
}

// Chooses between the two entry roads. A return from a dig leads to the mine list and everything
// else to the home page, with one exception: a return from the tutorial field counts as a normal
// visit until its home tutorial is finished.
void ZDSceneHome::onEnter() {
  // The kit enters a node's children only once, so the layer's own entry
  // behaviour (running, scheduled work and actions resumed) runs here, ahead
  // of the entry roads.
  XTLayer::onEnter();
  qm_delay(0.1f, [] { sendEvent("GAME_EVENT_HOME_LAUNCHED"); }, this);
  ZDPlayData* play = ZDPlayData::getInstance();
  const bool back = play && play->isBackFromPlay;
  const bool tutorialField = play && play->fieldId == "100001";
  const bool tutorialDone =
      tutorialField && ZDUserData::getInstance() && ZDUserData::getInstance()->isFlag("tutorial_home_01_finished");
  // A return from an ordinary field skips this block. A first visit, or a return from the tutorial
  // field before the tutorial is finished, enters it and ends in enterNormally, unless a field id
  // is forced by the development text.
  if ((tutorialField && !tutorialDone) || !back) {
    const std::string forced = debugText("強制的に採掘からの戻りにする(FieldId)");
    // enterFromDig uses the play data without a check, so a missing one has to end on the normal
    // road here even when a field is forced.
    if (forced.empty() || !play) {
      enterNormally();
      return;
    }
    play->isBackFromPlay = true;
    play->fieldId = forced;
    // Cleared before the lookup, so a forced field without a row leaves no category of an earlier
    // dig behind. enterFromDig then stops before it draws a field.
    play->categoryId.clear();
    if (mstField && mstField->getFieldData()) {
      const auto& row = mstField->getFieldData()->getDataById(forced);
      auto category = row.find("カテゴリID");
      if (category != row.end()) play->categoryId = category->second;
    }
  }
  enterFromDig();
}

// The home page is drawn and shown first, so it is already on screen while registration, receipts
// and news follow one after another.
void ZDSceneHome::enterNormally() {
  drawHomeBg();
  drawHome();
  drawHomePets();
  zdsh_drawGlobalMenu(widgetNameMap, "ホーム");
  showMenu("ホーム");
  userRegistration(whileAlive([this] { afterRegistration(); }));
}

// Sends the receipts left over from earlier purchases before the news is fetched; without any it
// goes straight to newsStep.
void ZDSceneHome::afterRegistration() {
  ZDUserData* user = ZDUserData::getInstance();
  if (debugSwitch("ニュースを常に未読にする") && user) {
    // An emptied list of news makes all news count as unread again.
    user->getData()->setArray("news", {});
    user->saveInBackground([] {});
  }
  if (!user || user->getReceipts().empty()) {
    newsStep();
    return;
  }
  zdsh_showConnecting(widgetNameMap);
  // The result is ignored on purpose of the flow: the news follows even when a receipt could not
  // be sent, and what is left stays for a later pass.
  zdsh_doPurchaseReceipt(0, [this, token = liveness.token()](bool) {
    if (!token.alive()) return;
    zdsh_hideConnecting(widgetNameMap);
    zdsh_drawStatusbar(widgetNameMap);
    newsStep();
  });
}

// Once the news has been shown, or with the switch on, this returns at once, and the ranking and
// the score check below are left out too.
void ZDSceneHome::newsStep() {
  if (debugSwitch("ニュースを取得しない") || isNewsShown) return;
  getNewsAndDraw("news", [this] {
    // A running tutorial must not be covered by the ranking or a title effect, so both are skipped
    // while one is active.
    if (!runningTutorialKeys.empty()) return;
    if (!debugSwitch("起動時に名声ランクを表示しない")) {
      drawRankingList("friend");
      showWidget(page("名声ランキング"), "名声ランキング出現");
    }
    updateScoreAndCheckNewTitle(true);
  });
}

// Puts the mine page into the state it has after the player has walked through the menu to a
// field. It sets the pages, the history and the menu name by hand, as showMenu is not called on
// this road.
void ZDSceneHome::enterFromDig() {
  ZDPlayData* play = ZDPlayData::getInstance();
  qm_playAndSafeStop(UIFILE, "fadein");
  if (kit::ui::Widget* mine = page("採掘")) {
    mine->setVisible(true);
    mine->setPosition(kit::Vec2(0, 0));
  }
  // The history and the current name have to be set together, since other methods go by them, such
  // as the UFO check after a coin purchase.
  menuHistory.push_back("採掘");
  currentMenuName = "採掘";
  // Anything but "event" and "battle", including a category without a row, is drawn as the normal
  // planet.
  std::string kind = "normal";
  if (mstField && mstField->getCategoryData()) {
    const auto& row = mstField->getCategoryData()->getDataById(play->categoryId);
    auto it = row.find("種類");
    if (it != row.end() && (it->second == "event" || it->second == "battle")) kind = it->second;
  }
  drawPlanet(kind);
  // The planet choice is hidden and the mine list shown in its place, because the player comes
  // back to the list the dig started from.
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_planetselect_frame"), false);
  zdsh_drawGlobalMenu(widgetNameMap, "採掘");
  drawMineBg("detail", seasonDecoration, false);
  if (kit::ui::Widget* fields = zdsh_widget(widgetNameMap, "g_mineselect_frame")) {
    fields->setVisible(true);
    fields->setPosition(kit::Vec2(0, 0));
  }
  // Without a category there is no list of fields to fill, so the entry ends with the planet and
  // background drawn.
  if (play->categoryId.empty()) return;
  std::vector<int> collected = play->newCollectionItems;
  for (const std::string& piece : qm_split(debugText("手に入れたコレクションアイテムIDを上書き"), ',')) {
    // The ids from the development text are added to the ones really found. The check drops empty
    // pieces, which would otherwise count as item 0.
    if (!piece.empty()) collected.push_back(qm_stoir(piece, 0));
  }
  // The last argument tells whether more quests can be delivered now than the play data recorded:
  // 1 recorded and 2 now gives true, equal numbers give false.
  drawField(play->categoryId, {play->fieldId, collected}, play->deliverableQuestCount < numQuestBadge);
}
