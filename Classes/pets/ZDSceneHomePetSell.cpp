// The sell list: the player's pets in the shared grid, marked by taps or a
// page at a time, and sold together for their favourite minerals after a
// confirmation box that shows what they pay.
#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace {

const char kSellPage[] = "ペット一括売却";
const int kPetsPerPage = 25;

// The marks that still hang on a cell of the drawn grid are taken off it; a
// mark whose grid was removed already went with it and is not touched.
void removeSellMarks(const std::unordered_map<std::string, kit::ui::Widget*>& pages,
                     std::unordered_map<std::string, kit::ui::Widget*>& marks) {
  std::unordered_set<const kit::Node*> pending;
  for (const auto& entry : marks) pending.insert(entry.second);
  marks.clear();
  kit::ui::Widget* sellPage = zdpet_page(pages, kSellPage);
  kit::Node* layout = sellPage ? sellPage->getChildByName("petlist_texture_layout") : nullptr;
  kit::Node* frame = layout ? layout->getChildByName("texFrame") : nullptr;
  if (!frame || pending.empty()) return;
  std::vector<kit::Node*> found;
  for (kit::Node* cell : frame->getChildren())
    for (kit::Node* child : cell->getChildren())
      if (pending.count(child)) found.push_back(child);
  for (kit::Node* mark : found) mark->removeFromParent();
}

// The rewards two to a line in the order of their item ids, each as the
// mineral's name, " x" and the count.
std::string sellRewardText(const std::map<std::string, int>& rewards, const QMCSVData* blocks) {
  std::string text;
  int i = 0;
  for (const auto& [itemId, count] : rewards) {
    if (i % 2 == 1) {
      text += "　　";
    } else if (!text.empty()) {
      text += "\n";
    }
    text += zddh_getMineralNameByPlayerItemId(blocks, itemId) + " x" + qm_itos(count);
    ++i;
  }
  return text;
}

}  // namespace

void ZDSceneHome::drawPetSellList() {
  QMAnalytics::logScreen("ペット売却");
  auto emptySelection = [this] {
    removeSellMarks(pageMap, checkMarks);
    zdsh_setBtnEnable(zdsh_widget(widgetNameMap, "g_stso_petsell_btn_confirm"), false);
    zdsh_setBtnEnable(zdsh_widget(widgetNameMap, "g_stso_petsell_btn_reset"), false);
  };
  auto updateButtons = [this] {
    zdsh_setBtnEnable(zdsh_widget(widgetNameMap, "g_stso_petsell_btn_confirm"), !checkMarks.empty());
    zdsh_setBtnEnable(zdsh_widget(widgetNameMap, "g_stso_petsell_btn_reset"), !checkMarks.empty());
  };
  // The old marks go before the grid that holds them is rebuilt.
  emptySelection();

  if (kit::ui::Widget* reset = zdsh_widget(widgetNameMap, "g_stso_petsell_btn_reset")) {
    qm_setTapCallback(reset, [emptySelection] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
      emptySelection();
    });
  }
  if (kit::ui::Widget* confirm = zdsh_widget(widgetNameMap, "g_stso_petsell_btn_confirm")) {
    qm_setTouchBeganCallback(confirm, [this, emptySelection] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      ZDUserData* user = ZDUserData::getInstance();
      if (checkMarks.size() >= user->getUserPetIdsAll().size()) {
        zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s110"), std::function<void()>());
        return;
      }
      std::vector<std::string> sold;
      std::vector<std::pair<std::string, int>> pets;
      for (const auto& entry : checkMarks) {
        sold.push_back(entry.first);
        pets.emplace_back(user->getPetIdFromUserPetId(entry.first), zddh_getPetLv(user->getPetExp(entry.first)));
      }
      std::sort(sold.begin(), sold.end());
      const std::unordered_map<std::string, int> rewards =
          zddh_getSellRewards(mstPet ? mstPet->getData() : nullptr, pets);
      const std::map<std::string, int> shown(rewards.begin(), rewards.end());
      zdsh_MessageBoxParameter box;
      box.title = QMStrings::getString("s041");
      box.message = sellRewardText(shown, mstBlock.get());
      box.okLabel = QMStrings::getString("s026");
      box.redOk = true;
      box.cancelLabel = QMStrings::getString("s023");
      box.onOk = [this, sold, rewards, emptySelection] {
        sellPet(sold, rewards);
        emptySelection();
        updatePetListPages();
        drawPartySet();
      };
      zdsh_showMessageBox(widgetNameMap, box, [this](bool cancelled) {
        if (cancelled) return;
        QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SOLD_PET");
        zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s049"), QMStrings::getString("s020"),
                            zdsh_MessageBoxCloseCallback());
      });
    });
  }
  if (kit::ui::Widget* back = zdsh_widget(widgetNameMap, "g_stso_petsell_btn_back")) {
    qm_setTouchBeganCallback(back, [this, emptySelection] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
      emptySelection();
      showPrevMenu([this] {
        if (kit::ui::Widget* sellPage = zdpet_page(pageMap, kSellPage))
          sellPage->removeChildByName("petlist_texture_layout", true);
      });
    });
  }

  drawNumPet(zdsh_widget(widgetNameMap, "g_stso_petsell_num_pet"));
  drawPetListOrderLabel(zdsh_widget(widgetNameMap, "g_stso_petsell_label_order"));
  zdpet_bindOrderButton(*this, "g_petsell_btn_order", [this] { drawPetSellList(); });

  WidgetNameMap cells;
  std::vector<std::string> order;
  drawPetList(zdpet_page(pageMap, kSellPage), ZDUserData::getInstance()->getUserPetIdsAll(), "g_petsell_pager",
              kit::Vec2(20, 223), cells, order, [this, updateButtons](kit::ui::Widget* cell, const std::string& id) {
                auto marked = checkMarks.find(id);
                if (marked != checkMarks.end()) {
                  marked->second->removeFromParent();
                  checkMarks.erase(marked);
                } else {
                  addCheckMark(cell, id);
                }
                updateButtons();
              });

  if (kit::ui::Widget* all = zdsh_widget(widgetNameMap, "g_stso_petsell_btn_all")) {
    qm_setTapCallback(all, [this, cells, order, updateButtons] {
      kit::ui::Widget* sellPage = zdpet_page(pageMap, kSellPage);
      kit::Node* layout = sellPage ? sellPage->getChildByName("petlist_texture_layout") : nullptr;
      kit::Node* frame = layout ? layout->getChildByName("texFrame") : nullptr;
      auto* director = frame ? frame->getChildByName<QMPositionSwitchingMotionDirector>("psmd") : nullptr;
      if (!director) return;
      const size_t first = static_cast<size_t>(std::max(0, director->getIndex())) * kPetsPerPage;
      std::vector<std::string> shownPets;
      for (size_t i = first; i < order.size() && i < first + kPetsPerPage; ++i) shownPets.push_back(order[i]);
      const bool allMarked = std::all_of(shownPets.begin(), shownPets.end(),
                                         [this](const std::string& id) { return checkMarks.count(id) > 0; });
      if (allMarked) {
        QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
        for (const std::string& id : shownPets) {
          auto marked = checkMarks.find(id);
          if (marked == checkMarks.end()) continue;
          marked->second->removeFromParent();
          checkMarks.erase(marked);
        }
      } else {
        QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
        for (const std::string& id : shownPets) {
          auto cell = cells.find(id);
          if (cell != cells.end()) addCheckMark(dynamic_cast<kit::ui::Widget*>(cell->second), id);
        }
      }
      updateButtons();
    });
  }

  if (kit::ui::Widget* sellPage = zdpet_page(pageMap, kSellPage))
    qm_safeSetVisible(sellPage->getChildByName("listframe"), false);
  // The new grid starts with nothing marked.
  checkMarks.clear();
  zdsh_setBtnEnable(zdsh_widget(widgetNameMap, "g_stso_petsell_btn_confirm"), false);
  zdsh_setBtnEnable(zdsh_widget(widgetNameMap, "g_stso_petsell_btn_reset"), false);
}

void ZDSceneHome::sellPet(std::vector<std::string> userPetIds, std::unordered_map<std::string, int> rewards) {
  ZDUserData* user = ZDUserData::getInstance();
  user->removePets(userPetIds);
  for (const auto& [itemId, count] : rewards) user->increasePlayerItem(itemId, count);
  user->saveInBackground([] {});
}
