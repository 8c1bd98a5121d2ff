// The headless player's road to the boss battle and back: the presents left
// in the present list (the pets that fill the party, the minerals and coins
// of the main quests), the main quests delivered at the UFO up to the
// battle's quest level, the mine page's battle tutorial, the battle tab, the
// planet "301" and its field "200000", a helper pet from the visitor tab and
// the departure. The host digs the floors; once the battle runs the player
// traces its routes by touches, each the column with the most attack drops
// (the tutorial's allowed cells while it limits them), until the battle
// ends (should the party fall, it gives up). Back home the player tries the
// capture chance, reads its outcome and takes the field list's windows
// away. The run prints the turns, the
// rank and the capture.
#include <algorithm>
#include <memory>
#include <string>

#include "ZDGameCommon.h"
#include "app/HeadlessErrand.h"
#include "battle/ZDScenePlayBattle.h"
#include "data/ZDPlayData.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/ui/ListView.h"
#include "play/ZDScenePlay.h"

namespace qmapp {

std::unique_ptr<HeadlessErrand> makeUFOErrand();  // app/HeadlessUFOErrand.cpp

namespace {

using Battle = ZDScenePlay::ImplBattle;

const char* const kPlanet = "301";
const char* const kField = "200000";
const int kBattleQuestLevel = 70;

class BattleErrand : public HeadlessErrand {
 public:
  // A boss beaten is counted by its id.
  std::string doneBefore() const override {
    if (ZDUserData::getInstance()->getData()->getDictionary("numClearBossId").empty()) return "";
    return "battle: played on an earlier run (the saved player has beaten a boss), so it is skipped";
  }

  bool look(ZDSceneHome* home, HeadlessTurn& turn) override {
    switch (step_) {
      case Step::PRESENTS:
        return openPresents(home, turn);
      case Step::TAKE:
        return takePresents(home, turn);
      case Step::QUESTS:
        return deliverQuests(home, turn);
      case Step::MINE_BUTTON:
        tap(homeWidget(home, "g_home_globalmenu_btn_4"));
        step_ = Step::TUTORIAL;
        since_ = turn.time;
        return false;
      case Step::TUTORIAL:
        return readTutorial(home, turn);
      case Step::PLANET:
        return choosePlanet(home, turn);
      case Step::FIELD:
        return chooseField(home, turn);
      case Step::HELPER:
        return chooseHelper(home, turn);
      case Step::PARTY:
        return confirmParty(home, turn);
      case Step::DIG:
        return false;
      case Step::BACK:
        return lookBack(home, turn);
      case Step::HOME:
        return home->currentMenuName == "ホーム";
    }
    return true;
  }

  bool lookAtDig(ZDScenePlay* play, HeadlessTurn& turn) override {
    if (step_ != Step::DIG) return false;
    Battle* battle = play->implBattle.get();
    if (play->isFinished) {
      if (battle && !finishPrinted_) {
        finishPrinted_ = true;
        const std::string cleared = ZDUserData::getInstance()->getData()->getString("lastClearedFieldId");
        // The rank of the turns taken: 4 within the field's first limit, 2 within its second.
        const int rank = play->getBossDefeatRank();
        turn.out << "battle: over after " << battle->turnCount << " turns, boss HP " << battle->bossStatus["HP"]
                 << ", ";
        if (cleared.empty()) {
          turn.out << "the field not cleared\n";
        } else {
          turn.out << "field " << fieldName(cleared) << " cleared "
                   << (rank == 4 ? "fast (the best rank)" : rank == 2 ? "in good time" : "slowly") << "\n";
        }
        step_ = Step::BACK;
      }
      return false;  // the host takes the result screen
    }
    if (!battle || !play->isBattleRunning) return false;  // the host digs the floors
    if (!battleSeen_) {
      battleSeen_ = true;
      turn.out << "battle: begins against boss HP " << battle->bossStatus["HP"] << " with " << battle->numPets
               << " pets\n";
    }
    if (tapAwayDigMessage(play, turn.out, messageTapped_)) return true;
    // Should the party fall, the player declines the continue (it keeps its
    // crystals) and the battle is lost.
    if (kit::Node* offer = findByName(play, "g_failrecover_frame"); shown(offer)) {
      if (!gaveUp_) {
        gaveUp_ = true;
        turn.out << "battle: the party fell; give up\n";
        tap(findByName(offer, "g_stso_failed_btn_close"));
      }
      return true;
    }
    if (battle->isRouteEnabled && !battle->isWaitForTutorial && turn.time - lastRoute_ > 0.5f &&
        routes_ < kMaxRoutes) {
      lastRoute_ = turn.time;
      traceRoute(battle, turn);
    }
    return true;
  }

 private:
  enum class Step { PRESENTS, TAKE, QUESTS, MINE_BUTTON, TUTORIAL, PLANET, FIELD, HELPER, PARTY, DIG, BACK, HOME };
  static constexpr int kMaxRoutes = 60;

  // --- the presents -------------------------------------------------------
  bool openPresents(ZDSceneHome* home, HeadlessTurn& turn) {
    if (home->currentMenuName != "ホーム") {
      tap(homeWidget(home, "g_home_globalmenu_btn_0"));
      return false;
    }
    turn.out << "battle: quest level " << ZDUserData::getInstance()->getUserQuestLevel() << ", party "
             << partyLine() << "\n";
    tap(homeWidget(home, "g_home_btn_to_present"));
    step_ = Step::TAKE;
    since_ = turn.time;
    return false;
  }

  // Each present in turn, the list's first, once the take before it has
  // been answered (the list shorter) or a slow answer has been waited for.
  bool takePresents(ZDSceneHome* home, HeadlessTurn& turn) {
    auto* list = dynamic_cast<kit::ui::ListView*>(homeWidget(home, "g_home_news_list"));
    if (!shown(homePage(home, "ニュース")) || !list) {
      if (turn.time - since_ < 10.0f) return false;
      turn.out << "failed: the present list did not open\n";
      return true;
    }
    const size_t rows = list->getItems().size();
    if (rows == presentRows_ && turn.time - since_ < 10.0f) return false;
    if (rows == 0) {
      turn.out << "battle: presents taken, party " << partyLine() << "\n";
      tap(homeWidget(home, "g_stso_home_news_btn_back"));
      step_ = Step::QUESTS;
      return false;
    }
    turn.out << "battle: take the present " << textOf(findByName(list->getItems().front(), "title")) << "\n";
    presentRows_ = rows;
    since_ = turn.time;
    tap(list->getItems().front());
    return false;
  }

  // --- the main quests at the UFO -----------------------------------------
  bool deliverQuests(ZDSceneHome* home, HeadlessTurn& turn) {
    const int level = ZDUserData::getInstance()->getUserQuestLevel();
    if (!ufo_) {
      if (level >= kBattleQuestLevel) {
        turn.out << "battle: quest level " << level << "\n";
        step_ = Step::MINE_BUTTON;
        return false;
      }
      if (level == levelBefore_) {
        turn.out << "failed: the quest level stays at " << level << "\n";
        return true;
      }
      levelBefore_ = level;
      ufo_ = makeUFOErrand();
    }
    if (ufo_->look(home, turn)) ufo_.reset();
    return false;
  }

  // --- the mine page to the departure --------------------------------------
  // The mine page's battle tutorial, then the battle tab.
  bool readTutorial(ZDSceneHome* home, HeadlessTurn& turn) {
    if (!shown(homeWidget(home, "g_planetselect_frame")) || tapAwayHomeTutorial(home, turn, "battle: ")) return false;
    ZDUserData* user = ZDUserData::getInstance();
    if (!user->isFlag("tutorial_home_battle_finished") && turn.time - since_ < 10.0f) return false;
    turn.out << "battle: tutorial " << (user->isFlag("tutorial_home_battle_finished") ? "finished" : "not begun")
             << ", hearts " << user->getNumHeart() << "; tap: battle tab\n";
    tap(homeWidget(home, "g_stso_home_mine_btn_boss"));
    step_ = Step::PLANET;
    return false;
  }

  bool choosePlanet(ZDSceneHome* home, HeadlessTurn& turn) {
    if (!choosePlanetOf(home, kPlanet)) return false;
    turn.out << "battle: planet " << textOf(homeWidget(home, "g_stso_planet_planetname")) << "\n";
    step_ = Step::FIELD;
    return false;
  }

  bool chooseField(ZDSceneHome* home, HeadlessTurn& turn) {
    if (!chooseFieldOf(home, kField)) return false;
    turn.out << "battle: field " << textOf(homeWidget(home, "g_mine_mine_name")) << "\n";
    tap(homeWidget(home, "g_stso_home_btn_go_field"));
    step_ = Step::HELPER;
    return false;
  }

  bool chooseHelper(ZDSceneHome* home, HeadlessTurn& turn) {
    if (!chooseFirstVisitor(home, turn, "battle: ", visitorsEmptySince_)) return false;
    step_ = Step::PARTY;
    return false;
  }

  bool confirmParty(ZDSceneHome* home, HeadlessTurn& turn) {
    if (!confirmPartyAndDepart(home)) return false;
    turn.out << "battle: departing to field " << fieldName(kField) << "\n";
    step_ = Step::DIG;
    return false;
  }

  // --- the battle ----------------------------------------------------------
  // The window point at the centre of the cell (row -1 just under the grid).
  static kit::Vec2 cellPoint(const Battle* battle, int column, int row) {
    const float w = float(ZDGameCommon::FIELD_OBJECT_WIDTH);
    const float h = float(ZDGameCommon::FIELD_OBJECT_HEIGHT);
    return kit::Vec2(battle->fieldOrigin.x + float(column) * w + w / 2,
                     battle->fieldOrigin.y + float(row) * h + (row < 0 ? h - 6 : h / 2));
  }

  // The column the route takes: while the tutorial limits the cells, the
  // column of its top allowed cell; else the one with the most attack drops.
  static int routeColumn(const Battle* battle) {
    if (battle->isDTREnabled) {
      for (const kit::Vec2& cell : battle->dtrCells)
        if (int(cell.y) == Battle::NUM_VISIBLE - 1) return int(cell.x);
    }
    int best = 0;
    int most = -1;
    for (int c = 0; c < Battle::NUM_COLUMNS; ++c) {
      int count = 0;
      for (int r = 0; r < Battle::NUM_VISIBLE; ++r) count += Battle::ATTACK_DROPS.count(battle->field.dropIds[c][r]);
      if (count > most) {
        most = count;
        best = c;
      }
    }
    return best;
  }

  // One route: the column from the top row down and out under the grid.
  void traceRoute(Battle* battle, HeadlessTurn& turn) {
    const int column = routeColumn(battle);
    const bool limited = battle->isDTREnabled;
    const int turnCount = battle->turnCount;
    const ZDPlayData* record = ZDPlayData::getInstance();
    const size_t pet = size_t(std::max(0, battle->petTurnNumber));
    const std::string petName = petSpeciesName(pet < record->petIds.size() ? std::to_string(record->petIds[pet]) : "");
    const int bossHP = qm_stoir(battle->bossStatus["HP"], 0);
    kit::EventDispatcher* touches = kit::Director::getInstance()->getEventDispatcher();
    touches->touchBegan(cellPoint(battle, column, Battle::NUM_VISIBLE - 1), 0);
    for (int row = Battle::NUM_VISIBLE - 2; row >= -1; --row) touches->touchMoved(cellPoint(battle, column, row), 0);
    touches->touchEnded(cellPoint(battle, column, -1), 0);
    ++routes_;
    turn.out << "battle: turn " << turnCount << ", " << petName << " (place " << pet + 1 << ") on turn, route column "
             << column
             << (limited ? " (the tutorial's cells)" : "") << ", boss HP " << bossHP
             << (battle->isRouteEnabled ? ", not confirmed" : "") << "\n";
  }

  // --- back home -------------------------------------------------------------
  // The capture chance tried once its button shows, its outcome read, then
  // the field list's reward windows until none has come for a while.
  bool lookBack(ZDSceneHome* home, HeadlessTurn& turn) {
    if (shown(homePage(home, "ボス捕獲"))) {
      if (!captureTried_ && shown(homeWidget(home, "g_stso_capture_btn_go"))) {
        captureTried_ = true;
        turn.out << "capture: " << oneLine(textOf(homeWidget(home, "g_capture_label_0"))) << "; tap: capture\n";
        tap(homeWidget(home, "g_stso_capture_btn_go"));
      } else if (captureTried_ && !captureRead_ && shown(homeWidget(home, "g_stso_capture_btn_ok"))) {
        captureRead_ = true;
        ZDUserData* user = ZDUserData::getInstance();
        turn.out << "capture: " << oneLine(textOf(homeWidget(home, "g_capture_label_0"))) << ", pets "
                 << user->getUserPetIdsAll().size() << "\n";
        tap(homeWidget(home, "g_stso_capture_btn_ok"));
      }
      quietSince_ = turn.time;
      return false;
    }
    // A dig whose yield made a quest deliverable ends in the delivery
    // prompt, which the player answers yes: the quest page opens (the
    // quests were the errand before), and the player goes home from it.
    if (home->currentMenuName == "クエスト" && !home->isMenuSwitching) {
      if (!captureTried_) turn.out << "capture: not offered\n";
      turn.out << "battle: the delivery prompt opened the quest page; tap: home\n";
      tap(homeWidget(home, "g_home_globalmenu_btn_0"));
      step_ = Step::HOME;
      return false;
    }
    if (!shown(homeWidget(home, "g_mineselect_frame")) || home->getChildByName("field_reward_blocker") ||
        tapAwayHomeTutorial(home, turn, "battle: "))
      return false;
    if (quietSince_ == 0) quietSince_ = turn.time;
    if (tapAwayFieldListWindow(home, turn, "battle: ") != FieldListWindow::NONE) {
      quietSince_ = turn.time;
      return false;
    }
    if (turn.time - quietSince_ < 3) return false;
    if (!captureTried_) turn.out << "capture: not offered\n";
    tap(homeWidget(home, "g_home_globalmenu_btn_0"));
    step_ = Step::HOME;
    return false;
  }

  static std::string partyLine() {
    ZDUserData* user = ZDUserData::getInstance();
    std::string line;
    for (const std::string& id : user->getCurrentPetSetIds())
      line += (line.empty() ? "" : ", ") +
              petSpeciesName(id.empty() || id == "0" ? "" : user->getPetIdFromUserPetId(id));
    return line;
  }

  Step step_ = Step::PRESENTS;
  float since_ = 0;
  size_t presentRows_ = 0;
  std::unique_ptr<HeadlessErrand> ufo_;
  int levelBefore_ = -1;
  bool battleSeen_ = false;
  bool messageTapped_ = false;
  float lastRoute_ = 0;
  int routes_ = 0;
  bool finishPrinted_ = false;
  bool gaveUp_ = false;
  bool captureTried_ = false;
  bool captureRead_ = false;
  float quietSince_ = 0;
  float visitorsEmptySince_ = -1;  // the helper choice's visitor tab, seen empty
};

}  // namespace

std::unique_ptr<HeadlessErrand> makeBattleErrand() { return std::make_unique<BattleErrand>(); }

}  // namespace qmapp
