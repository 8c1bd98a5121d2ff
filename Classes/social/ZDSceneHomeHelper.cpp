// The helper choice before a dig: the window "助っ人選択" with its three tabs
// (friends, visitors, NPC helpers), one row per helper with its pet, its
// effects and its tool, the rule that keeps friends taken within the hour
// or with stale data out, and the hand-back of the chosen record.
#include <string>
#include <unordered_set>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/Sprite.h"
#include "kit/ui/ListView.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"
#include "social/ZDHelperRules.h"
#include "social/ZDOtomoRecords.h"

namespace {

// Builds the helper window and hands the chosen pet record to the caller. showHelper picks the
// starting tab and opens the page, drawHelperList gathers the records of one tab and fills a row
// for each, and tapRow either explains a refusal or closes the page and passes the record on. A
// tab change comes back to drawHelperList, directly or through fetchVisitors when no visitors are
// held yet. The visitor list, the current tab and the chosen user id live in the home scene, and
// the last tab is kept in the user configuration.
const char* const kPage = "助っ人選択";
const char* const kLastTab = "last_helper_type";

// Looks the page up with find, because operator[] on the map would insert an empty entry for an
// unknown name.
kit::ui::Widget* pageOf(ZDSceneHome* home, const std::string& name) {
  auto found = home->pageMap.find(name);
  return found == home->pageMap.end() ? nullptr : found->second;
}

void setText(kit::Node* row, const char* name, const std::string& text) {
  zdsh_setNodeText(row ? row->getChildByName(name) : nullptr, text);
}

}  // namespace

// The home scene owns this object through a raw pointer and frees it in deleteImplHelper. Its
// callbacks capture `this` and the scene, so both have to outlive them.
class ZDSceneHome::ImplHelper {
 public:
  using OnSelected = std::function<void(PetData)>;
  explicit ImplHelper(ZDSceneHome* scene) : scene(scene) {}

  void showHelper(OnSelected onSelected, Callback onCancel, Callback onClosed);
  void drawHelperList(const std::string& tab, OnSelected onSelected);

  // Points back to the owner and is not freed here.
  ZDSceneHome* scene;

 private:
  void fetchVisitors(const std::string& tab, OnSelected onSelected);
  void bindTabs(const std::string& tab, OnSelected onSelected);
  void fillRow(kit::ui::Widget* item, const PetData& pet, const std::string& key, const std::string& state,
               const std::string& tab, const std::unordered_set<std::string>& takenToday,
               const std::unordered_set<std::string>& tookToday);
  void tapRow(const std::string& key, const std::string& state, const PetData& pet, OnSelected onSelected);
};

void ZDSceneHome::createImplHelper() { implHelper = new ImplHelper(this); }

void ZDSceneHome::deleteImplHelper() {
  delete implHelper;
  // Clearing the pointer makes a later showHelper do nothing and a second delete harmless.
  implHelper = nullptr;
}

void ZDSceneHome::showHelper(std::function<void(PetData)> onSelected, Callback onCancel, Callback onClosed) {
  // Without the implementation object the call is dropped, and none of the three callbacks runs.
  if (implHelper) implHelper->showHelper(std::move(onSelected), std::move(onCancel), std::move(onClosed));
}

void ZDSceneHome::ImplHelper::showHelper(OnSelected onSelected, Callback onCancel, Callback onClosed) {
  ZDSceneHome* home = scene;
  // A running tutorial forces the visitor tab; otherwise the window opens on the tab that bindTabs
  // stored last.
  const std::string tab =
      home->runningTutorialKeys.empty() ? QMUserConfig::getInstance()->getString(kLastTab) : std::string("visitor");
  qm_safeSetVisible(zdsh_widget(home->widgetNameMap, "g_bgimg_img_loading"), tab != "visitor");
  // Building the list waits one frame, so the loading picture set just above can be seen before
  // the rows are made. The visitor tab opens without that picture.
  qm_doNextFrame(
      [this, home, tab, onSelected] {
        qm_safeSetVisible(zdsh_widget(home->widgetNameMap, "g_bgimg_img_loading"), false);
        drawHelperList(tab, onSelected);
      },
      home);
  kit::ui::Widget* backFrame = zdsh_widget(home->widgetNameMap, "g_stso_helper_btn_back_frame");
  // At this point of the tutorial the back button is taken away, so the player cannot leave the
  // window by it without choosing a helper.
  if (home->runningTutorialKeys.count("tutorial_home_battle_finished")) {
    qm_safeSetVisible(backFrame, false);
  } else {
    qm_safeSetVisible(backFrame, true);
    qm_setTapCallback(zdsh_widget(home->widgetNameMap, "g_stso_helper_btn_back"), [home, onCancel, onClosed] {
      zdsh_playSE("SE_002");
      // onCancel runs as soon as the button is tapped, while onClosed is handed to the hide and
      // follows it.
      if (onCancel) onCancel();
      home->hideWidget(pageOf(home, kPage), "助っ人選択消える", [onClosed] {
        if (onClosed) onClosed();
      });
    });
  }
  qm_setCascadeOpacityEnabledRecursively(zdsh_widget(home->widgetNameMap, "g_helper_bg"), true);
  home->showWidget(pageOf(home, kPage), "助っ人選択出現", [this, home, tab, onSelected] {
    // The visitors are fetched after the page has appeared, and only if none are held; until the
    // answer comes, the list drawn on the first frame stays empty. Visitors already held are shown
    // again without a new fetch.
    if (tab == "visitor" && home->visitorHelperList.empty()) fetchVisitors(tab, onSelected);
  });
}

void ZDSceneHome::ImplHelper::fetchVisitors(const std::string& tab, OnSelected onSelected) {
  ZDSceneHome* home = scene;
  home->getVisitorHelperDataList([this, home, tab, onSelected](std::vector<TextMap> list) {
    // The answer is stored in the scene, so later visits to the tab reuse it. An empty answer
    // leaves the list empty, and the next visit fetches again.
    home->visitorHelperList = std::move(list);
    drawHelperList(tab, onSelected);
  });
}

// Runs on every draw of the list, since the current tab changes and the handlers must carry the
// onSelected of this call.
void ZDSceneHome::ImplHelper::bindTabs(const std::string& tab, OnSelected onSelected) {
  ZDSceneHome* home = scene;
  struct Tab {
    const char* button;
    const char* name;
  };
  static const Tab tabs[] = {
      {"g_stso_helper_follow", "friends"}, {"g_stso_helper_general", "visitor"}, {"g_stso_helper_npc", "npc"}};
  for (const Tab& t : tabs) {
    kit::ui::Widget* button = zdsh_widget(home->widgetNameMap, t.button);
    if (!button) continue;
    const bool current = tab == t.name;
    // The current tab is highlighted and takes no touch, so it cannot be reloaded by tapping it
    // again.
    button->setTouchEnabled(!current);
    button->setHighlighted(current);
    const std::string name = t.name;
    qm_setTouchBeganCallback(button, [this, home, name, onSelected] {
      zdsh_playSE("SE_001");
      const bool visitor = name == "visitor";
      // Friends and NPC rows are built in one go, so the connecting sign is put up now and the
      // work left to the next frame, which gives the sign a chance to be drawn. It is taken down
      // again before the list is built.
      if (!visitor) zdsh_showConnecting(home->widgetNameMap);
      qm_doNextFrame(
          [this, home, name, visitor, onSelected] {
            if (!visitor) zdsh_hideConnecting(home->widgetNameMap);
            // Stored before the list is drawn; showHelper reads it the next time the window opens.
            QMUserConfig::getInstance()->setString(kLastTab, name);
            if (visitor && home->visitorHelperList.empty()) {
              fetchVisitors(name, onSelected);
            } else {
              drawHelperList(name, onSelected);
            }
          },
          home);
    });
  }
}

// Redraws the whole list for one tab: it rebinds the tab buttons, removes the old rows, gathers
// the records and then fills new rows. A tab name that matches none of the three gives no rows and
// the message for an empty list.
void ZDSceneHome::ImplHelper::drawHelperList(const std::string& tab, OnSelected onSelected) {
  ZDSceneHome* home = scene;
  home->helperTab = tab;
  bindTabs(tab, onSelected);
  auto* list = zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_helper_list");
  if (list) list->removeAllItems();

  ZDUserData* user = ZDUserData::getInstance();
  const int64_t now = qm_getTimestamp();
  const std::string seed = ZDHelperRules::seedText(now);
  // The three vectors run in parallel: index i is the same helper in each, and later the same row.
  // A record that is left out must be left out of all three.
  std::vector<PetData> records;
  std::vector<std::string> keys;
  std::vector<std::string> states;
  if (tab == "npc") {
    for (const PetData& pet : ZDHelperRules::npcHelpers(home->mstPet ? home->mstPet->getData() : nullptr, seed)) {
      records.push_back(pet);
      // An NPC has no user id, so its key is empty, and tapRow then stores an empty
      // selectedHelperUserId.
      keys.push_back("");
      states.push_back("");
    }
  } else if (tab == "friends") {
    const TextMap lastHelp = user->getData()->getDictionary("last_help");
    const bool always = zdsh_debugSwitch("常に仲間を連れていける");
    for (const auto& entry : friendData) {
      // A friend's ids come from another player: decimal only.
      TextMap record = entry.second;
      if (!ZDHelperRules::completeRemoteRecord(record)) continue;
      records.push_back(ZDHelperRules::petDataOf(record));
      keys.push_back(entry.first);
      // An empty state means that the friend can be taken. The debug switch, or an empty id,
      // leaves the state empty without asking the rule.
      states.push_back(entry.first.empty() || always
                           ? std::string()
                           : ZDHelperRules::friendState(entry.first, entry.second, lastHelp, now));
    }
  } else if (tab == "visitor") {
    for (const TextMap& record :
         ZDHelperRules::visitorsOffered(home->visitorHelperList, user->getUserNumber(), friendData)) {
      records.push_back(ZDHelperRules::petDataOf(record));
      keys.push_back(qm_mvss(record, "user_id", ""));
      states.push_back("");
    }
  }
  zdsh_setNodeText(zdsh_widget(home->widgetNameMap, "g_stso_helper_message"),
                   QMStrings::getString(records.empty() ? "s300" : "s301"));

  // The day key comes from the same `now` as the states, so one drawing does not mix two days
  // around midnight.
  const std::string today = ZDOtomoRecords::dayKey(now);
  std::unordered_set<std::string> takenToday;
  for (const std::string& id :
       ZDOtomoRecords::splitIds(qm_mvss(user->getData()->getDictionary("to_take_friend_user_ids"), today, "")))
    takenToday.insert(id);
  // The first set comes from the player's own saved record for today, this one from the otomoData
  // entries dated today. They drive the two separate marks in a friend's row.
  std::unordered_set<std::string> tookToday;
  for (const TextMap& entry : otomoData)
    if (qm_mvss(entry, "datestr", "") == today) tookToday.insert(qm_mvss(entry, "to_user_id", ""));

  if (!list) return;
  std::vector<kit::ui::Widget*> rows;
  for (size_t i = 0; i < records.size(); ++i) {
    list->pushBackDefaultItem();
    // If the list could not add a row, filling stops here. `rows` is then shorter than `records`,
    // but the indexes still agree.
    if (list->getItems().size() <= i) break;
    kit::ui::Widget* item = list->getItem(i);
    fillRow(item, records[i], keys[i], states[i], tab, takenToday, tookToday);
    rows.push_back(item);
  }
  QMScrollMotionDirector* director = zdsh_setupVerticalListUsingQMSmd(list, kit::Vec2(0, 0), 828, 222, "smd");
  // The extra height of 60 is added after the scrolling has been set up with the list's own size.
  list->setContentSize(kit::Size(list->getContentSize().width, list->getContentSize().height + 60));
  if (director) {
    // The handler keeps its own copies of the vectors, as the local ones end with this call. A tap
    // is matched to a row by its screen position, and the row's index then finds key, state and
    // record.
    director->onTap = [this, rows, keys, states, records, onSelected](const kit::Vec2& point) {
      for (size_t i = 0; i < rows.size(); ++i)
        if (qm_hitTestWithScreenPos(rows[i], point)) tapRow(keys[i], states[i], records[i], onSelected);
    };
  }
  // The battle tutorial goes first; the helper tutorial is tried only when the first reports that
  // it did not apply.
  if (!home->doTutorialBattle02IfNeeded(home->currentFieldId)) home->doTutorialHelper01IfNeeded();
}

// Fills one newly added row from a pet record. Missing child nodes are tolerated, and without the
// pet master the name and effects stay empty and the base stamina counts as 0.
void ZDSceneHome::ImplHelper::fillRow(kit::ui::Widget* item, const PetData& pet, const std::string& key,
                                      const std::string& state, const std::string& tab,
                                      const std::unordered_set<std::string>& takenToday,
                                      const std::unordered_set<std::string>& tookToday) {
  ZDSceneHome* home = scene;
  const QMCSVData* pets = home->mstPet ? home->mstPet->getData() : nullptr;
  const QMCSVData* tools = home->mstTool.get();
  if (kit::Node* overlay = item->getChildByName("overlay")) {
    overlay->setColor(kit::Color3B(0, 0, 0));
    // The black overlay darkens a row with a state, which is one that tapRow will refuse.
    overlay->setVisible(!state.empty());
  }
  setText(item, "stso_user_name", pet.name);
  qm_safeSetVisible(item->getChildByName("stso_id"), tab != "npc");
  setText(item, "stso_id", "ID:" + pet.userId);
  setText(item, "pet_name", pets ? pets->getVal(pet.leaderPetId, "名前") : "");
  const int base = qm_stoir(pets ? pets->getVal(pet.leaderPetId, "スタミナ") : "", 0);
  // The stamina shown is computed from the base value, the level and the grow rank, not read from
  // the record.
  setText(item, "hp", qm_itos(zddh_getPetStaminaByLevel(pet.leaderPetLv, base, pet.leaderPetGrowRank)));
  const std::vector<std::string> effects =
      home->mstPet ? home->mstPet->getPetKoukaIds(pet.leaderPetId, pet.leaderPetLv) : std::vector<std::string>();
  // All five effect slots are written: with two effects, kouka_0 and kouka_1 get names and kouka_2
  // to kouka_4 are emptied, so no text of the row's template remains.
  for (int k = 0; k < 5; ++k)
    setText(item, ("kouka_" + qm_itos(k)).c_str(),
            k < static_cast<int>(effects.size())
                ? zddh_getPetKoukaNameWithKakusei(effects[k], pet.kakusei, home->mstKouka.get())
                : std::string());
  if (kit::Node* img = item->getChildByName("img_pet")) {
    zdsh_setPetImage(img, pet.leaderPetId, "small");
    zdsh_addIconsToPetThumb(img, pet.leaderPetLv, pet.leaderPetGrowRank, pet.leaderPetKakuseiRank,
                            ZDUserData::getNumTotalKakusei(pet.kakusei));
  }
  const bool hasTool = !pet.leaderToolId.empty();
  kit::Node* toolHolder = item->getChildByName("img_tool");
  if (toolHolder) toolHolder->removeAllChildren();
  if (hasTool) {
    // An empty tool id means no tool, but "0" does not: it is shown as tool 7010, and the name,
    // picture and values below all use that replaced id.
    const std::string toolId = pet.leaderToolId == "0" ? "7010" : pet.leaderToolId;
    if (kit::Node* sprite = zdsh_createToolSprite(toolId)) {
      sprite->setPosition(kit::Vec2(50, 50));
      if (toolHolder) toolHolder->addChild(sprite);
    }
    setText(item, "tool_name", zddh_getToolName(toolId, pet.leaderToolLv, tools));
    const std::string pow = tools ? tools->getVal(toolId, "POW") : "";
    const std::string spd = tools ? tools->getVal(toolId, "SPD") : "";
    const std::string atk = tools ? tools->getVal(toolId, "ATK") : "";
    // Each value line joins the tool's master column with a battle value worked out for its level:
    // POW with attack, SPD with avoidance, ATK with critical.
    setText(item, "tool_pa", pow + "/" + qm_itos(zddh_getToolBattleAttackVal(toolId, pet.leaderToolLv, tools)));
    setText(item, "tool_sa", spd + "/" + qm_itos(zddh_getToolBattleAvoidVal(toolId, pet.leaderToolLv, tools)));
    setText(item, "tool_sc", atk + "/" + qm_itos(zddh_getToolBattleCriticalVal(toolId, pet.leaderToolLv, tools)));
  } else {
    // These nodes are hidden here but not shown again in the other branch. That holds because
    // drawHelperList fills newly added rows; a reused row would need them made visible.
    for (const char* name : {"img_tool", "img_tool_bg", "tool_name_bg", "tool_name"})
      qm_safeSetVisible(item->getChildByName(name), false);
  }
  for (const char* name : {"icon_pa", "icon_sa", "icon_sc", "tool_pa", "tool_sa", "tool_sc", "tool_uline"})
    qm_safeSetVisible(item->getChildByName(name), hasTool);
  kit::Node* to = item->getChildByName("arigataito_to");
  kit::Node* by = item->getChildByName("arigataito_by");
  if (to) to->removeAllChildren();
  if (by) by->removeAllChildren();
  if (tab == "friends") {
    // The thanks marks belong to the friends tab alone, and a friend may carry both, one, or
    // neither.
    if (to && takenToday.count(key))
      if (kit::Sprite* mark = kit::Sprite::createWithSpriteFrameName("img_ic_arigataito_to.png")) to->addChild(mark);
    if (by && tookToday.count(key))
      if (kit::Sprite* mark = kit::Sprite::createWithSpriteFrameName("img_ic_arigataito_by.png")) by->addChild(mark);
  }
  // Comes last so that the sprites added above also fade together with the row.
  qm_setCascadeOpacityEnabledRecursively(item, true);
}

// Acts on the state worked out when the list was drawn. The two refusals show a message and leave
// the window open; any other state counts as a choice.
void ZDSceneHome::ImplHelper::tapRow(const std::string& key, const std::string& state, const PetData& pet,
                                     OnSelected onSelected) {
  ZDSceneHome* home = scene;
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
  if (state == "timeover") {
    zdsh_showMessageBox(home->widgetNameMap, QMStrings::getString("s302"), std::function<void()>());
    return;
  }
  if (state == "interval") {
    // The minutes are worked out again at the tap, so a list left open for a while still tells the
    // current remainder.
    const int minutes = ZDHelperRules::minutesLeft(
        key, ZDUserData::getInstance()->getData()->getDictionary("last_help"), qm_getTimestamp());
    zdsh_showMessageBox(home->widgetNameMap,
                        QMStrings::getString("s303", std::make_pair(std::string("__n__"), qm_itos(minutes))),
                        std::function<void()>());
    return;
  }
  // The id is stored before the page starts to close, so it is already in place when onSelected
  // runs.
  home->selectedHelperUserId = key;
  kit::ui::Widget* filter = pageOf(home, "タッチフィルタ");
  home->showWidget(filter, "タッチフィルタ出現");
  // The touch filter stays up while the page closes and is taken away before the record is handed
  // on. `pet` is captured by value, because the row data may be gone by then.
  home->hideWidget(pageOf(home, kPage), "助っ人選択消える", [home, filter, pet, onSelected] {
    home->hideWidget(filter, "タッチフィルタ消える");
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_HELPER_SELECTED");
    if (onSelected) onSelected(pet);
  });
}
