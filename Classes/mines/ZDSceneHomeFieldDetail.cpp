// The field detail of the field screen: its texts, times and minerals, the
// go button (bright only for an unlocked field) and the reward details of
// the three kinds of field (collection, time attack, battle); and the
// minerals found on a planet, paged under the planet detail.
#include <algorithm>
#include <string>
#include <vector>

#include "data/ZDMstField.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "data/ZDDataHelperField.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMSimplePagerIcon.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "mines/ZDFieldRewards.h"
#include "mines/ZDFieldScreens.h"
#include "mines/ZDToolScreens.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Cells in one line of a mineral list. The field detail sets the two side by side, the planet list
// sets them one above the other.
const int kCellsPerRow = 2;
// Used only to work out the page count, which drives the arrows and the pager of the planet list.
const int kMineralsPerPage = 10;

std::string column(const QMCSVData::Row& row, const std::string& name) {
  // The row is const, so the lookup goes through find. A missing column reads as empty text, which
  // callers treat like an empty cell.
  auto it = row.find(name);
  return it == row.end() ? std::string() : it->second;
}

void blinkSlowly(kit::Node* node) {
  if (!node) return;
  // Screens are redrawn often. Without the stop each drawing would add another endless fade, and
  // without the opacity reset the new fade could start from a half faded node. One blink takes
  // four seconds.
  node->stopAllActions();
  node->setOpacity(255);
  node->runAction(kit::RepeatForever::create(
      kit::Sequence::create(kit::FadeOut::create(2), kit::FadeIn::create(2))));
}

void setIcon(kit::Node* node, const std::string& itemId) {
  zdsh_setImage(node, zddh_getPlayerItemIconImageName(itemId), kit::ui::ImageView::TextureResType::PLIST, false);
}

// Fills one mineral cell of a two-cell row or column: a copy of the model's
// cell, placed after the cells before it.
void addMineralCell(kit::ui::ListView* list, kit::ui::Widget* cellModel, size_t index, const std::string& name,
                    const std::string& mineralId, bool horizontal) {
  // Without a model cell the list stays empty. This also guards the item model used below, because
  // emptyMineralList gives null when the list has no model.
  if (!cellModel) return;
  // Callers must pass 0, 1, 2 and so on without gaps: an even index opens a new line and an odd
  // one joins the last line. Index 5 is 5 % 2 = 1, the second slot of the third line.
  if (index % kCellsPerRow == 0) {
    kit::ui::Widget* line = list->getItemModel()->clone();
    // The cloned line brings the model's own cell with it, which would lie under the cells added
    // here.
    line->removeAllChildren();
    list->pushBackCustomItem(line);
  }
  kit::ui::Widget* line = list->getItems().back();
  kit::ui::Widget* cell = cellModel->clone();
  const kit::Size size = cellModel->getContentSize();
  const float slot = float(index % kCellsPerRow);
  cell->setPosition(horizontal ? kit::Vec2(0, line->getContentSize().height - size.height * (slot + 1))
                               : kit::Vec2(size.width * slot, 0));
  zdsh_setNodeText(cell->getChildByName("name"), name);
  // The icon is looked up under the mineral id with a "0" appended, so mineral "12" uses item
  // "120".
  setIcon(cell->getChildByName("icon"), mineralId + "0");
  line->addChild(cell);
}

// The list emptied, and the cell of its default item (null without one).
kit::ui::Widget* emptyMineralList(kit::ui::ListView* list) {
  // Only the items go. The returned cell still belongs to the list's model, so it is cloned for
  // use and never added to a line itself.
  list->removeAllItems();
  kit::ui::Widget* model = list->getItemModel();
  return model ? dynamic_cast<kit::ui::Widget*>(model->getChildByName("cell")) : nullptr;
}

void bindClose(ZDSceneHome& home, const std::string& button, const std::string& page) {
  // The page name is copied because the tap comes long after this call. The scene is held by
  // reference, so the button must not outlive it. The hiding motion is the page name followed by
  // 消える, the counterpart of the 出現 used when the page is shown.
  qm_setTapCallback(zdsh_widget(home.widgetNameMap, button), [&home, page] {
    zdsh_playSE("SE_002");
    home.hideWidget(zdtool_page(&home, page), page + "消える");
  });
}

// The rows of a medal list: one a medal (1, 2, 4), the condition or time
// written by `describe`, the reward named; the last row without its line.
template <class Describe>
void drawMedalRows(ZDSceneHome& home, const std::string& listName, const QMCSVData::Row& field, Describe describe) {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(home.widgetNameMap, listName);
  if (!list) return;
  // Emptied first, so that opening the page again does not append a second set of medals.
  list->removeAllItems();
  for (const ZDFieldMedal& medal : zdmine_fieldMedals()) {
    list->pushBackDefaultItem();
    kit::ui::Widget* row = list->getItems().back();
    qm_safeSetVisible(row->getChildByName("itemicon"), true);
    zdsh_setImage(row->getChildByName("icon"), medal.picture, kit::ui::ImageView::TextureResType::PLIST, false);
    // The caller writes the one text that differs between time attack and battle. The callback
    // runs before this function returns, so it may hold the caller's locals by reference.
    describe(row, medal);
    const std::string itemId = column(field, medal.rewardIdColumn);
    setIcon(row->getChildByName("itemicon"), itemId);
    const std::string count = column(field, medal.rewardCountColumn);
    const ZDRewardName reward = zdmine_rewardName(home, itemId, count, true);
    zdsh_setNodeText(row->getChildByName("name"), reward.name);
    // An empty count leaves the label blank instead of showing a lone "x".
    zdsh_setNodeText(row->getChildByName("num"), reward.count.empty() ? "" : "x" + reward.count);
  }
  // The check matters because back() on an empty list is undefined.
  if (!list->getItems().empty()) list->getItems().back()->removeChildByName("line");
}

}  // namespace

void ZDSceneHome::drawFieldDetail(const std::string& fieldId) {
  if (!mstField) return;
  const QMCSVData::Row field = mstField->getFieldData()->getDataById(fieldId);
  // With no data for the id, the texts and button callbacks of the previous field stay as they
  // are.
  if (field.empty()) return;
  // Reaching the field's QLv exactly is enough to unlock it.
  const bool unlocked = ZDUserData::getInstance()->getUserQuestLevel() >= qm_stoir(column(field, "QLv"), 0);
  // A locked field can be looked at but does not become the current one. The callbacks below
  // therefore carry the id of the field drawn here instead of reading currentFieldId.
  if (unlocked) currentFieldId = fieldId;
  // 形式 decides the kind for the whole screen. Any value other than these two is handled as a
  // collection field.
  const bool isTimeAttack = column(field, "形式") == "タイマー";
  const bool isBattle = column(field, "形式") == "戦闘";
  kit::ui::Widget* go = zdsh_widget(widgetNameMap, "g_stso_home_btn_go_field");
  zdsh_setBtnEnable(go, unlocked);

  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_mine_mine_name"), column(field, "名前"));
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_stso_home_mine_label_kaisou"), column(field, "最下層の階数"));
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_stso_home_mine_label_exp"), column(field, "経験値"));
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_mine_detail_timer"), isTimeAttack);
  const int limit = qm_stoir(column(field, "制限時間"), 0);
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_stso_mine_timelimit"),
                   QMStrings::getString("s076") + "　" +
                       (isTimeAttack ? qm_makeMMSS(limit) : QMStrings::getString("s077")));
  kit::ui::Widget* scoreFrame = zdsh_widget(widgetNameMap, "g_home_mine_scoreframe");
  qm_safeSetVisible(scoreFrame, isBattle);
  if (scoreFrame && isBattle) {
    // Without boss data the score text is still written, with an empty number.
    const std::string fame = mstBoss ? mstBoss->getVal(column(field, "ボスID"), "名声スコア") : std::string();
    zdsh_setNodeText(scoreFrame->getChildByName("stso_score"), QMStrings::getString("s286", {"__n__", fame}));
  }
  // All three time frames follow the kind of field, but only labels 0 and 1 take their text from
  // the field data. Label 2 keeps the text it has.
  for (int i = 0; i < 3; ++i) {
    kit::ui::Widget* label = zdsh_widget(widgetNameMap, "g_stso_mine_time_label_" + qm_itos(i));
    if (!label) continue;
    qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_stso_mine_time_frame_" + qm_itos(i)), isTimeAttack);
    if (isTimeAttack && i < 2) {
      // The columns hold elapsed time while the label shows the time that must be left. A limit of
      // 300 seconds and a threshold of 60 are shown as 240 seconds.
      const int threshold = qm_stoir(column(field, i == 0 ? "経過時間1" : "経過時間2"), 0);
      zdsh_setNodeText(label, qm_makeMMSS(limit - threshold) + QMStrings::getString("s078"));
    }
  }

  if (auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_mine_found_list")) {
    kit::ui::Widget* cellModel = emptyMineralList(list);
    const std::vector<std::string> gained = ZDUserData::getInstance()->getKousekiIdsGainedOnce(true);
    const std::vector<std::string> minerals = mstField->getFieldMineral(fieldId, true);
    for (size_t i = 0; i < minerals.size(); ++i) {
      // A mineral the player has not gained yet keeps its place and its icon, but its name is
      // masked. Its index is still used up, so the cells stay in the order of the field's mineral
      // list.
      const bool known = std::find(gained.begin(), gained.end(), minerals[i]) != gained.end();
      addMineralCell(list, cellModel, i, known && mstBlock ? mstBlock->getVal(minerals[i], "名前") : "？？？？",
                     minerals[i], false);
    }
    list->refreshView();
    if (kit::ui::Widget* hint = zdsh_widget(widgetNameMap, "g_mineselect_bottom_arrow_down")) {
      blinkSlowly(hint);
      // Drops the checker of the previous drawing, so that one checker runs however often the
      // detail is redrawn.
      hint->unscheduleAllCallbacks();
      // More rows below the list's bottom edge than it shows.
      hint->schedule(
          [hint, list](float) {
            const auto& rows = list->getItems();
            // Up to six minerals fill three lines at most and never show the hint; a seventh opens
            // a fourth line, whose position then decides. The size test comes first, so back() is
            // not reached on an empty list.
            hint->setVisible(rows.size() > 3 && rows.back()->getPositionY() < -1);
          },
          "checker");
    }
  }

  const std::string id = fieldId;
  // Id and kind are captured by value. The button keeps opening the rewards of this field until
  // the next drawing binds it again.
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_mine_detail_btn_reward_detail"), [this, id, isTimeAttack, isBattle] {
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
    // The collection page is the default. In each branch the page is filled before showWidget, so
    // it does not appear with the rewards of another field.
    std::string page = "コンプ報酬詳細";
    if (isTimeAttack) {
      drawRewardDetailTimeAttack(id);
      page = "タイム報酬詳細";
    } else if (isBattle) {
      drawRewardDetailBattle(id);
      page = "討伐報酬詳細";
    } else {
      drawRewardDetailCollection(id);
    }
    showWidget(zdtool_page(this, page), page + "出現");
  });
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_btn_backto_planet"),
                           [this] { zdmine_backToPlanets(*this); });
  qm_setTapCallback(go, [this, id, isTimeAttack, isBattle] { zdmine_goToField(*this, id, isTimeAttack, isBattle); });
}

void ZDSceneHome::drawRewardDetailCollection(const std::string& fieldId) {
  kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_compdetail_reward_frame");
  if (frame && mstField) {
    const QMCSVData::Row& field = mstField->getFieldData()->getDataById(fieldId);
    const std::string itemId = column(field, "コレクション報酬ID");
    const ZDRewardName reward = zdmine_rewardName(*this, itemId, column(field, "コレクション報酬数"), true);
    zdsh_setNodeText(frame->getChildByName("name"), reward.name);
    zdsh_setNodeText(frame->getChildByName("num"), reward.count.empty() ? "" : "x" + reward.count);
    setIcon(frame->getChildByName("img"), itemId);
  }
  // Bound even when the frame or the field data is missing, so that the page can still be closed.
  bindClose(*this, "g_stso_compdetail_btn_close", "コンプ報酬詳細");
}

void ZDSceneHome::drawRewardDetailTimeAttack(const std::string& fieldId) {
  if (!mstField) return;
  const QMCSVData::Row field = mstField->getFieldData()->getDataById(fieldId);
  const int limit = qm_stoir(column(field, "制限時間"), 0);
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_timedetail_time"), qm_makeMMSS(limit));
  // The medal with bit 1 has no threshold and only asks for finishing within the limit. The others
  // show the time that must be left: limit 180 and threshold 120 give 60 seconds.
  drawMedalRows(*this, "g_timedetail_list", field, [&](kit::ui::Widget* row, const ZDFieldMedal& medal) {
    zdsh_setNodeText(row->getChildByName("time"),
                     medal.bit == 1 ? std::string("時間内")
                                    : qm_makeMMSS(limit - qm_stoir(column(field, medal.thresholdColumn), 0)));
  });
  bindClose(*this, "g_stso_timedetail_btn_close", "タイム報酬詳細");
}

void ZDSceneHome::drawRewardDetailBattle(const std::string& fieldId) {
  if (!mstField) return;
  const QMCSVData::Row field = mstField->getFieldData()->getDataById(fieldId);
  const std::string bossName = mstBoss ? mstBoss->getVal(column(field, "ボスID"), "名前") : std::string();
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_battledetail_title"),
                   QMStrings::getString("s258", {"__name__", bossName}));
  const auto captures = ZDUserData::getInstance()->getData()->getDictionary("numCaptureSuccess");
  // A field without an entry in the dictionary counts as zero captures.
  const int captured = qm_stoir(qm_mvss(captures, fieldId, "0"), 0);
  // Shows the number of the coming capture, capped at 99: no capture yet gives 1, 98 captures give
  // 99, and 120 also give 99.
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_battledetail_num_captured"),
                   QMStrings::getString("s259", {"__n__", qm_itos(std::min(99, captured + 1))}));
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_battledetail_capturable"),
                   qm_itos(zddh_getCaptureablePer(fieldId, mstField->getFieldData(), mstBoss.get())) + "%");
  // The threshold column is the one the time attack page reads as seconds. Here its text goes
  // unchanged into the condition, except for the medal with bit 1, whose condition is a fixed
  // text.
  drawMedalRows(*this, "g_battledetail_list", field, [&](kit::ui::Widget* row, const ZDFieldMedal& medal) {
    zdsh_setNodeText(row->getChildByName("cond"),
                     medal.bit == 1 ? QMStrings::getString("s288")
                                    : QMStrings::getString("s287", {"__n__", column(field, medal.thresholdColumn)}));
  });
  bindClose(*this, "g_stso_battledetail_btn_close", "討伐報酬詳細");
}

void ZDSceneHome::drawFoundedOfPlanet(const std::string& categoryId) {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_planet_found_list");
  if (!list || !mstField) return;
  kit::ui::Widget* cellModel = emptyMineralList(list);
  // Paging moves the list, so it is put back to the start to agree with the page index 0 drawn at
  // the end.
  list->setPosition(kit::Vec2(0, 0));
  const std::vector<std::string> gained = ZDUserData::getInstance()->getKousekiIdsGainedOnce(true);
  // Counts the cells added, not the minerals visited. Minerals not yet gained are skipped, and the
  // loop position would leave holes in the lines.
  size_t shown = 0;
  for (const std::string& mineral : mstField->getCategoryMineral(categoryId, true)) {
    if (std::find(gained.begin(), gained.end(), mineral) == gained.end()) continue;
    addMineralCell(list, cellModel, shown++, mstBlock ? mstBlock->getVal(mineral, "名前") : "", mineral, true);
  }
  // Rounds up, with one page at least: 0 to 10 minerals give 1, 11 give 2. The test for zero keeps
  // the unsigned subtraction from wrapping round.
  const int pages = int(shown > 0 ? shown - 1 : 0) / kMineralsPerPage + 1;
  kit::ui::Widget* left = zdsh_widget(widgetNameMap, "g_planet_kousekilist_arrow_left");
  kit::ui::Widget* right = zdsh_widget(widgetNameMap, "g_planet_kousekilist_arrow_right");
  kit::ui::Widget* pagerPlace = zdsh_widget(widgetNameMap, "g_planet_fount_pager");
  kit::Node* pagerParent = pagerPlace ? pagerPlace->getParent() : nullptr;
  QMPositionSwitchingMotionDirector* director = zdsh_setupHorizontalListUsingQMPsmd(list, 450, 90, "psmd");
  // The pager is looked up by name at each call because it is replaced further down, after this
  // lambda is made. With three pages, index 2 shows the left arrow and hides the right one.
  auto drawEnds = [left, right, pagerParent](int index, int count) {
    qm_safeSetVisible(left, index > 0);
    qm_safeSetVisible(right, index < count - 1);
    if (auto* pager = pagerParent ? pagerParent->getChildByName<QMSimplePagerIcon>("pager") : nullptr)
      pager->setIndex(index, true);
  };
  if (director) {
    // The page count is fixed at this drawing, so the minerals must be drawn anew for it to
    // change.
    director->onPageChanged = [drawEnds, pages](QMPositionSwitchingMotionDirector* moved) {
      drawEnds(moved->getIndex(), pages);
    };
  }
  blinkSlowly(left);
  blinkSlowly(right);
  // The placeholder only lends its position and its parent to the pager.
  qm_safeSetVisible(pagerPlace, false);
  // Removed before the page count is looked at, so a planet with a single page does not keep the
  // dots of the one before.
  if (pagerParent) pagerParent->removeChildByName("pager");
  if (pages > 1 && pagerParent) {
    kit::Sprite* on = kit::Sprite::createWithSpriteFrameName("img_ic_page_on.png");
    kit::Sprite* off = kit::Sprite::createWithSpriteFrameName("img_ic_page.png");
    if (QMSimplePagerIcon* pager = QMSimplePagerIcon::create(on, off, pages, 20, QMSimplePagerIcon::HORIZONTAL)) {
      pager->setName("pager");
      pager->setPosition(pagerPlace->getPosition());
      pagerParent->addChild(pager);
    }
  }
  // Must come after the pager has been added, or its index would not be set. With one page it
  // hides both arrows.
  drawEnds(0, pages);
}
