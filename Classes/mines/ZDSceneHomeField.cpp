// The field screen's list: the fields of one planet with their locks, "new"
// marks, time-attack signs and medal or collection icons, the field shown
// first, the player figure on a row and the way back to the planets. Every
// drawing ends with the reward step (ZDSceneHomeFieldRewards.cpp).
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "data/ZDMstField.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/ui/QMValueNode.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInterval.h"
#include "kit/armature/Armature.h"
#include "kit/ui/ListView.h"
#include "mines/ZDFieldScreens.h"
#include "mines/ZDToolScreens.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

const char* const kTouchFilter = "タッチフィルタ";
const kit::Color3B kLockedColour(120, 120, 120);
// One bit for each of the three icons in a row. The same number is part of the child names
// (medal_1, medal_2, medal_4) and of the question to the user data, so the values must fit both.
const int kItemBits[] = {1, 2, 4};

std::string column(const QMCSVData::Row& row, const std::string& name) {
  auto it = row.find(name);
  return it == row.end() ? std::string() : it->second;
}

// The settings key of the last field of a planet kind; "" for another kind.
std::string lastFieldKey(const std::string& kind) {
  // The prefix must match the key that rememberLastField writes at departure, or the last field
  // would not be found again.
  if (kind == "battle" || kind == "event" || kind == "normal" || kind == "beta") return "field_id_last_went_" + kind;
  return "";
}

void setRowText(kit::Node* row, const std::string& name, const std::string& text, const kit::Color3B& colour) {
  // A row without this label is left as it is.
  kit::Node* label = row->getChildByName(name);
  if (!label) return;
  zdsh_setNodeText(label, text);
  label->setColor(colour);
}

}  // namespace

// Redraws the whole list for one planet, picks the field shown first and hands over to the reward
// step. It records the planet as shown before it looks for the list, so that mark is made even if
// the drawing stops early.
void ZDSceneHome::drawField(const std::string& categoryId, const std::pair<std::string, std::vector<int>>& played,
                            bool questBadgeGrew) {
  QMAnalytics::logScreen("鉱山選択");
  ZDUserData* user = ZDUserData::getInstance();
  IQMUserData* store = user->getData();
  // Going through a set keeps a planet from being stored twice, however often it is opened.
  std::set<std::string> shown;
  for (const std::string& id : store->getArray("category_shown")) shown.insert(id);
  shown.insert(categoryId);
  store->setArray("category_shown", std::vector<std::string>(shown.begin(), shown.end()));

  bool bossCleared = false;
  const std::string lastCleared = store->getString("lastClearedFieldId");
  if (!lastCleared.empty()) {
    // The last cleared field matters here only if it has a boss. Then it stays stored and the
    // reward step is told; otherwise it is wiped, so it is not looked at again on the next
    // drawing.
    if (mstField && !mstField->getFieldData()->getVal(lastCleared, "ボスID").empty())
      bossCleared = true;
    else
      store->setString("lastClearedFieldId", "");
  }

  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_list_mine");
  if (!list || !mstField) return;
  currentCategoryId = categoryId;
  qm_safeSetVisible(playerArmature, false);
  // The figure has to sit under this frame, because setPlayerPositionOnField works out its place
  // in the frame's coordinates.
  zdmine_moveFigureInto(playerArmature, zdsh_widget(widgetNameMap, "g_mineselect_frame_top"));
  const QMCSVData::Row& planet = mstField->getCategoryData()->getDataById(categoryId);
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_stso_mine_planet_name"), column(planet, "名前"));

  list->removeAllItems();
  const int questLevel = user->getUserQuestLevel();
  // One step object goes through all rows and is finished at the end, so drawRow calls must come
  // before finish.
  auto step = std::make_shared<ZDFieldRewardStep>(*this, played.first, played.second);
  const std::vector<QMCSVData::Row>& fields = mstField->getListByCategoryId(categoryId);
  for (const QMCSVData::Row& field : fields) {
    list->pushBackDefaultItem();
    kit::ui::Widget* row = list->getItems().back();
    const std::string fieldId = column(field, "id");
    // A field opens at its own level: with QLv 5 it is locked at 4 and open at 5. A level that
    // cannot be read counts as 0 and leaves it open.
    const bool unlocked = questLevel >= qm_stoir(column(field, "QLv"), 0);
    const kit::Color3B colour = unlocked ? kit::Color3B(255, 255, 255) : kLockedColour;
    row->setName("field");
    // The id travels with the row as a child node. Together with the row name "field" it is what
    // setPlayerPositionOnField searches for.
    row->addChild(QMValueNode::create("fieldId", fieldId));
    const std::string kind = column(field, "形式");
    const bool withMedals = kind == "タイマー" || kind == "戦闘";
    setRowText(row, "stso_name", column(field, "名前"), colour);
    qm_safeSetVisible(row->getChildByName("timer"), kind == "タイマー");
    qm_safeSetVisible(row->getChildByName("lock"), !unlocked);
    if (kit::Node* mark = row->getChildByName("new")) {
      mark->stopAllActions();
      mark->setVisible(false);
      // The level left by a main quest delivery is compared as text for equality. After "6", rows
      // with QLv "6" blink and those with "5" do not.
      if (!newQuestLevel.empty() && newQuestLevel == column(field, "QLv")) {
        mark->setVisible(true);
        mark->setOpacity(255);
        mark->runAction(kit::RepeatForever::create(
            kit::Sequence::create(kit::FadeOut::create(1), kit::FadeIn::create(1))));
      }
    }
    for (int bit : kItemBits) {
      kit::Node* medal = row->getChildByName("medal_" + qm_itos(bit));
      kit::Node* item = row->getChildByName("clc_" + qm_itos(bit));
      // Timer and battle fields show medals, the others collection items. Both sets of icons exist
      // in the row, so the unused one has to be hidden.
      qm_safeSetVisible(medal, withMedals);
      qm_safeSetVisible(item, !withMedals);
      if (withMedals && medal)
        qm_safeSetVisible(medal->getChildByName("icon"), user->hasTimeAttackMedal(fieldId, bit));
      if (!withMedals && item) qm_safeSetVisible(item->getChildByName("icon"), user->hasCollectionItem(fieldId, bit));
    }
    step->drawRow(row, field);
    // A locked field can still be tapped: its detail is drawn and the figure moves there, and the
    // message follows. The lock is the one found at drawing time.
    qm_setTapCallback(row, [this, fieldId, unlocked] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
      drawFieldDetail(fieldId);
      setPlayerPositionOnField(fieldId);
      if (!unlocked) zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s109"), std::function<void()>());
    });
  }
  list->refreshView();

  // The first field is the fallback. The setting is shared by all planets of a kind, so the last
  // field counts only if it belongs to this planet; otherwise a field from another planet would be
  // shown here.
  std::string selected = fields.empty() ? std::string() : column(fields.front(), "id");
  const std::string key = lastFieldKey(column(planet, "種類"));
  const std::string last = key.empty() ? std::string() : QMUserConfig::getInstance()->getString(key);
  if (!last.empty() && mstField->getFieldData()->getVal(last, "カテゴリID") == categoryId) selected = last;
  drawFieldDetail(selected);
  // Waits a frame so that the rows have their final places before the figure is set on one.
  qm_doNextFrame(whileAlive([this, selected] { setPlayerPositionOnField(selected); }), this);

  step->finish(bossCleared, questBadgeGrew);
}

// Hides the figure first and shows it again only when a row carries the id, so an unknown or empty
// id leaves it hidden.
void ZDSceneHome::setPlayerPositionOnField(const std::string& fieldId) {
  qm_safeSetVisible(playerArmature, false);
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_list_mine");
  kit::Node* top = zdsh_widget(widgetNameMap, "g_mineselect_frame_top");
  if (!list || !top || !playerArmature) return;
  list->setClippingEnabled(false);
  for (kit::ui::Widget* row : list->getItems()) {
    if (row->getName() != "field" || QMValueNode::getStringFromNode(row, "fieldId") != fieldId) continue;
    // The row and the figure have different parents, so the row's position goes through world
    // coordinates into the frame's own. The figure then stands 20 units below that point.
    const kit::Vec2 local = top->convertToNodeSpace(row->getParent()->convertToWorldSpace(row->getPosition()));
    playerArmature->setPosition(kit::Vec2(local.x, local.y - 20));
    playerArmature->setVisible(true);
    return;
  }
}

void zdmine_moveFigureInto(kit::Node* figure, kit::Node* parent) {
  if (!figure || !parent || figure->getParent() == parent) return;
  // The extra reference keeps the figure alive between the two parents, as removal could otherwise
  // free it. Passing false for the cleanup leaves its running actions in place.
  figure->retain();
  figure->removeFromParentAndCleanup(false);
  parent->addChild(figure);
  figure->release();
}

void zdmine_backToPlanets(ZDSceneHome& home) {
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
  // The filter blocks taps while both lists move and is taken away when the planet list has fully
  // appeared.
  home.showWidget(zdtool_page(&home, kTouchFilter), "タッチフィルタ出現");
  // The figure must be under the planet frame before it is placed, since its position is relative
  // to its parent.
  zdmine_moveFigureInto(home.playerArmature, zdsh_widget(home.widgetNameMap, "g_mine_planetframe"));
  home.setPlayerPositionOnPlanet(home.currentCategoryId);
  ZDSceneHome* self = &home;
  zdsh_SceneToken token = home.liveness.token();
  // The frame is hidden when its own animation ends; hiding it at once would cut the animation
  // off.
  qm_playAndSafeStop(ZDSceneHome::UIFILE, "鉱山リスト消える", [self, token] {
    if (token.alive()) qm_safeSetVisible(zdsh_widget(self->widgetNameMap, "g_mineselect_frame"), false);
  });
  qm_safeSetVisible(zdsh_widget(home.widgetNameMap, "g_planetselect_frame"), true);
  qm_playAndSafeStop(ZDSceneHome::UIFILE, "惑星リスト出現", [self, token] {
    if (token.alive()) self->hideWidget(zdtool_page(self, kTouchFilter), "タッチフィルタ消える");
  });
}
