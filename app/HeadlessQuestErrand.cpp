// The quest errand: on the quest page the delivery prompt after the dig
// opened (or, without it, from the global menu), the player
// delivers the first normal quest marked deliverable (taking its reward
// windows and the new-quests panel away), then on the daily tab claims a
// finished daily quest and buys the first locked daily slot with crystals
// from the server. It prints the quest level, the listed quests, the
// rewards and the crystals before and after.
#include <memory>
#include <string>

#include "app/HeadlessErrand.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMValueNode.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/Button.h"
#include "kit/ui/ListView.h"

namespace qmapp {
namespace {

// Works as a state machine: each look() handles the current step and returns true once the errand
// is over, whether it succeeded or failed. A step usually taps something and moves on with go(),
// and the step after it waits until the page, window or event it needs is there. Events arrive
// through last_, which the listeners fill and which is emptied just before a tap whose event a
// later step waits for. Delivery and claim share takeWindows(), delivery and slot purchase share
// confirm(). With nothing to deliver or claim, the errand skips ahead to the daily tab or to the
// purchase.
const char* const kTag = "HeadlessQuestErrand";
// Counted in turn.time from the last go(), so it limits one step and not the whole errand. Windows
// tapped away in takeWindows() do not restart it.
constexpr float kPatience = 30.0f;

class QuestErrand : public HeadlessErrand {
 public:
  ~QuestErrand() override {
    // The listeners capture this, so they have to go before the errand does: a later event would
    // write to a destroyed last_.
    if (listening_ && QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->removeListenerByTag(kTag);
  }

  // The delivery prompt after a dig opens the quest page for it.
  bool startsOn(const std::string& menu) const override { return menu == "クエスト"; }

  bool look(ZDSceneHome* home, HeadlessTurn& turn) override {
    // The event service may not exist at the first look, so this is tried again until it does.
    // listening_ then keeps it to one registration, as otherwise each look would add three more
    // listeners.
    if (!listening_ && QMGameEvent::isInstanceCreated()) {
      listening_ = true;
      for (const char* name :
           {"GAME_EVENT_DELIVERY_FINISHED", "GAME_EVENT_DAILY_GET_REWARD_FINISHED", "GAME_EVENT_EXTEND_DAILY_QUEST"}) {
        const std::string event = name;
        QMGameEvent::getInstance()->addListener(name, kTag, [this, event](void*) { last_ = event; });
      }
    }
    // OPEN is left out because since_ is still 0 there: an errand starting at time 45 would be 45
    // past it, over the limit of 30, and fail before its first tap.
    if (step_ != Step::OPEN && turn.time - since_ > kPatience) {
      turn.out << "failed: the quest errand waited too long\n";
      return true;
    }
    switch (step_) {
      case Step::OPEN: return open(home, turn);
      case Step::LIST: return chooseQuest(home, turn);
      case Step::CONFIRM: return confirm(home, turn, "delivery", Step::DELIVERING);
      case Step::DELIVERING: return takeWindows(home, turn, "GAME_EVENT_DELIVERY_FINISHED", "quest reward");
      case Step::DAILY: return daily(home, turn);
      case Step::CLAIMING: return takeWindows(home, turn, "GAME_EVENT_DAILY_GET_REWARD_FINISHED", "daily reward");
      case Step::BUY: return buy(home, turn);
      case Step::BUY_CONFIRM: return confirm(home, turn, "daily slot", Step::BUYING);
      case Step::BUYING: return bought(home, turn);
    }
    return true;
  }

 private:
  enum class Step { OPEN, LIST, CONFIRM, DELIVERING, DAILY, CLAIMING, BUY, BUY_CONFIRM, BUYING };

  // Steps change only through here, so that each one starts with its full patience.
  void go(Step next, HeadlessTurn& turn) {
    step_ = next;
    since_ = turn.time;
  }
  // Null both when the widget is missing and when it is not a list, so callers check the result
  // before reading rows.
  static kit::ui::ListView* listOf(ZDSceneHome* home, const char* name) {
    return dynamic_cast<kit::ui::ListView*>(homeWidget(home, name));
  }
  static std::string idOf(kit::Node* row) { return QMValueNode::getStringFromNode(row, "quest_id"); }
  // A tap on a node inside a scrolled list reaches the list's director.
  static void tapInList(kit::ui::ListView* list, kit::Node* node) {
    auto* director = list ? list->getChildByName<QMScrollMotionDirector>("smd") : nullptr;
    // Hands the director the node's centre in world coordinates: for a node 200 wide and 80 high,
    // the point (100, 40) of its own space. If the list, director, handler or node is missing
    // nothing is tapped, and the step that follows waits in vain until its patience ends.
    if (director && director->onTap && node)
      director->onTap(node->convertToWorldSpace(kit::Vec2(node->getContentSize().width / 2,
                                                          node->getContentSize().height / 2)));
  }

  bool open(ZDSceneHome* home, HeadlessTurn& turn) {
    // Both branches go on to LIST, which waits for the page, so the menu button is tapped once
    // even if the page takes several looks to open.
    if (home->currentMenuName != "クエスト") {
      turn.out << "tap: quests\n";
      tap(homeWidget(home, "g_home_globalmenu_btn_5"));
      go(Step::LIST, turn);
      return false;
    }
    turn.out << "quests: the quest page is open\n";
    go(Step::LIST, turn);
    return false;
  }

  bool chooseQuest(ZDSceneHome* home, HeadlessTurn& turn) {
    kit::ui::ListView* list = listOf(home, "g_home_questlist_list");
    // A list without rows counts as not filled yet, so it is waited for and not reported as having
    // nothing to deliver.
    if (home->currentMenuName != "クエスト" || !list || list->getItems().empty()) return false;
    ZDUserData* user = ZDUserData::getInstance();
    std::vector<std::string> listed;
    kit::Node* chosen = nullptr;
    for (kit::ui::Widget* row : list->getItems()) {
      if (!shown(row)) continue;
      // A row without an icon frame or mark is simply not deliverable: findByName() passes null
      // through and shown() is false for it.
      const bool deliverable = shown(findByName(findByName(row, "iconframe"), "deliverable"));
      listed.push_back(textOf(findByName(row, "title")) + " (" + idOf(row) + (deliverable ? ", deliverable)" : ")"));
      // The first match in list order is kept, but the loop runs on so that the printed line names
      // the other visible quests too.
      if (deliverable && !chosen) chosen = row;
    }
    turn.out << "quests: quest level " << user->getUserQuestLevel() << ", listed " << joinedNames(listed) << "\n";
    if (!chosen) {
      turn.out << "quests: nothing to deliver\n";
      openDaily(home, turn);
      return false;
    }
    // Coins and title are noted before the tap, as takeWindows() reports them after the delivery,
    // when the balance has changed and the row may be gone.
    coinsBefore_ = user->getCoin();
    questTitle_ = textOf(findByName(chosen, "title"));
    turn.out << "tap: quest " << questTitle_ << "\n";
    tapInList(list, chosen);
    go(Step::CONFIRM, turn);
    return false;
  }

  bool confirm(ZDSceneHome* home, HeadlessTurn& turn, const char* what, Step next) {
    if (!shown(homePage(home, "アイテム使用確認"))) return false;
    auto* ok = dynamic_cast<kit::ui::Button*>(homeWidget(home, "g_stso_home_useitem_btn_ok"));
    const std::string question = textOf(homeWidget(home, "g_home_useitem_message"));
    // A missing OK button is treated like a dark one: the errand ends here, since waiting would
    // not light it.
    if (!ok || !ok->isBright()) {
      turn.out << "failed: the " << what << " confirmation's OK is dark (\"" << oneLine(question) << "\")\n";
      return true;
    }
    turn.out << confirmLine(question, ok) << "\n";
    // Emptied before the tap and not after it, because the event could fire during the tap itself;
    // clearing it later would lose it and leave the next step waiting.
    last_.clear();
    tap(ok);
    go(next, turn);
    return false;
  }

  // The reward windows and the new-quests panel as they come, until the event.
  bool takeWindows(ZDSceneHome* home, HeadlessTurn& turn, const std::string& finished, const char* label) {
    // One look deals with one thing, windows before the event. If the event comes while a reward
    // window is still up, last_ keeps it until a look finds neither window nor panel.
    kit::Node* unlocked = homeWidget(home, "g_home_quest_unlocked_panel");
    if (shown(homeWidget(home, "g_reward_window"))) {
      // While the window is still appearing or closing it is left alone; otherwise the same reward
      // could be printed and tapped again on the next look.
      if (!rewardWindowAtRest()) return false;
      kit::Node* panel = homeWidget(home, "g_reward_window_panel");
      turn.out << label << ": " << rewardText(panel) << "\n";
      tap(homeWidget(home, "g_reward_window_bg"));
    } else if (shown(unlocked)) {
      turn.out << "new quests: " << oneLine(textOf(homeWidget(home, "g_home_unlocked_quest_qname"))) << "\n";
      tap(unlocked);
    } else if (last_ == finished) {
      ZDUserData* user = ZDUserData::getInstance();
      // The step tells the two uses apart: a delivery goes on to the daily tab, a claim straight
      // to buying, as the daily list is already open.
      if (step_ == Step::DELIVERING) {
        turn.out << "quests: delivered " << questTitle_ << ", coins " << coinsBefore_ << " -> " << user->getCoin()
                 << ", quest level " << user->getUserQuestLevel() << "\n";
        openDaily(home, turn);
      } else {
        go(Step::BUY, turn);
      }
    }
    return false;
  }

  void openDaily(ZDSceneHome* home, HeadlessTurn& turn) {
    turn.out << "tap: daily quests\n";
    tap(homeWidget(home, "g_stso_home_btn_quest_daily_3"));
    go(Step::DAILY, turn);
  }

  bool daily(ZDSceneHome* home, HeadlessTurn& turn) {
    kit::ui::ListView* list = listOf(home, "g_home_dailylist_list");
    // Nothing is printed until the tab, the rows and the frame are all there in the same look, so
    // the list of daily quests comes out once.
    if (home->currentQuestTab != "daily" || !list || list->getItems().empty() ||
        !shown(homeWidget(home, "g_dailylist_frame")))
      return false;
    std::string line = "daily quests:";
    kit::Node* finished = nullptr;
    for (kit::ui::Widget* row : list->getItems()) {
      const bool locked = shown(findByName(row, "unlock"));
      const bool waiting = shown(findByName(row, "complete"));
      line += " [" + textOf(findByName(row, "title")) + " " + textOf(findByName(row, "progress")) +
              (locked          ? ", locked"
               : waiting       ? ", finished"
               : shown(findByName(row, "done")) ? ", reward taken"
                                                : "") +
              "]";
      // Locked wins over finished, as in the printed line: a row showing both marks is listed as
      // locked and is not claimed.
      if (waiting && !locked && !finished) finished = row;
    }
    turn.out << line << "\n";
    if (!finished) {
      turn.out << "daily quests: none to claim\n";
      go(Step::BUY, turn);
      return false;
    }
    turn.out << "tap: claim " << textOf(findByName(finished, "title")) << "\n";
    last_.clear();
    tapInList(list, finished);
    go(Step::CLAIMING, turn);
    return false;
  }

  bool buy(ZDSceneHome* home, HeadlessTurn& turn) {
    kit::ui::ListView* list = listOf(home, "g_home_dailylist_list");
    if (!list) return true;
    ZDUserData* user = ZDUserData::getInstance();
    // Goes by index because bought() has to find the same slot again through slot_.
    for (size_t i = 0; i < list->getItems().size(); ++i) {
      kit::ui::Widget* row = list->getItem(i);
      kit::Node* unlock = findByName(row, "unlock");
      if (!shown(unlock)) continue;
      const int price = qm_stoir(textOf(findByName(row, "numdia")), 0);
      diaBefore_ = user->getDia();
      slot_ = i;
      turn.out << "daily slot " << i + 1 << ": " << price << " crystals, " << diaBefore_ << " held\n";
      // Holding exactly the price is enough: 50 crystals buy a slot of 50, while 49 end the
      // errand.
      if (diaBefore_ < price) {
        turn.out << "daily quests: too few crystals for a slot\n";
        return true;
      }
      turn.out << "tap: unlock daily slot " << i + 1 << "\n";
      // Aims at the unlock mark inside the row, where quests and claims are tapped at the centre
      // of the row.
      tapInList(list, unlock);
      go(Step::BUY_CONFIRM, turn);
      return false;
    }
    turn.out << "daily quests: every slot is open\n";
    return true;
  }

  bool bought(ZDSceneHome* home, HeadlessTurn& turn) {
    if (last_ != "GAME_EVENT_EXTEND_DAILY_QUEST") return false;
    kit::ui::ListView* list = listOf(home, "g_home_dailylist_list");
    // Looked up afresh, since a redraw may have replaced the rows. If the list is gone or now
    // shorter than slot_, there is no row to wait for and the event alone counts as the purchase.
    kit::Node* row = list && slot_ < list->getItems().size() ? list->getItem(slot_) : nullptr;
    if (row && shown(findByName(row, "unlock"))) return false;  // until the redraw
    turn.out << "daily slot " << slot_ + 1 << ": bought, crystals " << diaBefore_ << " -> "
             << ZDUserData::getInstance()->getDia() << "\n";
    return true;
  }

  Step step_ = Step::OPEN;
  bool listening_ = false;
  float since_ = 0;
  // Name of the latest event heard; a newer one overwrites it, so steps compare it with the one
  // they expect.
  std::string last_;
  std::string questTitle_;
  int coinsBefore_ = 0;
  int diaBefore_ = 0;
  // Counted from 0, printed from 1: slot_ 2 appears as daily slot 3.
  size_t slot_ = 0;
};

}  // namespace

std::unique_ptr<HeadlessErrand> makeQuestErrand() { return std::make_unique<QuestErrand>(); }

}  // namespace qmapp
