// The equip set of four tool slots: the equip page where slot rows and
// list rows are tapped to fill, swap and empty the slots, and the tool rows
// of the departure's confirmation with the helper's tool in the fourth.
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "mines/ZDToolScreens.h"
#include "mines/ZDToolSets.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

const kit::Color4B kShadow(0, 0, 0, 255);
const kit::Size kShadowOffset(2, -2);

void sendEvent(const char* name) { QMGameEvent::getInstance()->sendEvent(name); }

// The order button is off while a tool is selected and comes back with resetSelection, so the list
// is not reordered in the middle of a choice.
void enableSortButton(ZDSceneHome* home, bool enable) {
  zdsh_setBtnEnable(zdsh_widget(home->widgetNameMap, "g_tool_btn_sort"), enable);
}

// The remove button cannot empty the set: it is enabled only while the set
// holds more than one tool.
void enableRemoveButton(ZDSceneHome* home, bool enable) {
  // The set is counted on each call. With one tool left the button stays off even when enable is
  // true; with two it goes on.
  const bool can = enable && ZDToolSets::numTools(ZDUserData::getInstance()->getToolSetIds(0)) > 1;
  zdsh_setBtnEnable(zdsh_widget(home->widgetNameMap, "g_tool_btn_remove"), can);
}

// Passes null through, so that lookups can be chained on rows whose layout lacks a part.
kit::Node* child(kit::Node* node, const char* name) { return node ? node->getChildByName(name) : nullptr; }

std::string masterValue(const ZDSceneHome* home, const std::string& id, const char* column) {
  return home->mstTool ? home->mstTool->getVal(id, column) : std::string();
}

// Draws the four slots from ZDToolSets::displayIds() and records each row's content in
// toolSlotWidgets under its index as text, "0" for the first. It reads the set anew, so it has to
// follow a change made by put or remove.
void drawSlotRows(ZDSceneHome* home) {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_tool_toolset_list");
  if (!list) return;
  const std::vector<std::string> ids = ZDToolSets::displayIds();
  const QMCSVData* tools = home->mstTool.get();
  // Bounded by both sizes, as the list may hold fewer rows than there are slots.
  for (size_t i = 0; i < ids.size() && i < list->getItems().size(); ++i) {
    kit::ui::Widget* row = list->getItem(i);
    const std::string& d = ids[i];
    const bool empty = ZDToolSets::isEmptyDisplayId(d);
    if (kit::Node* bg = row->getChildByName("iconbg")) bg->setColor(qm_colorCodeTo3B("#603813"));
    // An empty slot hides its values and picture; a filled one must show them again, since the
    // same row may have been empty before.
    for (const char* name : {"pw", "sp", "sm"}) qm_safeSetVisible(row->getChildByName(name), !empty);
    auto* content = row->getChildByName<kit::ui::Widget>("content");
    kit::Node* img = child(content, "img");
    if (empty) {
      qm_safeSetVisible(img, false);
    } else {
      if (img) {
        // The previous tool's sprite goes first, or the new one would lie on top of it.
        img->removeAllChildren();
        if (kit::Node* sprite = zdsh_createToolSprite(d)) img->addChild(sprite);
        img->setVisible(true);
      }
      const int level = ZDUserData::getInstance()->getToolLv(d);
      // Master value, a slash, then the battle value at the tool's level: POW 50 with a battle
      // attack of 12 reads "50/12".
      zdsh_setNodeText(row->getChildByName("pw"),
                       masterValue(home, d, "POW") + "/" + qm_itos(zddh_getToolBattleAttackVal(d, level, tools)));
      zdsh_setNodeText(row->getChildByName("sp"),
                       masterValue(home, d, "SPD") + "/" + qm_itos(zddh_getToolBattleAvoidVal(d, level, tools)));
      zdsh_setNodeText(row->getChildByName("sm"),
                       masterValue(home, d, "ATK") + "/" + qm_itos(zddh_getToolBattleCriticalVal(d, level, tools)));
    }
    qm_safeSetVisible(child(content, "bright"), false);
    // emplace does not replace an existing key, so the old entry is erased first.
    home->toolSlotWidgets.erase(qm_itos(int(i)));
    if (content) home->toolSlotWidgets.emplace(qm_itos(int(i)), content);
    qm_addShadowAndOutlineToText(row, kShadow, kShadowOffset, 0);
  }
}

// Returns the page to its idle state: marks off on slots and list rows, no selected id, no mode,
// order button on and remove button off. The other handlers test toolSelectedId for a running
// selection, so a finished or cancelled choice has to end here.
void resetSelection(ZDSceneHome* home) {
  for (const auto* rows : {&home->toolSlotWidgets, &home->toolListCellWidgets}) {
    for (const auto& entry : *rows) {
      for (const char* name : {"bright", "check"}) {
        kit::Node* node = child(entry.second, name);
        if (!node) continue;
        node->setVisible(false);
        // Hiding alone would leave the blink running on the node.
        node->stopAllActions();
      }
    }
  }
  home->toolSelectedId.clear();
  home->toolSelectMode.clear();
  home->toolSlotSelectedFirst = false;
  enableSortButton(home, true);
  enableRemoveButton(home, false);
}

// Every slot row that is an image view, with its display id.
template <class F>
void forEachSlot(ZDSceneHome* home, const std::vector<std::string>& ids, F f) {
  // The keys are slot indexes as text. One that is no number becomes -1 and is skipped, like an
  // index beyond the ids.
  for (const auto& entry : home->toolSlotWidgets) {
    if (!dynamic_cast<kit::ui::ImageView*>(entry.second)) continue;
    const int j = qm_stoir(entry.first, -1);
    if (j < 0 || j >= static_cast<int>(ids.size())) continue;
    f(entry.second, ids[j]);
  }
}

// Handles a tap on a slot in three cases. With nothing selected the slot's tool becomes the
// selection; with the same tool selected the choice is cancelled; otherwise the selected tool,
// picked from the list or from another slot, is put into this slot.
void touchSlot(ZDSceneHome* home, int slot) {
  const std::vector<std::string> ids = ZDToolSets::displayIds();
  if (slot < 0 || slot >= static_cast<int>(ids.size())) return;
  const std::string d = ids[slot];
  if (home->toolSelectedId.empty()) {
    sendEvent("GAME_EVENT_BTN_OK");
    home->toolSelectedId = d;
    // The mode and id must be set before drawToolListBright, which reads them to light the list
    // rows.
    home->toolSelectMode = "sets";
    home->toolSlotSelectedFirst = true;
    enableSortButton(home, false);
    enableRemoveButton(home, true);
    home->drawToolListBright();
    // The slots get the same picture as the list: a check on the chosen one and a blink on the
    // others, which can now be tapped to move the tool there.
    forEachSlot(home, ids, [&d](kit::ui::Widget* content, const std::string& id) {
      if (id == d) {
        qm_safeSetVisible(content->getChildByName("check"), true);
      } else {
        zdtool_blink(content->getChildByName("bright"));
      }
    });
    return;
  }
  // This also covers a tool picked in the list and then tapped in the slot that already shows it:
  // the set stays as it is.
  if (home->toolSelectedId == d) {
    sendEvent("GAME_EVENT_BTN_CANCEL");
  } else {
    sendEvent("GAME_EVENT_BTN_OK");
    ZDToolSets::put(home->toolSelectedId, slot);
    drawSlotRows(home);
  }
  // Cancelling and placing end alike, so the next tap starts a new choice.
  resetSelection(home);
}

// Receives the list's taps. An empty id means that no row was hit and drops the selection without
// a sound.
void chooseFromList(ZDSceneHome* home, const std::string& id) {
  if (id.empty()) {
    resetSelection(home);
    return;
  }
  // A slot was tapped first, so the tool from the list goes into that slot.
  if (!home->toolSelectedId.empty() && home->toolSlotSelectedFirst) {
    // Tapping the list row of the tool already selected leaves the selection open.
    if (home->toolSelectedId == id) return;
    sendEvent("GAME_EVENT_BTN_OK");
    const std::vector<std::string> ids = ZDToolSets::displayIds();
    // The slot's number was not kept; it is found again as the first slot that shows the selected
    // id.
    for (size_t j = 0; j < ids.size(); ++j) {
      if (ids[j] != home->toolSelectedId) continue;
      ZDToolSets::put(id, static_cast<int>(j));
      break;
    }
    drawSlotRows(home);
    resetSelection(home);
    return;
  }
  // Here the selection came from the list, so a second tap on a row cancels it, whichever row it
  // is.
  if (!home->toolSelectedId.empty()) {
    sendEvent("GAME_EVENT_BTN_CANCEL");
    resetSelection(home);
    return;
  }
  sendEvent("GAME_EVENT_BTN_OK");
  enableSortButton(home, false);
  auto row = home->toolListCellWidgets.find(id);
  if (row != home->toolListCellWidgets.end()) qm_safeSetVisible(child(row->second, "check"), true);
  // The slots light up as places for the picked tool. One that already shows it stays steady and
  // the others blink: with slots A, B, C, D and B picked, A, C and D blink.
  forEachSlot(home, ZDToolSets::displayIds(), [&id](kit::ui::Widget* content, const std::string& shown) {
    kit::Node* bright = content->getChildByName("bright");
    if (!bright) return;
    bright->setVisible(true);
    bright->setOpacity(255);
    if (shown != id) zdtool_blink(bright);
  });
  // toolSlotSelectedFirst stays false, as resetSelection left it. That is how touchSlot's choices
  // are told apart from this one, and why tapRemove ignores it.
  home->toolSelectedId = id;
  home->toolSelectMode = "list";
}

// Works just for a tool selected through its slot. If ZDToolSets::remove refuses, the page and the
// selection stay as they are.
void tapRemove(ZDSceneHome* home) {
  if (home->toolSelectedId.empty() || !home->toolSlotSelectedFirst) return;
  sendEvent("GAME_EVENT_BTN_OK");
  if (!ZDToolSets::remove(home->toolSelectedId)) return;
  drawSlotRows(home);
  resetSelection(home);
}

}  // namespace

// Prepares the list frame, the slot rows, the remove button and the tool list. The selection is
// reset before drawToolList, so the new rows start without marks.
void ZDSceneHome::drawToolEquipPage() {
  QMAnalytics::logScreen("採掘具一覧");
  if (kit::Node* frame = zdsh_widget(widgetNameMap, "g_tool_frame_list")) {
    frame->setVisible(true);
    // The y given here is the one showNewToolFrame reads afterwards for its slide.
    frame->setPosition(kit::Vec2(0, -126));
  }
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_tool_frame_list_title"), false);
  enableRemoveButton(this, false);
  // Emptied before rows can be removed, as its entries point into them.
  toolSlotWidgets.clear();
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_tool_toolset_list");
  if (list) {
    if (list->getItems().size() == 1) list->removeAllItems();
    // Asks for the last slot's row by index; the slots are numbered from 0.
    zdtool_listItem(list, ZDGameCommon::MAX_NUM_FIELD_TOOL - 1);
  }
  drawSlotRows(this);
  resetSelection(this);
  if (list) {
    for (size_t i = 0; i < list->getItems().size(); ++i) {
      // A copy for each row, so the callback keeps its own slot number after the loop has moved
      // on.
      const int slot = static_cast<int>(i);
      qm_setTouchBeganCallback(list->getItem(i)->getChildByName("content"), [this, slot] { touchSlot(this, slot); });
    }
  }
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_tool_btn_remove"), [this] { tapRemove(this); });
  drawToolList(ZDUserData::getInstance()->getToolIds(), 225, 460,
               [this](const std::string& id) { chooseFromList(this, id); });
}

// Fills the tool rows of the confirmation, either with battle values, icons and tags or, for a
// mode other than "battle", with those of digging. The rows come ready from ZDToolSets::confRows;
// this method chooses how they look.
void ZDSceneHome::drawTooSetForConf(const std::string& mode, const PetData& helperPet) {
  const bool battle = mode == "battle";
  const std::vector<ZDToolSets::ConfRow> rows = ZDToolSets::confRows(battle, helperPet);
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_partyconf_toolset_list");
  if (list) {
    // The slot map may point into this list's rows.
    toolSlotWidgets.clear();
    list->removeAllItems();
    for (int i = 0; i < ZDGameCommon::MAX_NUM_FIELD_TOOL; ++i) list->pushBackDefaultItem();
  }
  // The title is set even when the layout has no list.
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_stso_partyconf_toolset_title"),
                   QMStrings::getString(battle ? "s270" : "s269"));
  if (!list) return;
  const QMCSVData* tools = mstTool.get();
  // The helper counts as present when its name differs from the text "s261"; outside battle the
  // fourth row gets the helper icon on that condition alone.
  const bool helperMarked = helperPet.name != QMStrings::getString("s261");
  for (size_t i = 0; i < rows.size() && i < list->getItems().size(); ++i) {
    kit::ui::Widget* row = list->getItem(i);
    const std::string& shownId = rows[i].displayId;
    const int level = rows[i].level;
    const bool dummy = ZDToolSets::isDummyDisplayId(shownId);
    const bool none = ZDToolSets::isEmptyDisplayId(shownId);
    // A dummy row borrows the standard tool's id for its picture and values.
    const std::string id = dummy ? ZDToolSets::STANDARD_TOOL_ID : shownId;
    kit::Node* leader = row->getChildByName("leader");
    qm_safeSetVisible(leader, false);
    const std::string n = qm_itos(int(i) + 1);
    // The usual label carries the row's number counted from 1, so the second row puts "2" in place
    // of "__n__".
    std::string label = QMStrings::getString("s267", std::make_pair(std::string("__n__"), n));
    // Replaces the row's tag with the helper icon.
    auto markHelper = [&] {
      qm_safeSetVisible(leader, true);
      zdsh_setImage(leader, "img_ic_helper.png", kit::ui::ImageView::TextureResType::PLIST, false);
      qm_safeSetVisible(row->getChildByName("stso_tag_frame"), false);
      qm_safeSetVisible(row->getChildByName("stso_tag"), false);
    };
    // In battle the first row shows the leader icon instead of a tag, the fourth the helper, and
    // the two between are labelled with "s262". Otherwise the first row is labelled with "s268"
    // and the rest keep the usual label, except a fourth row marked for the helper.
    if (battle) {
      if (i == 0) {
        qm_safeSetVisible(leader, true);
        qm_safeSetVisible(row->getChildByName("stso_tag_frame"), false);
        qm_safeSetVisible(row->getChildByName("stso_tag"), false);
      } else if (i == 3) {
        markHelper();
      } else {
        label = QMStrings::getString("s262", std::make_pair(std::string("__n__"), n));
      }
    } else {
      if (i == 0) label = QMStrings::getString("s268");
      if (i == 3 && helperMarked) markHelper();
    }
    zdsh_setNodeText(row->getChildByName("stso_tag"), label);
    for (const char* name : {"pw", "sp", "sm", "icon_pw", "icon_sp", "icon_sm"})
      qm_safeSetVisible(row->getChildByName(name), !none);
    auto* content = row->getChildByName<kit::ui::Widget>("content");
    kit::Node* img = child(content, "img");
    if (none) {
      qm_safeSetVisible(img, false);
    } else {
      if (img) {
        img->removeAllChildren();
        if (kit::Node* sprite = zdsh_createToolSprite(id)) {
          if (dummy) {
            // Lets the opacity set on the sprite reach its child nodes too; 100 of 255 makes the
            // dummy's picture pale.
            qm_setCascadeOpacityEnabledRecursively(sprite, true);
            sprite->setOpacity(100);
          }
          img->addChild(sprite);
        }
        img->setVisible(true);
      }
      // Battle values need a real tool and its level. A dummy shows the master table's values even
      // in battle.
      if (battle && !dummy) {
        zdsh_setNodeText(row->getChildByName("pw"), qm_itos(zddh_getToolBattleAttackVal(id, level, tools)));
        zdsh_setNodeText(row->getChildByName("sp"), qm_itos(zddh_getToolBattleAvoidVal(id, level, tools)));
        zdsh_setNodeText(row->getChildByName("sm"), qm_itos(zddh_getToolBattleCriticalVal(id, level, tools)));
      } else {
        zdsh_setNodeText(row->getChildByName("pw"), masterValue(this, id, "POW"));
        zdsh_setNodeText(row->getChildByName("sp"), masterValue(this, id, "SPD"));
        zdsh_setNodeText(row->getChildByName("sm"), masterValue(this, id, "ATK"));
      }
      const char* const normalIcons[] = {"img_ic_ts_power2.png", "img_ic_ts_speed2.png", "img_ic_ts_smash2.png"};
      const char* const battleIcons[] = {"img_ic_ps_power2.png", "img_ic_ps_avoidance2.png",
                                         "img_ic_ps_critical2.png"};
      const char* const iconNames[] = {"icon_pw", "icon_sp", "icon_sm"};
      // The three arrays run in step: index 0 is power, 1 is speed or avoidance, 2 is smash or
      // critical.
      for (int k = 0; k < 3; ++k)
        zdsh_setImage(row->getChildByName(iconNames[k]), battle ? battleIcons[k] : normalIcons[k],
                      kit::ui::ImageView::TextureResType::PLIST, false);
    }
    qm_safeSetVisible(child(content, "bright"), false);
    // Uses the same keys as the equip page, which empties the map before it draws its own slots.
    toolSlotWidgets.erase(qm_itos(int(i)));
    if (content) toolSlotWidgets.emplace(qm_itos(int(i)), content);
    qm_addShadowAndOutlineToText(row, kShadow, kShadowOffset, 0);
  }
}
