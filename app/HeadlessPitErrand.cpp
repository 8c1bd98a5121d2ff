// The headless player's errand at the pit: it switches the pit's reminder
// on in the settings, digs the pit until at most four digs are left (each
// dig's yield and score printed), reads the reminder the dig left with the
// host's Java side, then opens the target list and raises the target's
// rank with coins when it can, and prints the pit's state.
#include <memory>
#include <string>

#include "app/HeadlessErrand.h"
#include "data/ZDUserData.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/ListView.h"
#include "mines/ZDPitRules.h"
#include "mines/ZDPitScreenState.h"
#include "platform/HostJavaSide.h"

namespace qmapp {
namespace {

// Walks through the steps of an enum, one case a turn. A case returns false until the page it
// needs is up, then acts and names the next step; true is returned when the closing state has been
// printed.
class HeadlessPitErrand : public HeadlessErrand {
 public:
  bool look(ZDSceneHome* home, HeadlessTurn& turn) override {
    ZDUserData* user = ZDUserData::getInstance();
    auto widget = [home](const char* name) { return homeWidget(home, name); };
    auto page = [home](const char* name) { return homePage(home, name); };
    std::ostream& out = turn.out;
    // A tutorial's message is read and tapped away first.
    if (shown(widget("g_msg_frame")) && widget("g_msg_frame")->getOpacity() == 255) {
      // Reached once the message is fully faded in. step_ is left alone, so the errand resumes
      // where the message broke in.
      out << "tutorial: " << oneLine(textOf(findByName(widget("g_msg_frame"), "msg"))) << "\n";
      tap(widget("g_msg_frame_touch"));
      return false;
    }
    switch (step_) {
      case Step::OPEN_MENU:
        // The home page can be shown with the menu over it, so the menu must be absent as well.
        if (!shown(page("ホーム")) || shown(page("その他メニュー"))) return false;
        out << "tap: menu (for the pit's reminder)\n";
        tap(widget("g_home_btn_menu"));
        step_ = Step::OPEN_SETTINGS;
        return false;
      case Step::OPEN_SETTINGS:
        if (!shown(page("その他メニュー"))) return false;
        tap(widget("g_stso_other_btn_setting"));
        step_ = Step::SWITCH_ON;
        return false;
      case Step::SWITCH_ON: {
        if (!shown(widget("g_common_setting"))) return false;
        auto* box = dynamic_cast<kit::ui::CheckBox*>(widget("g_setting_chkbtn_noti_pit"));
        // A tap flips the box, so it is made when the box is off and not otherwise. The state
        // printed below is read again after the tap; a missing box prints as "off".
        if (box && !box->isSelected()) tap(box);
        out << "settings: pit notice " << (box && box->isSelected() ? "on" : "off") << "\n";
        tap(widget("g_stso_setting_sound_ok"));
        step_ = Step::CLOSE_MENU;
        return false;
      }
      case Step::CLOSE_MENU:
        // The menu's close button lies under the settings window, which has to go first.
        if (shown(widget("g_common_setting"))) return false;
        tap(widget("g_stso_other_btn_close"));
        step_ = Step::LOOK;
        return false;
      case Step::LOOK:
        if (!shown(page("ホーム")) || shown(page("その他メニュー"))) return false;
        out << "pit: " << state(user) << "\n";
        step_ = Step::DIG;
        return false;
      case Step::DIG: {
        const int left = user->getNumPitAvailable();
        // One dig is made a turn while more than four are left. If a dig uses up one, a start at 6
        // gives two digs and stops at 4.
        if (left <= 4) {
          // Set here too, so that the wait in the next step has a starting point even when no dig
          // was needed.
          digEndedAt_ = turn.time;
          step_ = Step::REMINDER;
          return false;
        }
        // Target, amount and score are taken before the tap and compared straight after it, in the
        // same turn. An amount that goes from 12 to 15 prints as "+3".
        const std::string target = ZDPitScreenState::selectedPitItemId;
        const int items = user->getNumPlayerItem(target);
        const int64_t score = user->getScore();
        tap(widget("g_home_pit"));
        out << "pit dig: +" << user->getNumPlayerItem(target) - items << " " << itemName(target) << ", score " << score
            << " -> " << user->getScore() << ", " << user->getNumPitAvailable() << " digs left\n";
        digEndedAt_ = turn.time;
        return false;
      }
      case Step::REMINDER: {
        // The step after the last dig comes two seconds after it.
        if (turn.time - digEndedAt_ < 2.5f) return false;
        // The loop does not stop at a match, so the last fitting call decides the line; "none set"
        // remains when no call has four arguments with "30" as the last.
        std::string line = "none set";
        for (const auto& call : qmhost::recordedCalls("QMPlatformUtils", "setNotification"))
          if (call.args.size() == 4 && call.args[3] == "30") line = "at " + call.args[2] + " \"" + call.args[0] + "\"";
        out << "pit reminder: " << line << "\n";
        tap(widget("g_home_pit_select"));
        step_ = Step::OPEN_DETAIL;
        return false;
      }
      case Step::OPEN_DETAIL:
        if (!shown(page("採掘物選択"))) return false;
        out << "pit targets:" << targets(widget("g_kselect_list_v")) << "\n";
        tap(widget("g_stso_kselect_btn_lvup"));
        step_ = Step::RANK_UP;
        return false;
      case Step::RANK_UP: {
        if (!shown(page("採掘物選択詳細"))) return false;
        kit::Node* cost = findByName(widget("g_model_g_ksdetail_required_list"), "stso_num_required");
        out << "pit rank detail: a dig yields " << textOf(widget("g_ksdetail_num_after")) << ", for " << textOf(cost)
            << " coins (" << user->getCoin() << " held)\n";
        // Coins and rank are noted before either button is tapped, so that CLOSE_LIST can print
        // the change.
        coinsBefore_ = user->getCoin();
        rankBefore_ = rank(user);
        auto* button = dynamic_cast<kit::ui::Widget*>(widget("g_stso_ksdetail_btn_lvup"));
        // The button's bright state decides whether the rank can be raised. Either branch is
        // expected to close the detail, which is what CLOSE_LIST waits for.
        if (button && button->isBright()) {
          out << "tap: rank up\n";
          tap(button);
        } else {
          out << "tap: close (too few coins)\n";
          tap(widget("g_stso_ksdetail_btn_close"));
        }
        step_ = Step::CLOSE_LIST;
        return false;
      }
      case Step::CLOSE_LIST:
        if (shown(page("採掘物選択詳細"))) return false;
        // After a plain close the values on both sides of the arrows are the same.
        out << "pit rank: " << rankBefore_ << " -> " << rank(user) << ", coins " << coinsBefore_ << " -> "
            << user->getCoin() << "\n";
        tap(widget("g_stso_kselect_btn_close"));
        step_ = Step::DONE;
        return false;
      case Step::DONE:
        if (shown(page("採掘物選択")) || !shown(page("ホーム"))) return false;
        out << "pit: " << state(user) << "\n";
        return true;
    }
    // Each case returns by itself; this line gives the function a value for the path past the
    // switch.
    return true;
  }

 private:
  // Listed in the order they run. DIG is the one step that repeats itself.
  enum class Step { OPEN_MENU, OPEN_SETTINGS, SWITCH_ON, CLOSE_MENU, LOOK, DIG, REMINDER, OPEN_DETAIL, RANK_UP,
                    CLOSE_LIST, DONE };

  // The rank is read from the player's "pit" data for the selected target at the time of the call,
  // so calls before and after a rank-up can differ.
  static std::string rank(ZDUserData* user) {
    return ZDPitRules::rankLetter(
        ZDPitRules::rankLevel(user->getData()->getDictionary("pit"), ZDPitScreenState::selectedPitItemId));
  }
  static std::string state(ZDUserData* user) {
    const std::string& target = ZDPitScreenState::selectedPitItemId;
    return std::to_string(user->getNumPitAvailable()) + " digs left, target " + itemName(target) + " (" +
           std::to_string(user->getNumPlayerItem(target)) + " owned, rank " + rank(user) + "), score " +
           std::to_string(user->getScore());
  }
  // The names of the target list's items, row by row; an item the
  // player never had shows a lock.
  static std::string targets(kit::Node* node) {
    std::string line;
    auto* rows = dynamic_cast<kit::ui::ListView*>(node);
    // A node that is missing or not a list gives an empty text, and the caller's line then has no
    // targets after its colon.
    if (!rows) return line;
    for (kit::ui::Widget* row : rows->getItems()) {
      line += " [";
      auto* cells = dynamic_cast<kit::ui::ListView*>(row);
      // A row that is not a list itself prints as "[]", since the loop ends at once when cells is
      // null.
      for (size_t i = 0; cells && i < cells->getItems().size(); ++i) {
        kit::Node* name = cells->getItems()[i]->getChildByName("name");
        const bool named = name && name->isVisible();
        // A name may run over several lines and its first line is kept: "Iron\nore" gives "Iron".
        // Without a line break the whole text is used.
        line += (i ? ", " : "") + (named ? textOf(name).substr(0, textOf(name).find('\n')) : "locked");
      }
      line += "]";
    }
    return line;
  }

  Step step_ = Step::OPEN_MENU;
  // Time of the last dig, or of the turn that found no more digs to make; REMINDER counts its wait
  // from it.
  float digEndedAt_ = 0;
  int coinsBefore_ = 0;
  std::string rankBefore_;
};

}  // namespace

// A new errand starts at OPEN_MENU with no memory of an earlier one, and the caller owns it.
std::unique_ptr<HeadlessErrand> makePitErrand() { return std::make_unique<HeadlessPitErrand>(); }

}  // namespace qmapp
