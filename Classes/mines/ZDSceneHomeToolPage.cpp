// The tool screen: its two frames switched by tabs with a slide, the help
// window, and the tool list (kind filters, orders, rows with their digging
// and battle values, the highlight of the equip page's selection, the tap).
// The same list alone serves the choice of the tool lent to friends.
#include <string>
#include <utility>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/ui/QMUIWindow.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"
#include "kit/ui/Button.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "mines/ZDToolListOrder.h"
#include "mines/ZDToolScreens.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

// The list frame is no tab of its own: it is shown, slid in and slid out together with the equip
// frame, and stays hidden while the grup frame is the current one.
const char* const kEquipFrame = "g_tool_frame_equip";
const char* const kGrupFrame = "g_tool_frame_grup";
const char* const kListFrame = "g_tool_frame_list";
// Name of an empty child node. Its presence on the scene records that drawToolPage has already
// bound the tab and help buttons.
const char* const kTabsMarker = "tool_change_list_btn_setuped";
// Seconds for one slide. A change of frame takes two of them, one out and one in, and the list's
// return after a filter change takes one.
const float kSlide = 0.2f;
const float kOffScreenX = 720;

// Makes frameName the current frame, draws its page and brings it in, from x 720 to x 0 when
// animated. The page is drawn before the nodes are placed because drawToolEquipPage sets the list
// frame's height on the screen, which the slide below must keep.
void showNewToolFrame(ZDSceneHome* home, const std::string& frameName, bool animate) {
  home->currentToolFrame = frameName;
  if (frameName == kEquipFrame) home->drawToolEquipPage();
  if (frameName == kGrupFrame) home->drawToolGrupPage();
  qm_safeSetVisible(zdsh_widget(home->widgetNameMap, "g_bgimg_img_loading"), false);
  std::vector<kit::Node*> incoming = {zdsh_widget(home->widgetNameMap, frameName)};
  if (frameName == kEquipFrame) incoming.push_back(zdsh_widget(home->widgetNameMap, kListFrame));
  for (kit::Node* node : incoming) {
    if (!node) continue;
    // A slide still running on this node would go on moving it after the new position is set.
    node->stopAllActions();
    node->setVisible(true);
    // Read after the page was drawn, so for the equip page the list frame goes from (720, -126) to
    // (0, -126).
    const float y = node->getPosition().y;
    if (animate) {
      node->setPosition(kit::Vec2(kOffScreenX, y));
      node->runAction(kit::EaseCubicActionOut::create(kit::MoveTo::create(kSlide, kit::Vec2(0, y))));
    } else {
      node->setPosition(kit::Vec2(0, y));
    }
  }
}

// The current tab is highlighted and takes no touches, so a tap on it cannot start a slide from a
// frame to itself.
void drawTabButton(ZDSceneHome* home, const char* name, bool current) {
  kit::ui::Widget* button = zdsh_widget(home->widgetNameMap, name);
  if (!button) return;
  button->setHighlighted(current);
  button->setTouchEnabled(!current);
}

}  // namespace

// Switches the tool screen to frameName. The buttons are bound on the first call, then the frames
// are hidden and the old one slides out before showNewToolFrame brings in the new one.
// currentToolFrame still names the old frame until showNewToolFrame runs, and that is how the
// outgoing nodes are found.
void ZDSceneHome::drawToolPage(const std::string& frameName, bool animate) {
  const char* const frames[] = {kEquipFrame, kGrupFrame, kListFrame};
  if (!getChildByName(kTabsMarker)) {
    for (const char* frame : frames) qm_safeSetVisible(zdsh_widget(widgetNameMap, frame), false);
    qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_tool_btn_grup"), [this] {
      zdsh_playSE("SE_101");
      drawToolPage(kGrupFrame, true);
    });
    qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_tool_btn_equip"), [this] {
      zdsh_playSE("SE_101");
      drawToolPage(kEquipFrame, true);
    });
    qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_tool_btn_help"), [this] {
      zdsh_playSE("SE_001");
      showToolHelp();
    });
    addChild(qm_createEmptyNode(kTabsMarker));
  }
  // Hides the three frames whatever was shown before; the outgoing ones are made visible again
  // below for their slide.
  for (const char* frame : frames) qm_safeSetVisible(zdsh_widget(widgetNameMap, frame), false);
  for (const char* button : {"g_stso_tool_btn_equip", "g_stso_tool_btn_grup", "g_stso_tool_btn_help"})
    qm_safeSetVisible(zdsh_widget(widgetNameMap, button), true);
  drawTabButton(this, "g_stso_tool_btn_grup", frameName == kGrupFrame);
  drawTabButton(this, "g_stso_tool_btn_equip", frameName == kEquipFrame);

  // With no frame shown so far there is nothing to slide out, so the new one comes in at once.
  if (currentToolFrame.empty()) {
    showNewToolFrame(this, frameName, animate);
    return;
  }
  std::vector<kit::Node*> outgoing = {zdsh_widget(widgetNameMap, currentToolFrame)};
  if (currentToolFrame == kEquipFrame) outgoing.push_back(zdsh_widget(widgetNameMap, kListFrame));
  kit::Node* list = zdsh_widget(widgetNameMap, kListFrame);
  for (kit::Node* node : outgoing) {
    if (!node) continue;
    node->setVisible(true);
    // Also drops the end step of an unfinished slide on this node, which would otherwise hide it
    // and bring in the frame of an earlier tap.
    node->stopAllActions();
    if (!animate) {
      node->setVisible(false);
      continue;
    }
    // Leaving the equip frame slides two nodes. The list's end step just hides it, so that the new
    // frame is brought in once and not twice.
    const bool isList = node == list;
    node->runAction(kit::Sequence::create(
        kit::EaseCubicActionOut::create(kit::MoveTo::create(kSlide, kit::Vec2(kOffScreenX, node->getPosition().y))),
        kit::CallFunc::create([this, node, isList, frameName] {
          node->setVisible(false);
          // Waits for the next frame because showNewToolFrame stops actions and rebuilds pages,
          // which is better not done from inside an action that is still running.
          if (!isList) qm_doNextFrame([this, frameName] { showNewToolFrame(this, frameName, true); }, this);
        })));
  }
  // Without animation the old nodes are already hidden by the loop above, so the new frame can be
  // placed in the same call.
  if (!animate) showNewToolFrame(this, frameName, false);
}

// Fills the list with the tools that pass the kind filters, in the stored order, and binds the
// filters, the order button and the tap. onChoose receives the id of the tapped row, or an empty
// string for a tap that hits no row. listTop and visibleHeight differ by page: 225 and 460 on the
// equip page, 110 and 580 where the list stands alone.
void ZDSceneHome::drawToolList(const std::vector<std::string>& toolIds, int listTop, int visibleHeight,
                               std::function<void(const std::string&)> onChoose) {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_toollist_list");
  if (!list) return;
  // The map holds bare pointers to the rows of the last drawing; it is emptied before the rows are
  // filled anew so that tools now filtered out get no highlight.
  toolListCellWidgets.clear();
  QMUserConfig* config = QMUserConfig::getInstance();
  // Filters first, then sorts what is left. Both settings are read from the user config on each
  // drawing, so a change has to be stored before the redraw.
  const std::vector<std::string> kept = ZDToolListOrder::sorted(
      ZDToolListOrder::filtered(toolIds, config->getBool(ZDToolListOrder::filterKey("tsuruhashi")),
                                config->getBool(ZDToolListOrder::filterKey("fork")),
                                config->getBool(ZDToolListOrder::filterKey("spoon"))),
      config->getString(ZDToolListOrder::ORDER_KEY), mstTool.get());
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_tool_frame_msg"), kept.empty());
  const std::string labelId = ZDToolListOrder::labelId(config->getString(ZDToolListOrder::ORDER_KEY));
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_stso_tool_label_sort"),
                   labelId.empty() ? std::string() : QMStrings::getString(labelId));

  // A redraw with the same arguments, after a filter or order change.
  auto redraw = [this, toolIds, listTop, visibleHeight, onChoose] {
    // The lambda holds copies of the ids and of onChoose, since the callbacks below run long after
    // this call's reference arguments are gone.
    drawToolList(toolIds, listTop, visibleHeight, onChoose);
  };
  for (const char* kind : ZDToolListOrder::KINDS) {
    auto* box = zdsh_widgetAs<kit::ui::CheckBox>(widgetNameMap, std::string("g_tool_fileter_") + kind);
    if (!box) continue;
    const std::string key = ZDToolListOrder::filterKey(kind);
    // Shows the stored filter, so the box agrees with the rows just chosen.
    box->setSelected(config->getBool(key));
    // Covers the screen with the touch filter, moves the list's parent 720 to the right, redraws
    // on the next frame and slides the parent back. The touch filter leaves when the slide ends.
    box->addEventListener([this, list, key, redraw](kit::Ref*, kit::ui::CheckBox::EventType type) {
      zdsh_playSE("SE_101");
      kit::Node* parent = list->getParent();
      if (!parent) return;
      showWidget(zdtool_page(this, "タッチフィルタ"), "タッチフィルタ出現");
      // The return position is kept instead of assumed, because the list frame stands at different
      // heights on its two pages.
      const kit::Vec2 back = parent->getPosition();
      parent->stopAllActions();
      parent->setPosition(kit::Vec2(back.x + kOffScreenX, back.y));
      const bool on = type == kit::ui::CheckBox::EventType::SELECTED;
      // The redraw installs a new listener on this same check box, so it waits until the running
      // listener has returned.
      qm_doNextFrame(
          [this, parent, back, key, on, redraw] {
            // Stored before the redraw, which reads the filters from the config again.
            QMUserConfig::getInstance()->setBool(key, on);
            QMUserConfig::getInstance()->save();
            redraw();
            parent->runAction(kit::Sequence::create(
                kit::EaseCubicActionOut::create(kit::MoveTo::create(kSlide, back)),
                kit::CallFunc::create([this] { hideWidget(zdtool_page(this, "タッチフィルタ"), "タッチフィルタ消える"); })));
          },
          this);
    });
  }

  zdtool_resetListItems(list);
  std::vector<std::pair<std::string, kit::ui::Widget*>> registered;
  for (size_t i = 0; i < kept.size(); ++i) {
    // Rows are addressed by index; when the list has no item for an index, drawing ends there and
    // the remaining tools get no row.
    kit::ui::Widget* item = zdtool_listItem(list, i);
    if (!item) break;
    item->setVisible(true);
    const std::string id = mstTool ? mstTool->getVal(kept[i], "id") : std::string();
    const int level = ZDUserData::getInstance()->getToolLv(id);
    zdtool_register(registered, id, item);
    auto* content = item->getChildByName<kit::ui::Widget>("content");
    if (kit::Node* img = content ? content->getChildByName("img") : nullptr) {
      // Items can be drawn more than once, and without this the pictures would pile up in the row.
      img->removeAllChildren();
      kit::Node* sprite = id.empty() ? kit::Sprite::createWithSpriteFrameName("space1x1.png") : zdsh_createToolSprite(id);
      if (sprite) img->addChild(sprite);
    }
    zdtool_watchPosition(item, 750);
    if (content) {
      qm_safeSetVisible(content->getChildByName("bright"), false);
      qm_safeSetVisible(content->getChildByName("check"), false);
      // Keyed by tool id, so that the highlight can be matched with toolSelectedId.
      toolListCellWidgets[id] = content;
    }
    const QMCSVData* tools = mstTool.get();
    zdsh_setNodeText(item->getChildByName("name"), zddh_getToolName(id, level, tools));
    // Three values come straight from the master table (POW, SPD, ATK) and three are battle values
    // worked out from the tool's level. The label "sma" shows the ATK column, while "atk" shows
    // the battle attack.
    zdsh_setNodeText(item->getChildByName("pow"), tools ? tools->getVal(id, "POW") : "");
    zdsh_setNodeText(item->getChildByName("atk"), qm_itos(zddh_getToolBattleAttackVal(id, level, tools)));
    zdsh_setNodeText(item->getChildByName("spd"), tools ? tools->getVal(id, "SPD") : "");
    zdsh_setNodeText(item->getChildByName("avo"), qm_itos(zddh_getToolBattleAvoidVal(id, level, tools)));
    zdsh_setNodeText(item->getChildByName("sma"), tools ? tools->getVal(id, "ATK") : "");
    zdsh_setNodeText(item->getChildByName("cri"), qm_itos(zddh_getToolBattleCriticalVal(id, level, tools)));
    // Level 0 gives a dark brown attack value, level 1 and above a blue one.
    if (auto* atk = item->getChildByName<kit::ui::Text>("atk"))
      atk->setTextColor(level < 1 ? ZDGameCommon::COLOR_TEXT_DARK_BROWN_1 : ZDGameCommon::COLOR_TEXT_BLUE_1);
  }
  // Runs after the rows are in the map, so a redraw puts the marks of the present selection back.
  drawToolListBright();

  const int rowHeight = 110;
  // The scrolled height follows the number of kept tools: 12 rows of 110 make 1320, seen through a
  // window of visibleHeight.
  QMScrollMotionDirector* director = zdsh_setupVerticalListUsingQMSmdWithContentHeight(
      list, kit::Vec2(0, float(listTop)), visibleHeight, rowHeight, rowHeight * int(kept.size()), "smd");
  if (director) {
    director->onTap = [registered, onChoose](const kit::Vec2& point) {
      // The choice may redraw the list: work on copies.
      const auto rows = registered;
      const auto choose = onChoose;
      for (const auto& row : rows) {
        if (qm_hitTestWithScreenPos(row.second, point)) {
          if (choose) choose(row.first);
          return;
        }
      }
      // A tap beside the rows is reported too; the equip page uses it to drop the selection.
      if (choose) choose("");
    };
  }
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_tool_btn_sort"), [this, redraw] {
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
    // The chosen key is stored before the redraw for the same reason as a filter, and a frame
    // later, when the order window has already been told to hide.
    drawToolListOrderPage([this, redraw](const std::string& key) {
      qm_doNextFrame(
          [key, redraw] {
            QMUserConfig::getInstance()->setString(ZDToolListOrder::ORDER_KEY, key);
            QMUserConfig::getInstance()->save();
            redraw();
          },
          this);
    });
    showWidget(zdtool_page(this, "表示順"), "表示順出現");
  });
}

// Sets the marks on the list rows from toolSelectMode and toolSelectedId. In mode "sets" the
// selected tool's row is lit steadily with a check and the others blink as candidates; in mode
// "list" the selected row has just its check; in another mode the marks stay off.
void ZDSceneHome::drawToolListBright() {
  for (const auto& entry : toolListCellWidgets) {
    kit::Node* bright = entry.second ? entry.second->getChildByName("bright") : nullptr;
    if (!bright) continue;
    kit::Node* check = entry.second->getChildByName("check");
    bright->setVisible(false);
    bright->stopAllActions();
    qm_safeSetVisible(check, false);
    if (toolSelectMode == "sets") {
      bright->setVisible(true);
      // Full opacity is set anew, whatever an action stopped above has left behind.
      bright->setOpacity(255);
      if (entry.first == toolSelectedId) {
        qm_safeSetVisible(check, true);
      } else {
        zdtool_blink(bright);
      }
    } else if (toolSelectMode == "list") {
      qm_safeSetVisible(check, entry.first == toolSelectedId);
    }
  }
}

// Binds the buttons of the order window. An order's key is its button's name without "stso_", so a
// button "g_stso_x" would report "g_x"; renaming a button in the layout therefore changes the key
// that is stored.
void ZDSceneHome::drawToolListOrderPage(std::function<void(const std::string&)> onOrder) {
  kit::Node* frame = zdsh_widget(widgetNameMap, "g_order_frame");
  if (!frame) return;
  for (kit::Node* child : frame->getChildren()) {
    auto* button = dynamic_cast<kit::ui::Button*>(child);
    // Children that are not buttons are passed over, and cancel gets its own handler below because
    // it must not report an order.
    if (!button || button->getName() == "g_stso_order_btn_cancel") continue;
    const std::string key = qm_strReplace(button->getName(), "stso_", "");
    qm_setTapCallback(button, [this, key, onOrder] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      if (onOrder) onOrder(key);
      hideWidget(zdtool_page(this, "表示順"), "表示順消える");
    });
  }
  qm_setTouchBeganCallback(frame->getChildByName("g_stso_order_btn_cancel"), [this] {
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
    hideWidget(zdtool_page(this, "表示順"), "表示順消える");
  });
}

// Shows the list without tabs or equip slots. The frame is shared with the equip page, which
// shifts it and hides its title, so both are set again here.
void ZDSceneHome::drawToolListPage(std::function<void(const std::string&)> onChoose) {
  if (kit::Node* frame = zdsh_widget(widgetNameMap, kListFrame)) {
    frame->setVisible(true);
    frame->setPosition(kit::Vec2(0, 0));
  }
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_tool_frame_list_title"), true);
  for (const char* name : {"g_stso_tool_btn_help", "g_stso_tool_btn_equip", "g_stso_tool_btn_grup", kEquipFrame,
                           kGrupFrame})
    qm_safeSetVisible(zdsh_widget(widgetNameMap, name), false);
  drawToolList(ZDUserData::getInstance()->getToolIds(), 110, 580, std::move(onChoose));
}

// Creates the help window on first use and shows the existing one later. The handlers are set
// before show(), because the close button is bound in the FIRST_SHOW handler.
void ZDSceneHome::showToolHelp() {
  const char* const name = "Ui_ToolHelp";
  createWindowToNodeIfEmpty(zdtool_page(this, name), name);
  std::shared_ptr<QMUIWindow> window = getUi(name);
  if (!window) return;
  if (!window->isShowOnce()) {
    window->setDefalutHandlers(QMUIWindow::FIRST_SHOW, [this, name] {
      zdsh_setTapNegative(zdsh_findNode(windowNodeNameMap, "g_toolhelp_btn_close"), [this, name] {
        // Looks the window up by name instead of capturing the pointer, so the window's own
        // handler does not keep it alive.
        if (std::shared_ptr<QMUIWindow> ui = getUi(name)) ui->hide();
      });
    });
    window->setDefalutHandlers(QMUIWindow::WILL_SHOW, [] {});
  }
  window->show();
}
