// The pit's target list and rank detail: every target of the pit in rows of
// five (quality 0 first, then 1, then 2, minerals in block-table order) with
// the player's count, a lock on what is not owned, a NEW mark blinking once
// on owned targets never seen and the rank letter; a tap chooses the target
// (or, in the level-up mode, opens its rank detail), where coins raise the
// target's rank by one letter.
//
// The item that shows the selection frame is a node of the list: it is
// forgotten whenever the list is emptied, and looked at only while set.
#include <string>
#include <unordered_map>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/ui/QMValueNode.h"
#include "home/ZDSceneHome.h"
#include "kit/armature/Armature.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "mines/ZDPitRules.h"
#include "mines/ZDPitScreenState.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Looked up in the widget map by targetList; the two page names below are keys of pageMap and also
// the first part of the page animations' names, as in kDetailPage + "出現".
const char* const kList = "g_kselect_list_v";
const char* const kListPage = "採掘物選択";
const char* const kDetailPage = "採掘物選択詳細";
// A new row opens whenever the running index is a multiple of this, so 12 targets give rows of 5,
// 5 and 2.
constexpr int kRowLength = 5;
const kit::Color4B kShortColor(191, 11, 11, 255);
const kit::Color4B kEnoughColor(255, 255, 255, 255);

void send(const char* event) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event);
}

kit::ui::Widget* widget(ZDSceneHome* home, const std::string& name) { return zdsh_widget(home->widgetNameMap, name); }

// Searches with find instead of the index operator, so asking for an absent page gives nullptr and
// leaves no empty entry in pageMap.
kit::ui::Widget* pitPage(ZDSceneHome* home, const std::string& name) {
  auto found = home->pageMap.find(name);
  return found == home->pageMap.end() ? nullptr : found->second;
}

kit::ui::ListView* targetList(ZDSceneHome* home) { return zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, kList); }

// Accepts a null item, so callers can pass focusedPitItem as it is even when no item has the
// frame.
void setFocusVisible(kit::Node* item, bool visible) {
  if (item) qm_safeSetVisible(item->getChildByName("focus"), visible);
}

// Empties the list and forgets the item of the selection frame with it.
void emptyList(ZDSceneHome* home) {
  // Cleared before the items go: the list's removal can destroy the item, and a later
  // setFocusVisible would then work on a dead pointer.
  ZDPitScreenState::focusedPitItem = nullptr;
  if (kit::ui::ListView* list = targetList(home)) list->removeAllItems();
}

// Finds the armature that drawPitListBase hangs under the holder by the name "arm". The result is
// nullptr until that has happened, so callers have to check it.
kit::armature::Armature* rankUpMark(ZDSceneHome* home) {
  kit::Node* holder = widget(home, "g_kselect_arm_effect");
  return holder ? dynamic_cast<kit::armature::Armature*>(holder->getChildByName("arm")) : nullptr;
}

// Every listed item, row by row.
std::vector<kit::ui::Widget*> listedItems(ZDSceneHome* home) {
  std::vector<kit::ui::Widget*> items;
  kit::ui::ListView* list = targetList(home);
  if (!list) return items;
  for (kit::ui::Widget* row : list->getItems())
    if (auto* cells = dynamic_cast<kit::ui::ListView*>(row))
      for (kit::ui::Widget* item : cells->getItems()) items.push_back(item);
  return items;
}

// Children are taken away for good, which works because the items are created anew from the
// default item each time the list is built.
void removeChildNamed(kit::Node* item, const char* name) {
  if (kit::Node* child = item->getChildByName(name)) child->removeFromParent();
}

// The page is filled before its opening animation starts, so it never appears with the previous
// target's data.
void showDetail(ZDSceneHome* home, const std::string& itemId) {
  home->drawPitLevelDetail(itemId);
  home->showWidget(pitPage(home, kDetailPage), std::string(kDetailPage) + "出現");
}

// Handles a tap by testing the items against the screen point. The mode is read at the time of the
// tap, so one handler serves both modes and switching between them needs no rebuild of the list.
void tapList(ZDSceneHome* home, const kit::Vec2& point, const std::unordered_map<std::string, kit::ui::Widget*>& items) {
  for (const auto& [id, item] : items) {
    if (!qm_hitTestWithScreenPos(item, point)) continue;
    send("GAME_EVENT_BTN_OK");
    // A target the player does not own only brings up the message; neither the selection nor the
    // detail page is touched.
    if (!ZDUserData::getPlayerItemSets().count(id)) {
      zdsh_showMessageBox(home->widgetNameMap, QMStrings::getString("s142"), std::function<void()>());
      continue;
    }
    if (ZDPitScreenState::pitListMode == "select") {
      // The old frame goes off before the new one comes on. With this order, tapping the item that
      // is already selected leaves its frame visible.
      setFocusVisible(ZDPitScreenState::focusedPitItem, false);
      setFocusVisible(item, true);
      if (QMUserConfig* config = QMUserConfig::getInstance()) {
        config->setString("selected_pit_playerItemId", id);
        config->save();
      }
      // Set even when there is no config to write to, so the choice holds for the running game
      // either way.
      ZDPitScreenState::selectedPitItemId = id;
      ZDPitScreenState::focusedPitItem = item;
    } else {
      showDetail(home, id);
    }
  }
}

// Turns a fresh default item into the cell of one target. The default item brings the parts for
// every case (icon, lock, quality marks), and those that do not apply to this target are removed.
void fillItem(ZDSceneHome* home, kit::ui::Widget* item, const std::string& id) {
  ZDUserData* user = ZDUserData::getInstance();
  const ZDUserData::StringMap& owned = ZDUserData::getPlayerItemSets();
  const bool has = owned.count(id) > 0;
  // drawPitListLv reads the id back from this node to find out which target an item stands for.
  item->addChild(QMValueNode::create("id", id));

  if (kit::Node* mark = item->getChildByName("new")) {
    // New means owned but without an entry in "pit_num_used"; the number stored there plays no
    // part.
    const bool fresh = has && !user->getData()->getDictionary("pit_num_used").count(id);
    mark->setVisible(fresh);
    if (fresh) {
      mark->setOpacity(255);
      mark->stopAllActions();
      mark->runAction(qm_createFadeBlinkAction(1.0f));
      // Raises the count by 0. As the test above asks only whether an entry exists, an entry of
      // "0" is enough to end the NEW mark for later openings.
      user->increaseNumPitUsed(id, 0);
    }
  }
  if (has) {
    zdsh_setImage(item->getChildByName("icon"), zddh_getPlayerItemIconImageName(id),
                  kit::ui::ImageView::TextureResType::PLIST, false);
    removeChildNamed(item, "lock");
  } else {
    removeChildNamed(item, "icon");
    removeChildNamed(item, "bglabel");
  }
  if (kit::Node* name = item->getChildByName("name")) {
    // The block table is keyed by the first three characters of the target id, so an id such as
    // "1002" looks up "100". An id of three characters or fewer is used whole.
    const std::string mineralName = home->mstBlock ? home->mstBlock->getVal(id.substr(0, 3), "名前") : "";
    // The count goes on a second line in parentheses, for example "(12)". The text is set for
    // targets not owned too, but stays hidden.
    zdsh_setNodeText(name, mineralName + "\n(" + qm_itos(user->getNumPlayerItem(id)) + ")");
    name->setVisible(has);
  }
  const bool focused = id == ZDPitScreenState::selectedPitItemId;
  setFocusVisible(item, focused);
  // Remembered so that the next choice or a change of mode can switch off this item's frame
  // without searching the list.
  if (focused) ZDPitScreenState::focusedPitItem = item;
  const int quality = zddh_getMineralDataFromPlayerItemId(id).second;
  // At most one quality mark survives: "hq" on an owned target of quality 1, "pq" on one of
  // quality 2. Quality 0 and targets not owned lose both.
  if (!(has && quality == 1)) removeChildNamed(item, "hq");
  if (!(has && quality == 2)) removeChildNamed(item, "pq");
  if (kit::Node* overlay = item->getChildByName("overlay")) {
    overlay->setOpacity(100);
    overlay->setColor(kit::Color3B(0, 0, 0));
    overlay->setVisible(false);
  }
}

// Does nothing when the parent is null, the child is absent or the child is not a Text, since each
// of these ends in a null pointer here.
void setCountColor(kit::Node* parent, const char* name, bool shortOfCoins) {
  if (auto* text = dynamic_cast<kit::ui::Text*>(parent ? parent->getChildByName(name) : nullptr))
    text->setTextColor(shortOfCoins ? kShortColor : kEnoughColor);
}

// Pays for and stores one rank step. Level and cost are those of the moment the detail page was
// drawn, so the button is disabled first to keep a second tap from paying again on the same
// values.
void rankUp(ZDSceneHome* home, const std::string& itemId, int level, int cost) {
  if (kit::ui::Widget* button = widget(home, "g_stso_ksdetail_btn_lvup")) button->setTouchEnabled(false);
  // drawPitLevelDetail passes 0 at the top rank, and also when there is no pit table to read a
  // price from. Leaving here means that a missing price does not become a free rank.
  if (cost == 0) return;
  zdsh_playSE("SE_001");
  send("GAME_EVENT_GET_REWARD");
  ZDUserData* user = ZDUserData::getInstance();
  user->increaseCoin(-cost);
  // This is a copy; the new rank counts only once the whole dictionary is written back with
  // setDictionary.
  ZDUserData::StringMap ranks = user->getData()->getDictionary("pit");
  // Ranks are stored as text: level 1 becomes "2". The bound keeps the stored value from passing
  // kTopRank.
  ranks[itemId] = qm_itos(std::min(ZDPitRules::kTopRank, level + 1));
  user->getData()->setDictionary("pit", ranks);
  // Saved after both the coins and the rank have changed, so one save covers the payment and what
  // was paid for.
  user->saveInBackground([] {});
  // Must follow setDictionary, because the letters are read from the stored ranks. Passing the id
  // also plays the effect on the raised target.
  home->drawPitListLv(itemId);
  home->checkUFOLevelUp();
  home->hideWidget(pitPage(home, kDetailPage), std::string(kDetailPage) + "消える");
}

}  // namespace

// Builds the list from nothing and puts the home screen's bars out of sight. It sets neither the
// mode nor the buttons; drawPitListSelect and drawPitListLevelup do that on the finished list.
void ZDSceneHome::drawPitListBase() {
  QMAnalytics::logScreen("採掘場狙い一覧");
  for (const char* name : {"g_tutorial_pit_select_frame", "g_home_statusbar", "g_home_globalmenu"})
    qm_safeSetVisible(widget(this, name), false);
  qm_safeSetVisible(pitPage(this, "ホーム"), false);
  if (kit::Node* holder = widget(this, "g_kselect_arm_effect")) {
    kit::Node* arm = holder->getChildByName("arm");
    // Created on the first opening and reused afterwards. The name has to stay "arm", as
    // rankUpMark searches by it.
    if (!arm) {
      arm = kit::armature::Armature::create("Effect_Block");
      arm->setName("arm");
      holder->addChild(arm);
    }
    arm->setVisible(false);
  }
  emptyList(this);
  kit::ui::ListView* list = targetList(this);
  if (!list) return;

  std::unordered_map<std::string, kit::ui::Widget*> items;
  kit::ui::ListView* row = nullptr;
  int index = 0;
  for (const std::string& id : ZDPitRules::listedTargets(mstBlock.get(), mstPit.get())) {
    if (index % kRowLength == 0) {
      list->pushBackDefaultItem();
      row = dynamic_cast<kit::ui::ListView*>(list->getItems().empty() ? nullptr : list->getItems().back());
    }
    // Counted even when the row could not be made, so the remaining targets of that row are passed
    // over and the next row still starts at a multiple of five.
    ++index;
    if (!row) continue;
    row->pushBackDefaultItem();
    if (row->getItems().empty()) continue;
    kit::ui::Widget* item = row->getItems().back();
    fillItem(this, item, id);
    items[id] = item;
  }

  // With an empty id this only draws the rank letters and plays no effect. It needs the id nodes
  // that fillItem has just added.
  drawPitListLv("");
  // The handler keeps its own copy of the map, as it outlives this call. The pointers in it belong
  // to the items built above, so code that refills the list has to install a new handler as well.
  if (QMScrollMotionDirector* director = zdsh_setupVerticalListUsingQMSmd(list, kit::Vec2(0, 0), 740, 115, "smd"))
    director->onTap = [this, items](const kit::Vec2& point) { tapList(this, point, items); };
}

// Also serves as the way back from the level-up mode, so it has to undo everything
// drawPitListLevelup sets: the mode, the message, the three buttons and the selection frame.
void ZDSceneHome::drawPitListSelect() {
  ZDPitScreenState::pitListMode = "select";
  zdsh_setNodeText(widget(this, "g_kselect_msg"), QMStrings::getString("s228"));
  qm_safeSetVisible(widget(this, "g_stso_kselect_btn_back"), false);
  if (kit::ui::Widget* close = widget(this, "g_stso_kselect_btn_close")) {
    close->setVisible(true);
    qm_setTapCallback(close, [this] {
      send("GAME_EVENT_BTN_CANCEL");
      closePitList();
    });
  }
  if (kit::ui::Widget* levelUp = widget(this, "g_stso_kselect_btn_lvup")) {
    levelUp->setVisible(true);
    qm_setTapCallback(levelUp, [this] {
      send("GAME_EVENT_BTN_OK");
      // Goes straight to the selected target's detail without leaving the select mode. The id is
      // read on the tap, so it is the latest choice and not the one at drawing time.
      showDetail(this, ZDPitScreenState::selectedPitItemId);
    });
  }
  setFocusVisible(ZDPitScreenState::focusedPitItem, true);
}

void ZDSceneHome::drawPitListLevelup() {
  ZDPitScreenState::pitListMode = "levelup";
  zdsh_setNodeText(widget(this, "g_kselect_msg"), QMStrings::getString("s229"));
  if (kit::ui::Widget* back = widget(this, "g_stso_kselect_btn_back")) {
    back->setVisible(true);
    qm_setTapCallback(back, [this] { drawPitListSelect(); });
  }
  qm_safeSetVisible(widget(this, "g_stso_kselect_btn_close"), false);
  qm_safeSetVisible(widget(this, "g_stso_kselect_btn_lvup"), false);
  // The frame is only hidden; focusedPitItem keeps its item so that drawPitListSelect can show it
  // again.
  setFocusVisible(ZDPitScreenState::focusedPitItem, false);
}

// Refreshes the rank letter of every listed item, and for a non-empty id places the effect over
// that item and plays it.
void ZDSceneHome::drawPitListLv(const std::string& itemId) {
  kit::armature::Armature* mark = rankUpMark(this);
  qm_safeSetVisible(mark, false);
  const ZDPitRules::StringMap ranks = ZDUserData::getInstance()->getData()->getDictionary("pit");
  kit::ui::Widget* listPage = pitPage(this, kListPage);
  for (kit::ui::Widget* item : listedItems(this)) {
    const std::string id = QMValueNode::getStringFromNode(item, "id");
    const std::string letter = ZDPitRules::rankLetter(ZDPitRules::rankLevel(ranks, id));
    zdsh_setImage(item->getChildByName("lv"), "img_ic_rank_" + letter + ".png",
                  kit::ui::ImageView::TextureResType::PLIST, false);
    // Comes after the letter is set, so a missing mark or page costs only the effect, not the
    // letters.
    if (itemId.empty() || id != itemId || !mark || !listPage || !mark->getParent()) continue;
    // Item and page have different parents, so the position goes through world coordinates. An
    // item at (100, 300) on the page puts the mark at (148, 348) there, which is then converted to
    // the holder's space.
    const kit::Vec2 origin = listPage->convertToNodeSpace(item->convertToWorldSpace(kit::Vec2(0, 0)));
    // The mark sits in its holder; the place is the page's, as the layout puts the holder at the page's origin.
    mark->setPosition(mark->getParent()->convertToNodeSpace(listPage->convertToWorldSpace(origin + kit::Vec2(48, 48))));
    mark->setVisible(true);
    qm_armSafePlay(mark, "マス選択", nullptr);
  }
}

// Fills the detail page for one target and ties its button to the level and cost found now. After
// a change of rank it has to be drawn again before the button may be used.
void ZDSceneHome::drawPitLevelDetail(const std::string& itemId) {
  QMAnalytics::logScreen("採掘場狙い強化");
  ZDUserData* user = ZDUserData::getInstance();
  const int level = ZDPitRules::rankLevel(user->getData()->getDictionary("pit"), itemId);
  const bool top = level >= ZDPitRules::kTopRank;
  const std::string now = ZDPitRules::rankLetter(level);
  // At the top rank "MAX" is never made into an image name, as the loop below hides the icons in
  // that case.
  const std::string next = top ? "MAX" : ZDPitRules::rankLetter(level + 1);

  zdsh_setNodeText(widget(this, "g_ksdetail_name"), zddh_getMineralNameByPlayerItemId(mstBlock.get(), itemId));
  zdsh_setImage(widget(this, "g_ksdetail_icon"), zddh_getPlayerItemIconImageName(itemId),
                kit::ui::ImageView::TextureResType::PLIST, false);
  for (const auto& [name, letter] : {std::make_pair("g_ksdetail_rankicon_before", now),
                                     std::make_pair("g_ksdetail_rankicon_after", next)}) {
    kit::ui::Widget* icon = widget(this, name);
    if (!icon) continue;
    if (top) {
      icon->setVisible(false);
    } else {
      zdsh_setImage(icon, "img_ic_rank_" + letter + ".png", kit::ui::ImageView::TextureResType::PLIST, false);
    }
  }
  zdsh_setNodeText(widget(this, "g_ksdetail_rankicon_arrow"), top ? "MAX" : "→");

  // Writes the two bounds for a base yield as one text: bounds of 3 and 5 give "3〜5".
  auto range = [](int base) {
    const auto bounds = ZDPitRules::yieldBounds(base);
    return qm_itos(bounds.first) + "〜" + qm_itos(bounds.second);
  };
  std::string yields = range(ZDPitRules::baseYield(mstPit.get(), itemId, level));
  // Skipped at the top rank, where there is no next level to look up.
  if (!top) yields += " → " + range(ZDPitRules::baseYield(mstPit.get(), itemId, level + 1));
  zdsh_setNodeText(widget(this, "g_ksdetail_num_after"), yields);

  // The price is read from the column of the rank to be reached, not of the present one: at level
  // 1 it is the column for 2.
  const int cost = top ? 0 : qm_stoir(mstPit ? mstPit->getVal(itemId, ZDPitRules::costColumn(level + 1)) : "", 0);
  const int coins = user->getCoin();
  qm_safeSetVisible(widget(this, "g_ksdetail_required_list_bg"), !top);
  if (kit::ui::Widget* required = widget(this, "g_model_g_ksdetail_required_list")) {
    required->setVisible(!top);
    const std::string coin = qm_itos(ZDGameCommon::ID_PLAYER_ITEM_FOR_COIN);
    zdsh_setImage(required->getChildByName("img"), zddh_getPlayerItemIconImageName(coin),
                  kit::ui::ImageView::TextureResType::PLIST, false);
    zdsh_setNodeText(required->getChildByName("stso_name"), QMStrings::getString("s060"));
    zdsh_setNodeText(required->getChildByName("stso_num_user"), qm_itos(coins));
    zdsh_setNodeText(required->getChildByName("stso_num_required"), qm_itos(cost));
    // Both numbers take the same colour. With 50 coins and a cost of 80 they are red; with exactly
    // 80 coins they are white, as an equal amount is enough.
    setCountColor(required, "stso_num_user", coins < cost);
    setCountColor(required, "stso_num_required", coins < cost);
  }

  if (kit::ui::Widget* levelUp = widget(this, "g_stso_ksdetail_btn_lvup")) {
    // The test for the top rank is needed in addition: the cost is 0 there, and any purse of 0 or
    // more would pass the first condition.
    const bool enabled = coins >= cost && !top;
    levelUp->setBright(enabled);
    levelUp->setTouchEnabled(enabled);
    qm_setTapCallbackOneTapOnly(levelUp, [this, itemId, level, cost] { rankUp(this, itemId, level, cost); });
  }
  qm_setTapCallbackOneTapOnly(widget(this, "g_stso_ksdetail_btn_close"), [this] {
    send("GAME_EVENT_BTN_CANCEL");
    hideWidget(pitPage(this, kDetailPage), std::string(kDetailPage) + "消える");
  });
}

// Brings back what drawPitListBase hid, except the tutorial frame, which stays hidden. The home
// page is visible and the pit redrawn before the list page begins to leave, so they are already
// there behind it.
void ZDSceneHome::closePitList() {
  emptyList(this);
  for (const char* name : {"g_home_statusbar", "g_home_globalmenu"}) qm_safeSetVisible(widget(this, name), true);
  qm_safeSetVisible(pitPage(this, "ホーム"), true);
  drawPit();
  // The touch filter is taken away only in the callback of the page's closing animation.
  hideWidget(pitPage(this, kListPage), std::string(kListPage) + "消える",
             [this] { hideWidget(pitPage(this, "タッチフィルタ"), "タッチフィルタ消える"); });
}
