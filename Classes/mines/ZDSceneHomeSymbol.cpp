// The statues on the home page: the grid of one place per ore, the wrapped
// statue of a level the mineral's total allows, its construction (the score
// count-up and the title check), and the statue detail window.
#include <ctime>
#include <set>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPlayer.h"
#include "data/ZDDataHelperSymbol.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/armature/Armature.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/ImageView.h"
#include "mines/ZDSymbolRules.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Shows at most one statue for each mineral on the home grid and keeps its tap callback in
// tapHandlers under one of the two prefixes here. drawSymbols chooses between a wrapped statue
// that can be built and a plain one, and a tap leads to constructSymbol or to the window that
// drawSymbolDetail fills. The handlers hold plain pointers to the grid's nodes, so drawSymbols
// clears nodes and handlers together before it draws. constructSymbol writes the new statues to
// the user data, then derives the score from them, and passes a change of title on to the title
// effect.
const char* const kBuildPrefix = "constSymbol";
const char* const kPlacePrefix = "kouseki";

// The detail rows of the tool bonuses: the row name, the tool kind and the
// text of its label.
struct BonusRow {
  const char* row;
  const char* kind;
  const char* textId;
};
const BonusRow kBonusRows[] = {
    {"tsuruhashi", "7000", "s237"}, {"fork", "8000", "s238"}, {"spoon", "9000", "s239"}};

// Without a QMGameEvent instance the event is dropped and the tap carries on.
void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

// Looks the page up with find because the index operator would insert an empty entry for an
// unknown name. An unknown page gives null.
kit::ui::Widget* homePage(ZDSceneHome* home, const std::string& name) {
  auto found = home->pageMap.find(name);
  return found == home->pageMap.end() ? nullptr : found->second;
}

kit::ui::ImageView* statueImage(const std::string& symbolId, const kit::Vec2& place) {
  kit::ui::ImageView* image =
      kit::ui::ImageView::create(zddh_getSymbolImageName(symbolId), kit::ui::ImageView::TextureResType::LOCAL);
  // The anchor is the bottom centre, so the place is the point the statue stands on, and the half
  // scale shrinks it towards that point.
  image->setAnchorPoint(kit::Vec2(0.5f, 0));
  image->setPosition(place);
  image->setScale(0.5f);
  return image;
}

// The tap that opens the detail of a statue.
ZDSceneHome::Callback openDetail(ZDSceneHome* home, const std::string& symbolId, bool sendOk) {
  // The id is captured by value because the callback outlives this call. The window is filled
  // before it is shown. The OK event is asked for just by the handler that constructSymbol
  // installs.
  return [home, symbolId, sendOk] {
    zdsh_playSE("SE_001");
    if (sendOk) sendEvent("GAME_EVENT_BTN_OK");
    home->drawSymbolDetail(symbolId);
    home->showWidget(homePage(home, "銅像詳細"), "銅像詳細出現");
  };
}

// Fills the bonus rows of one prefix ("c_" now, "next_" at the next level).
void drawBonusRows(ZDSceneHome* home, kit::Node* frame, const std::string& prefix, const std::string& mineralId,
                   int level) {
  const std::string mineralName = home->mstBlock ? home->mstBlock->getVal(mineralId, "名前") : "";
  for (const BonusRow& bonus : kBonusRows) {
    // Prefix and row form the node names: "c_" and "fork" give "c_fork_label" and "c_fork_per".
    const std::string row = prefix + bonus.row;
    const std::string toolId = ZDSymbolRules::toolOfMineral(mineralId, bonus.kind);
    // A mineral without a tool of this kind in the tool table gets empty texts, which also wipe
    // what the previous statue left in the row.
    const bool made = home->mstTool && !toolId.empty() && !home->mstTool->getDataById(toolId).empty();
    zdsh_setNodeText(frame->getChildByName(row + "_label"),
                     made ? QMStrings::getString(bonus.textId, {"__name__", mineralName}) : "");
    zdsh_setNodeText(frame->getChildByName(row + "_per"),
                     made ? "+" + qm_itos(ZDSymbolRules::bonusPercent(bonus.kind, level)) : "");
  }
}

// A tap on a wrapped statue: builds its level and the missing lower ones,
// raises the score and unwraps the statue; a new title of honour follows
// after two seconds behind the touch filter.
void constructSymbol(ZDSceneHome* home, kit::ui::ImageView* image, kit::armature::Armature* wrapping,
                     const std::string& symbolId) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  zdsh_playSE("SE_001");
  // From the next frame a tap on the statue opens its detail. A redraw of
  // the grid before then has removed the image with its handler.
  image->retain();
  qm_doNextFrame(
      [home, image, symbolId] {
        // The key is the one drawSymbols used for the wrapped statue, so the detail handler
        // replaces the build handler and a later tap does not build again.
        if (image->getParent()) home->tapHandlers[kBuildPrefix + symbolId] = {image, openDetail(home, symbolId, true)};
        image->release();
      },
      home);
  // The old score has to be read before setScore overwrites it; the count-up and the title check
  // both need it.
  const int64_t scoreOld = user->getScore();
  const auto [mineralId, level] = zddh_getKousekiIdAndLvFromSymbolId(symbolId);
  const std::unordered_map<std::string, std::string> built = user->getSymbolData();
  // With level 3 tapped and just level 1 built, the loop adds levels 3 and 2 and leaves the entry
  // of level 1, with its date, untouched.
  for (int n = level; n >= 1; --n) {
    const std::string id = mineralId + qm_zerofill(2, n);
    if (!built.count(id)) user->addSymbol(id);
    QMAnalytics::logEvent("銅像", "建設", id, 1);
  }
  // Calculated after the loop so that the statues just added count towards the new score.
  const int64_t scoreNew =
      zddh_calcScore(home->mstBlock.get(), home->mstSymbol.get(), home->mstQuest.get(), home->mstBoss.get());
  user->setScore(scoreNew);
  user->saveInBackground([] {});
  home->drawScoreInHome(scoreNew, scoreOld);
  // The wrapping is hidden, not removed: it stays a child of the grid until drawSymbols clears the
  // frame.
  qm_armPlayThen(wrapping, "ラッピング_消える", 0, [wrapping] {
    if (wrapping) wrapping->setVisible(false);
  });
  home->doSymbolConstruction();
  home->drawGMenuHomeBadge();
  // Both scores are turned into titles and compared, so a gain within the same title ends here,
  // with the score already stored and saved.
  if (zddh_getTitleOfHonor(home->mstTitle.get(), scoreOld) == zddh_getTitleOfHonor(home->mstTitle.get(), scoreNew))
    return;
  // This reads the score back from the user data, so it depends on the setScore call above.
  home->updateUserTitleData();
  kit::ui::Widget* filter = homePage(home, "タッチフィルタ");
  home->showWidget(filter, "タッチフィルタ出現");
  qm_delay(
      2.0f,
      [home, filter, scoreOld, scoreNew] {
        home->hideWidget(filter, "タッチフィルタ消える");
        home->doTitleRankUPEffect(scoreOld, scoreNew);
      },
      home);
}

}  // namespace

void ZDSceneHome::onEnterSymbol() {
  // drawSymbols creates "Effect_Symbol" by name, so its data has to be registered before the grid
  // is drawn.
  kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Effect_Symbol.ExportJson");
}

void ZDSceneHome::drawSymbols() {
  kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_home_symbolframe");
  ZDUserData* user = ZDUserData::getInstance();
  if (!frame || !user) return;
  frame->removeAllChildren();
  // Other handlers share this map, so only the keys of statues go. Erasing returns the next valid
  // iterator, which keeps the loop correct while it removes entries.
  for (auto entry = tapHandlers.begin(); entry != tapHandlers.end();) {
    const bool statue = qm_startsWith(kBuildPrefix, entry->first) || qm_startsWith(kPlacePrefix, entry->first);
    entry = statue ? tapHandlers.erase(entry) : std::next(entry);
  }
  const std::unordered_map<std::string, std::string> built = user->getSymbolData();
  const std::set<std::string> constructible = zddh_getSymbolIdSets(mstBlock.get());
  const IQMUserData::StringMap items = user->getPlayerItemSets();
  const std::vector<std::string> minerals = ZDSymbolRules::gridMinerals(mstBlock.get());
  for (size_t i = 0; i < minerals.size(); ++i) {
    const std::string& mineralId = minerals[i];
    // The place follows from the mineral's index, so a mineral skipped below leaves a gap and the
    // others keep their places.
    const kit::Vec2 place = ZDSymbolRules::gridPlace(i);
    const auto [highestId, level] = zddh_getMaxLvOfUserSymbol(built, mineralId);
    const std::string next = ZDSymbolRules::nextSymbolId(mineralId, level, constructible);
    if (next.empty()) {
      bool owned = false;
      // One entry in any of the three qualities is enough. The test looks for the key, not for the
      // amount stored under it.
      for (int quality = 0; quality <= 2; ++quality)
        owned = owned || items.count(zddh_makePlayerItemIdFromMineralId(mineralId, quality)) > 0;
      if (!owned) continue;
      kit::ui::ImageView* image = statueImage(highestId, place);
      frame->addChild(image);
      tapHandlers[kPlacePrefix + mineralId] = {image, openDetail(this, highestId, false)};
      continue;
    }
    kit::ui::ImageView* image = statueImage(next, place);
    frame->addChild(image);
    kit::armature::Armature* wrapping = kit::armature::Armature::create("Effect_Symbol");
    if (wrapping) {
      wrapping->setPosition(place);
      wrapping->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
      qm_armSafePlay(wrapping, "ラッピング_アイドリング", nullptr);
      frame->addChild(wrapping);
    }
    // Image and wrapping are captured as plain pointers; this holds because a redraw drops this
    // handler along with both nodes.
    tapHandlers[kBuildPrefix + next] = {image, [this, image, wrapping, next] { constructSymbol(this, image, wrapping, next); }};
  }
}

void ZDSceneHome::drawSymbolDetail(const std::string& symbolId) {
  // Set before the checks below, since openDetail shows the window even when this method returns
  // early, and it must still close.
  qm_setTapCallback(zdsh_widget(widgetNameMap, "g_stso_symboldetail_btn_close"), [this] {
    sendEvent("GAME_EVENT_BTN_CANCEL");
    hideWidget(homePage(this, "銅像詳細"), "銅像詳細消える");
  });
  kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_symboldetail_frame");
  const auto [mineralId, level] = zddh_getKousekiIdAndLvFromSymbolId(symbolId);
  // The row points into mstSymbol and is not a copy, so it and the score lambda are valid only
  // while that table lives.
  const QMCSVData::Row* row = mstSymbol ? &mstSymbol->getDataById(mineralId) : nullptr;
  ZDUserData* user = ZDUserData::getInstance();
  if (!frame || !row || row->empty() || !user) return;
  const bool isMax = level == 3;
  const std::string name = qm_mvss(*row, "名前", "");
  auto score = [row](int at) { return qm_mvss(*row, "Score_Lv" + qm_itos(at), "0"); };
  zdsh_setImage(frame->getChildByName("img"), zddh_getSymbolImageName(symbolId),
                kit::ui::ImageView::TextureResType::LOCAL, false);
  // Level 0 stands for a mineral with no statue built yet and has its own text in place of a level
  // prefix.
  zdsh_setNodeText(frame->getChildByName("stso_name"), level == 0
                                                           ? QMStrings::getString("s233", {"__name__", name})
                                                           : zddh_getSymbolNamePrefixByLevel(level) + name);
  zdsh_setNodeText(frame->getChildByName("score"), score(level));
  // The dash stays when this level has no entry in the user data, as for level 0.
  std::string date = "-";
  const std::unordered_map<std::string, std::string> built = user->getSymbolData();
  auto builtAt = built.find(symbolId);
  if (builtAt != built.end()) {
    // The stored value is a time in seconds, shown as a date in the device's time zone.
    const std::time_t at = static_cast<std::time_t>(qm_stoi64r(builtAt->second, 0));
    std::tm local{};
    localtime_r(&at, &local);
    // The date takes ten characters and the closing zero, so 16 bytes are enough for a four-digit
    // year.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    date = text;
  }
  zdsh_setNodeText(frame->getChildByName("date"), date);
  const int required = ZDSymbolRules::requiredForNextLevel(level);
  zdsh_setNodeText(frame->getChildByName("next"), required == 0 ? "-" : "x" + qm_itos(required));
  const std::string icon = zdsh_getImgNameFieldObject(mineralId, "");
  if (!zdsh_setImage(frame->getChildByName("icon"), icon, kit::ui::ImageView::TextureResType::PLIST, false))
    qm_safeSetVisible(frame->getChildByName("icon"), false);
  kit::Node* left = frame->getChildByName("required");
  // Shows what is still to be collected: with 100 required and a total of 40 the text ends in
  // "x60".
  zdsh_setNodeText(left, QMStrings::getString("s067") + " x" + qm_itos(required - zddh_getTotalNum(mineralId)));
  qm_safeSetVisible(left, !isMax);
  drawBonusRows(this, frame, "c_", mineralId, level);
  if (kit::Node* max = frame->getChildByName("frame_max")) {
    max->setOpacity(255);
    max->setVisible(isMax);
  }
  // Level 3 has no next level; without this return the lines below would ask for "Score_Lv4" and
  // the bonuses of level 4.
  if (isMax) return;
  zdsh_setNodeText(frame->getChildByName("score_gained"), score(level + 1) + QMStrings::getString("s066"));
  drawBonusRows(this, frame, "next_", mineralId, level + 1);
}

void ZDSceneHome::doSymbolConstruction() {}
