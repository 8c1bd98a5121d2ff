// The titles of honour: the record of the titles reached, the rank-up
// effect that leads into the title list, and the title list with the
// walking player figure that climbs from the old title to the new one.
#include "ZDGameCommon.h"
#include "data/ZDDataHelperPlayer.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/bridges/QMAppReview.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInterval.h"
#include "kit/armature/Armature.h"
#include "kit/ui/ListView.h"
#include "mines/ZDTitleRules.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// The figure's name in the "chara" holder of the list's lowest row.
const char* const kFigureName = "title_figure";
// Each row of the list is this tall; the figure climbs one row a title.
const float kRowHeight = 50;

kit::ui::Widget* widgetOf(kit::Node* parent, const std::string& name) {
  return parent ? dynamic_cast<kit::ui::Widget*>(parent->getChildByName(name)) : nullptr;
}

kit::ui::Widget* homePage(ZDSceneHome* home, const std::string& name) {
  auto found = home->pageMap.find(name);
  return found == home->pageMap.end() ? nullptr : found->second;
}

// The figure of a list drawn by drawTitleList: it stands in the last item
// (the lowest title).
kit::Node* titleFigure(kit::ui::ListView* list) {
  if (!list || list->getItems().empty()) return nullptr;
  kit::Node* chara = list->getItems().back()->getChildByName("chara");
  return chara ? chara->getChildByName(kFigureName) : nullptr;
}

// Jumps down the list one percent at a time until the figure stands at
// least halfway up the screen (to the end without a figure).
void scrollToFigure(kit::ui::ListView* list) {
  kit::Node* figure = titleFigure(list);
  for (int percent = 0; percent <= 100; ++percent) {
    list->jumpToPercentVertical(static_cast<float>(percent));
    if (figure && figure->getParent()->convertToWorldSpace(figure->getPosition()).y >= 480) return;
  }
}

}  // namespace

void ZDSceneHome::onEnterTitle() {}

void ZDSceneHome::updateUserTitleData() {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  const std::vector<std::string> reached = zddh_getNewTitleIds(mstTitle.get(), user->getScore());
  if (reached.empty()) return;
  IQMUserData::StringMap titles = user->getData()->getDictionary("titles");
  const std::string now = qm_i64tos(qm_getTimestamp());
  for (const std::string& id : reached) titles.emplace(id, now);
  user->getData()->setDictionary("titles", titles);
  user->saveInBackground([] {});
}

int64_t ZDSceneHome::getNextTitleRankupScore() {
  ZDUserData* user = ZDUserData::getInstance();
  return ZDTitleRules::nextRankupScore(mstTitle.get(), user ? user->getScore() : 0);
}

void ZDSceneHome::doTitleRankUPEffect(int64_t oldScore, int64_t newScore) {
  QMAnalytics::logEvent("称号", "獲得", zddh_getTitleOfHonor(mstTitle.get(), newScore), 1);
  kit::armature::Armature* armature = kit::armature::Armature::create("Effect_Home");
  if (!armature) return;
  zdsh_playSE("SE_805");
  kit::ui::Widget* holder = zdsh_widget(widgetNameMap, "g_titlerankup_effect");
  if (holder) holder->addChild(armature);
  showWidget(homePage(this, "称号ランクアップ"), "称号ランクアップ出現");
  // A movement the effect lacks ends the effect at once, so the page never
  // stays up with nothing to close it.
  auto finished = [this, armature, holder, oldScore, newScore] {
    hideWidget(homePage(this, "称号ランクアップ"), "称号ランクアップ消える");
    if (holder) armature->removeFromParent();
    zdsh_setTextForScore(mstTitle.get(), zdsh_widget(widgetNameMap, "g_home_title_of_honor"), newScore);
    drawTitleList(oldScore, newScore);
    showWidget(homePage(this, "称号リスト"), "称号リスト出現(即時)");
    qm_delay(2.0f, [] { QMAppReview::userDidSignificantEvent(); }, this);
  };
  qm_armPlayThen(holder ? armature : nullptr, "称号ランクアップ", -1, finished);
}

void ZDSceneHome::drawTitleList(int64_t oldScore, int64_t newScore) {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_titlelist_list");
  if (!zdsh_widget(widgetNameMap, "g_title_frame") || !list) return;
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  list->removeAllItems();
  const IQMUserData::StringMap titles = user->getData()->getDictionary("titles");
  const int64_t registeredAt = qm_stoi64r(user->getData()->getString("created_ts"), 0);
  static const std::vector<QMCSVData::Row> kNoRows;
  const std::vector<QMCSVData::Row>& rows = mstTitle ? mstTitle->getDataAll() : kNoRows;
  const int last = static_cast<int>(rows.size()) - 1;
  const int oldIndex = ZDTitleRules::titleIndex(mstTitle.get(), oldScore);
  const int newIndex = ZDTitleRules::titleIndex(mstTitle.get(), newScore);
  kit::armature::Armature* figure = nullptr;
  for (int index = last; index >= 0; --index) {
    list->pushBackDefaultItem();
    if (list->getItems().empty()) break;
    kit::ui::Widget* item = list->getItems().back();
    kit::ui::Widget* panel = widgetOf(item, "Panel");
    if (!panel) continue;
    const QMCSVData::Row& row = rows[static_cast<size_t>(index)];
    if (kit::ui::Widget* bg = widgetOf(item, "bg")) {
      bg->setVisible(index % 2 == 0);
      bg->setColor(kit::Color3B(245, 233, 194));
    }
    const std::string threshold = qm_mvss(row, "スコア", "");
    zdsh_setTextForScore(mstTitle.get(), widgetOf(panel, "title"), qm_stoi64r(threshold, 0));
    zdsh_setNodeText(widgetOf(panel, "score"), threshold);
    kit::ui::Widget* days = widgetOf(panel, "days");
    auto reached = titles.find(qm_mvss(row, "id", ""));
    if (reached != titles.end())
      zdsh_setNodeText(days, ZDTitleRules::daysText(qm_stoi64r(reached->second, 0), registeredAt));
    qm_safeSetVisible(days, reached != titles.end());
    if (index == newIndex && newIndex == last)
      item->setContentSize(kit::Size(item->getContentSize().width, 85));
    if (index == 0) {
      kit::Node* chara = item->getChildByName("chara");
      figure = chara ? kit::armature::Armature::create("Anim_Player") : nullptr;
      if (figure) {
        figure->setName(kFigureName);
        chara->addChild(figure);
      }
    }
  }
  list->refreshView();
  if (figure) {
    figure->setScale(0.5f);
    qm_armSafePlay(figure, "歩き", nullptr);
    figure->setPosition(kit::Vec2(0, static_cast<float>(oldIndex) * kRowHeight));
    figure->runAction(kit::Sequence::create(
        kit::DelayTime::create(0.5f), kit::MoveTo::create(0.7f, kit::Vec2(0, static_cast<float>(newIndex) * kRowHeight))));
  }
  qm_doNextFrame(
      [this] {
        if (auto* shown = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_titlelist_list")) scrollToFigure(shown);
      },
      this);
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_stso_titlelist_btn_close"), [this] {
    if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
    hideWidget(homePage(this, "称号リスト"), "称号リスト消える");
  });
}
