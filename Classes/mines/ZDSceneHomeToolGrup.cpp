// The enhancement frame of the tool screen: the tools that can still rise
// (optionally only those whose items are owned), each with its attack
// before and after and the items the step spends; a tap asks before it
// spends, and the enhancement is shown and the list drawn again.
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "mines/ZDToolEnhance.h"
#include "mines/ZDToolScreens.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperRewards.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Runs the enhancement list from drawing to spending and back. drawToolGrupPage reads the saved
// filter setting and passes the matching tools to drawToolGrupList, which fills the rows and
// registers the ones that react to a tap. A tap goes through tapRow to the confirm window, then
// doToolGrup, the reward window and redrawAfterEnhancement, which draws the list anew. The steps
// share the level table, loaded on first need, the setting under this key, and a marker node on
// the list that asks for the scroll position to be kept.
const char* const kAvailableOnly = "toolgruplist_available_only";
const char* const kList = "g_toolgrup_list";
// Seconds for one direction; a change of the filter slides out and back, so it takes twice this
// plus the redraw.
const float kSlide = 0.2f;

// The table is read once and kept in the home scene. Each method below that needs it calls this
// first, so none depends on another having run before.
void loadLevelTable(ZDSceneHome* home) {
  if (!home->mstToolLevel) home->mstToolLevel.reset(new QMCSVData("MstToolLevel.csv"));
}

// Without the tool table the result is empty, which drawToolGrupList takes as "no next level" for
// the row.
std::string masterValue(const ZDSceneHome* home, const std::string& id, const std::string& column) {
  return home->mstTool ? home->mstTool->getVal(id, column) : std::string();
}

// After the reward window: the frame slides and starts at the top when only
// the available tools are listed (the tool may have left the list), else
// the list is drawn again at its scroll position.
void redrawAfterEnhancement(ZDSceneHome* home) {
  home->showWidget(zdtool_page(home, "タッチフィルタ"), "タッチフィルタ出現");
  qm_safeSetVisible(zdsh_widget(home->widgetNameMap, "g_bgimg_img_loading"), true);
  // Waiting a frame lets the loading image appear before the work of rebuilding the list begins.
  qm_doNextFrame(
      [home] {
        if (QMUserConfig::getInstance()->getBool(kAvailableOnly)) {
          home->drawToolPage("g_tool_frame_grup", true);
        } else {
          // The marker has to be on the list before the redraw; drawToolGrupList looks for it,
          // restores the position and removes it, so it serves one drawing.
          if (kit::Node* list = zdsh_widget(home->widgetNameMap, kList))
            list->addChild(qm_createEmptyNode("keepScrollPosition"));
          home->drawToolGrupPage();
          qm_safeSetVisible(zdsh_widget(home->widgetNameMap, "g_bgimg_img_loading"), false);
        }
      },
      home);
  home->hideWidget(zdtool_page(home, "タッチフィルタ"), "タッチフィルタ消える");
}

void tapRow(ZDSceneHome* home, const std::string& id) {
  zdsh_playSE("SE_001");
  // Noted before anything is spent. A tool at level 2 gives 3 here; reading the level again after
  // the enhancement would name level 4 in the reward window.
  const int next = ZDUserData::getInstance()->getToolLv(id) + 1;
  const ZDToolEnhance::Items required = home->createRequiredItemDataForGrup(id);
  // With no items listed for the step there is nothing to confirm, so the tap ends here.
  if (required.empty()) return;
  home->showPlayerItemUseConfirm(
      QMStrings::getString("s323"), QMStrings::getString("s400"), false, QMStrings::getString("s023"), required,
      [home, id] { home->doToolGrup(id); }, [] {},
      [home, id, next](bool cancelled) {
        // Nothing was spent, so the list stays as it is, without a reward window or redraw.
        if (cancelled) return;
        zdsh_drawRewardsWindow(home->widgetNameMap, zddh_getPlayerItemIconImageName(id),
                               zddh_getToolName(id, next, home->mstTool.get()), "", QMStrings::getString("s322"),
                               false, [home] { redrawAfterEnhancement(home); });
      });
}

void changeAvailableOnly(ZDSceneHome* home, bool on) {
  zdsh_playSE("SE_101");
  home->showWidget(zdtool_page(home, "タッチフィルタ"), "タッチフィルタ出現");
  kit::Node* grup = zdsh_widget(home->widgetNameMap, "g_tool_frame_grup");
  kit::Node* frame = grup ? grup->getChildByName("listframe") : nullptr;
  // Shared by the path with a slide and the one without. The setting is stored before the redraw
  // because drawToolGrupPage reads it back to choose the tools.
  auto apply = [home, on] {
    QMUserConfig::getInstance()->setBool(kAvailableOnly, on);
    QMUserConfig::getInstance()->save();
    home->drawToolGrupPage();
    qm_safeSetVisible(zdsh_widget(home->widgetNameMap, "g_bgimg_img_loading"), false);
  };
  if (!frame) {
    // Nothing to slide: the change applies at once and the touch filter goes.
    apply();
    home->hideWidget(zdtool_page(home, "タッチフィルタ"), "タッチフィルタ消える");
    return;
  }
  // The resting place is kept for the way back: a frame at x 0 slides to 720, is refilled there
  // and returns to 0.
  const kit::Vec2 back = frame->getPosition();
  frame->stopAllActions();
  frame->runAction(kit::Sequence::create(
      kit::EaseCubicActionOut::create(kit::MoveTo::create(kSlide, kit::Vec2(back.x + 720, back.y))),
      kit::CallFunc::create([home, frame, back, apply] {
        qm_safeSetVisible(zdsh_widget(home->widgetNameMap, "g_bgimg_img_loading"), true);
        // The list is rebuilt a frame later, while the frame is still out at the side, so the
        // loading image shows first and the rows change out of place.
        qm_doNextFrame(
            [home, frame, back, apply] {
              apply();
              frame->runAction(kit::Sequence::create(
                  kit::EaseCubicActionOut::create(kit::MoveTo::create(kSlide, back)), kit::CallFunc::create([home] {
                    // The touch filter goes only when the frame is back, so no second change can
                    // start during the slide.
                    home->hideWidget(zdtool_page(home, "タッチフィルタ"), "タッチフィルタ消える");
                  })));
            },
            home);
      })));
}

}  // namespace

std::vector<std::pair<std::string, int>> ZDSceneHome::createRequiredItemDataForGrup(const std::string& toolId) {
  loadLevelTable(this);
  return ZDToolEnhance::requiredItems(toolId, mstToolLevel.get());
}

int ZDSceneHome::doToolGrup(const std::string& toolId) {
  loadLevelTable(this);
  return ZDToolEnhance::enhance(toolId, mstToolLevel.get());
}

void ZDSceneHome::drawToolGrupPage() {
  loadLevelTable(this);
  // Read once for both uses, so the check box and the list below agree.
  const bool availableOnly = QMUserConfig::getInstance()->getBool(kAvailableOnly);
  if (auto* box = zdsh_widgetAs<kit::ui::CheckBox>(widgetNameMap, "g_toolgrup_chkbtn_avlonly")) {
    box->setSelected(availableOnly);
    box->addEventListener([this](kit::Ref*, kit::ui::CheckBox::EventType type) {
      changeAvailableOnly(this, type == kit::ui::CheckBox::EventType::SELECTED);
    });
  }
  drawToolGrupList(ZDToolEnhance::listedTools(availableOnly, mstToolLevel.get()));
}

void ZDSceneHome::drawToolGrupList(const std::vector<std::string>& toolIds) {
  loadLevelTable(this);
  // The message for an empty list is switched both ways, because an earlier drawing may have left
  // it visible.
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_tool_frame_grup_msg"), toolIds.empty());
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, kList);
  if (!list) return;
  zdtool_resetListItems(list);
  ZDUserData* user = ZDUserData::getInstance();
  const std::unordered_map<std::string, std::string> levels = user->getData()->getDictionary("toolLv");
  ZDToolRows registered;
  for (size_t i = 0; i < toolIds.size(); ++i) {
    kit::ui::Widget* item = zdtool_listItem(list, i);
    if (!item) break;
    item->setVisible(true);
    const std::string& id = toolIds[i];
    if (kit::Node* img = item->getChildByName("content") ? item->getChildByName("content")->getChildByName("img")
                                                          : nullptr) {
      // Removes the sprite of an earlier drawing, which would otherwise stay under the new one.
      img->removeAllChildren();
      if (kit::Node* sprite = zdsh_createToolSprite(id)) img->addChild(sprite);
    }
    const std::string entry = qm_mvss(levels, id, "");
    // A tool without a stored level shows its base value "POW" and goes to "Lv1"; one with the
    // entry "2" shows "Lv2" and goes to "Lv3".
    const std::string before = entry.empty() ? masterValue(this, id, "POW") : masterValue(this, id, "Lv" + entry);
    const int next = qm_stoir(entry, 0) + 1;
    const std::string after = masterValue(this, id, "Lv" + qm_itos(next));
    if (auto* enf = item->getChildByName<kit::ui::ListView>("g_toolgrup_enf_list")) {
      if (kit::ui::Widget* first = enf->getItems().empty() ? nullptr : enf->getItem(0)) {
        zdsh_setNodeText(first->getChildByName("atkup_val_before"), before + " →");
        zdsh_setNodeText(first->getChildByName("atkup_val_after"), after);
      }
    }
    zdsh_setNodeText(item->getChildByName("name"), zddh_getToolName(id, next, mstTool.get()));

    bool shownItem = false;
    if (auto* required = item->getChildByName<kit::ui::ListView>("g_toolgrup_required_list")) {
      // The marker node stays on the inner list, so its items are cleared once and later drawings
      // that find the marker reuse the lines.
      if (i == 0 && !required->getChildByName("reset_list_model_once")) {
        required->removeAllItems();
        required->addChild(qm_createEmptyNode("reset_list_model_once"));
      }
      // The row is that of the level to be reached, so the costs belong to the same step as the
      // attack value and the name above.
      const std::string row = ZDToolEnhance::levelRowId(id, next);
      const QMCSVData* table = mstToolLevel.get();
      for (int k = 1; k <= 4; ++k) {
        kit::ui::Widget* line = zdtool_listItem(required, size_t(k - 1));
        if (!line) break;
        // Shown again first, as an earlier drawing may have hidden this line for a tool with fewer
        // items.
        line->setVisible(true);
        const std::string itemId = table ? table->getVal(row, "必要ID_" + qm_itos(k)) : std::string();
        const int count = qm_stoir(table ? table->getVal(row, "必要数_" + qm_itos(k)) : std::string(), 0);
        // An unused column pair hides its line but does not end the loop, so a gap between the
        // pairs does not hide later items.
        if (itemId.empty() || count == 0) {
          line->setVisible(false);
          continue;
        }
        shownItem = true;
        zdsh_setImage(line->getChildByName("icon"), zddh_getPlayerItemIconImageName(itemId),
                      kit::ui::ImageView::TextureResType::PLIST, false);
        zdsh_setNodeText(line->getChildByName("name"), zddh_getMineralNameByPlayerItemId(mstBlock.get(), itemId));
        // Quality 1 shows the "hq" mark, 2 the "pq" mark, and 0 neither.
        const int quality = zddh_getMineralDataFromPlayerItemId(itemId).second;
        qm_safeSetVisible(line->getChildByName("hq"), quality == 1);
        qm_safeSetVisible(line->getChildByName("pq"), quality == 2);
        zdsh_setNodeText(line->getChildByName("num"), "x" + qm_itos(count));
        // With 5 needed, 4 owned gives red and 5 gives dark brown. The colour alone changes; the
        // row can still be tapped.
        if (auto* num = line->getChildByName<kit::ui::Text>("num"))
          num->setTextColor(user->getNumPlayerItem(itemId) < count ? ZDGameCommon::COLOR_TEXT_RED_1
                                                                   : ZDGameCommon::COLOR_TEXT_DARK_BROWN_1);
      }
    }
    // A row reacts to taps only if it lists at least one item and the tool has a value for the
    // next level. Whether the player owns enough is not tested here.
    if (shownItem && !after.empty()) zdtool_register(registered, id, item);
    zdtool_watchPosition(item, 800);
  }

  // Read before the scroll setup, so that the position can be put back whatever the setup does to
  // it.
  const kit::Vec2 kept = list->getPosition();
  const int rowHeight = 170;
  // The content height grows with the rows: 10 tools give 1700.
  QMScrollMotionDirector* director = zdsh_setupVerticalListUsingQMSmdWithContentHeight(
      list, kit::Vec2(0, 0), 680, rowHeight, rowHeight * int(toolIds.size()), "smd");
  if (list->getChildByName("keepScrollPosition")) {
    list->removeChildByName("keepScrollPosition", true);
    list->setPosition(kept);
  }
  if (director) {
    // The rows are captured by value because the local map ends with this method. Each drawing
    // installs a handler with its own rows.
    director->onTap = [this, registered](const kit::Vec2& point) {
      // tapRow receives the id by reference. The local copy keeps that string alive even if a
      // redraw replaces this handler, and its captured rows, during the tap.
      const ZDToolRows rows = registered;
      for (const auto& row : rows) {
        if (qm_hitTestWithScreenPos(row.second, point)) {
          tapRow(this, row.first);
          // The first row hit ends the search, so one tap opens one confirm window at most.
          return;
        }
      }
    };
  }
}
