// The consecutive-login window: the days in a row, the two daily basic
// bonuses and the milestone list from the tuning table; once it is closed,
// each bonus earned today in the rewards window, one after another.
#include "data/ZDPlayerItem.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ListView.h"
#include "kit/ui/ScrollView.h"
#include "shell/ZDLoginBonus.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperRewards.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Upper limit for the milestone keys, numbered 0 to 15; the list may end earlier at the first key
// without an item.
constexpr int kMilestoneRows = 16;

}  // namespace

// The bonuses are taken by value because the tap that uses them comes after this call has
// returned. The rewards start when the page has finished hiding, and an empty list of bonuses then
// leads directly to onDone.
void ZDSceneHome::showRenzokuLogin(int days, std::vector<zdsh_LoginBonusData> bonuses, Callback onDone) {
  drawRenzokuLogin(days);
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_stso_renzoku_btn_ok"), [this, bonuses, onDone] {
    zdsh_playSE("SE_001");
    hideWidget(page("連ログ"), "連ログ消える", [this, bonuses, onDone] { showRenzokuLoginReward(0, bonuses, onDone); });
  });
  showWidget(page("連ログ"), "連ログ出現");
}

void ZDSceneHome::drawRenzokuLogin(int days) {
  // The day count is written before the check for filled rows, so it is renewed at each showing
  // while the rows stay.
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_renzoku_label"),
                   qm_strReplace(QMStrings::getString("s278"), "__n__", qm_itos(days)));
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_ren_bonus_list");
  // The rows are filled once in the life of a home.
  if (!list || list->getItems().size() > 2) return;
  QMGameParameter* tuning = QMGameParameter::getInstance();
  if (!tuning) return;
  auto itemName = [this](const std::string& id) { return mstPlayerItem ? mstPlayerItem->getVal(id, "名前") : ""; };
  auto fill = [&itemName](kit::Node* slot, const std::string& itemId, int amount) {
    if (!slot) return;
    zdsh_setImage(slot->getChildByName("img"), zddh_getPlayerItemIconImageName(itemId),
                  kit::ui::ImageView::TextureResType::PLIST, false);
    zdsh_setNodeText(slot->getChildByName("name"), itemName(itemId));
    zdsh_setNodeText(slot->getChildByName("num"), "x" + qm_itos(amount));
  };
  for (int i = 0; i < 2; ++i) {
    // In a tuning row, column 1 holds the item id and column 2 the amount; the milestone rows
    // below also use column 0 for the days.
    const std::string key = "ログボ基本ボーナス_" + qm_itos(i);
    fill(zdsh_widget(widgetNameMap, "g_ren_bonus_basic_" + qm_itos(i)), tuning->getString(key, 1),
         tuning->getInt(key, 2));
  }
  // The check above lets a list with up to two rows through, so whatever rows it already has are
  // cleared here before the milestones go in.
  list->removeAllItems();
  for (int i = 0; i < kMilestoneRows; ++i) {
    const std::string key = "ログボ追加_" + qm_itos(i);
    const std::string itemId = tuning->getString(key, 1);
    // The first key without an item ends the list: with keys 0 to 4 filled and 5 empty there are
    // five rows, even if key 6 holds an item.
    if (itemId == "undefined" || itemId.empty()) break;
    list->pushBackDefaultItem();
    if (list->getItems().empty()) break;
    kit::ui::Widget* row = list->getItems().back();
    fill(row, itemId, tuning->getInt(key, 2));
    zdsh_setNodeText(row->getChildByName("title"),
                     qm_strReplace(QMStrings::getString("s279"), "__n__", qm_itos(tuning->getInt(key, 0))));
  }
  // The height is the tuned row height times the rows, 240 for six rows of 40, say. The y below
  // falls by the same amount as the height grows, so y plus height stays at gval13 however many
  // rows there are.
  const float height = tuning->getFloat("gval14", 0) * static_cast<float>(list->getItems().size());
  list->setContentSize(kit::Size(list->getContentSize().width, height));
  list->setPositionY(tuning->getFloat("gval13", 0) - height);
  if (auto* scroll = zdsh_widgetAs<kit::ui::ScrollView>(widgetNameMap, "g_ren_scroll")) {
    scroll->setInnerContainerSize(
        kit::Size(list->getContentSize().width, height + tuning->getFloat("gval15", 0)));
    // The jump comes after the new inner size, since the top position depends on that size.
    scroll->jumpToTop();
  }
}

// Shows one bonus and goes on to the next when its window is closed; an index outside the list
// ends the chain with onDone.
void ZDSceneHome::showRenzokuLoginReward(int index, std::vector<zdsh_LoginBonusData> bonuses, Callback onDone) {
  if (index < 0 || index >= static_cast<int>(bonuses.size())) {
    if (onDone) onDone();
    return;
  }
  const zdsh_LoginBonusData& bonus = bonuses[static_cast<size_t>(index)];
  std::string title;
  // A milestone names its own day count. A basic bonus names the days in a row from the second day
  // on, and the first day has a text without a number.
  if (!bonus.isBasic) {
    title = qm_strReplace(QMStrings::getString("s282"), "__n__", qm_itos(bonus.days));
  } else if (bonus.days > 1) {
    title = qm_strReplace(QMStrings::getString("s280"), "__n__", qm_itos(bonus.days));
  } else {
    title = QMStrings::getString("s281");
  }
  zdsh_playSE("SE_401");
  zdsh_drawRewardsWindow(widgetNameMap, zddh_getPlayerItemIconImageName(bonus.itemId),
                         mstPlayerItem ? mstPlayerItem->getVal(bonus.itemId, "名前") : "", qm_itos(bonus.amount),
                         title, false, [this, index, bonuses, onDone, token = liveness.token()] {
                           // The window can be closed after the home has gone; the chain then ends
                           // without calling onDone.
                           if (token.alive()) showRenzokuLoginReward(index + 1, bonuses, onDone);
                         });
}

void ZDSceneHome::drawRenzokuLoginReward(const zdsh_LoginBonusData&) {}
