// The headless player's statue errand: on the home page it builds the
// wrapped statue its minerals allow, follows the title rank-up into the
// title list and closes it, and prints the score, titles and statues.
#include <algorithm>
#include <string>
#include <vector>

#include "app/HeadlessErrand.h"
#include "data/ZDUserData.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ListView.h"

namespace qmapp {
namespace {

// Goes from the build tap through the rank-up window and the title list to the closed list, one
// step per look(), and returns true when the errand is over. The record is printed before the
// build and again at the end, so the two lines show what the statue changed. A build need not
// raise the title, so RANK_UP gives up waiting after a while and ends the errand as a normal
// result. since_ is set once, at the build tap, and both time limits count from there.
class HeadlessSymbolErrand : public HeadlessErrand {
 public:
  bool look(ZDSceneHome* home, HeadlessTurn& turn) override {
    switch (step_) {
      case Step::BUILD: {
        if (!shown(homePage(home, "ホーム"))) return false;
        printRecord(turn);
        const std::string statue = wrappedStatue(home);
        if (statue.empty()) {
          turn.out << "statues: nothing to build\n";
          return true;
        }
        // The handler's name without its prefix is the statue's id: "constSymbol12" gives "12".
        turn.out << "tap: build statue " << statueName(statue.substr(std::string("constSymbol").size())) << "\n";
        since_ = turn.time;
        step_ = Step::RANK_UP;
        // The key was read from this same map in this look, so the [] finds an entry and does not
        // add an empty one.
        tap(home->tapHandlers[statue].first);
        return false;
      }
      case Step::RANK_UP:
        if (shown(homePage(home, "称号ランクアップ"))) {
          turn.out << "title rank-up: " << textOf(homeWidget(home, "g_stso_titlerankup_label")) << "\n";
          step_ = Step::LIST;
        } else if (shown(homePage(home, "称号リスト"))) {
          step_ = Step::LIST;
        } else if (turn.time - since_ > 5.0f) {
          // The statue kept the title of honour.
          printRecord(turn);
          return true;
        }
        return false;
      case Step::LIST: {
        // since_ still dates from the build tap: a rank-up window seen 4 after it leaves 11 for
        // the list to open. Past the limit, finish() prints the record and ends the errand without
        // the list.
        if (!shown(homePage(home, "称号リスト"))) return turn.time - since_ > 15.0f && finish(turn);
        turn.out << "title list:";
        if (auto* list = dynamic_cast<kit::ui::ListView*>(homeWidget(home, "g_titlelist_list"))) {
          for (kit::ui::Widget* row : list->getItems()) {
            kit::Node* days = findByName(row, "days");
            turn.out << " [" << textOf(findByName(row, "title")) << (shown(days) ? " " + textOf(days) : "") << "]";
          }
        }
        turn.out << "\n";
        turn.out << "title of honour: " << textOf(homeWidget(home, "g_home_title_of_honor")) << "\n";
        tap(homeWidget(home, "g_stso_titlelist_btn_close"));
        step_ = Step::CLOSED;
        return false;
      }
      case Step::CLOSED:
        // The closing record waits until the list has really gone from the screen.
        if (shown(homePage(home, "称号リスト"))) return false;
        return finish(turn);
    }
    return true;
  }

 private:
  enum class Step { BUILD, RANK_UP, LIST, CLOSED };

  // The first statue waiting wrapped on the home page, by handler name.
  static std::string wrappedStatue(ZDSceneHome* home) {
    std::vector<std::string> names;
    for (const auto& entry : home->tapHandlers)
      if (entry.first.rfind("constSymbol", 0) == 0) names.push_back(entry.first);
    // Text order, which makes the choice repeatable but is not by number: "constSymbol10" comes
    // before "constSymbol2".
    std::sort(names.begin(), names.end());
    return names.empty() ? "" : names.front();
  }

  static void printRecord(HeadlessTurn& turn) {
    ZDUserData* user = ZDUserData::getInstance();
    if (!user) return;
    std::vector<std::string> titleIds, statueIds;
    for (const auto& entry : user->getData()->getDictionary("titles")) titleIds.push_back(entry.first);
    for (const auto& entry : user->getSymbolData()) statueIds.push_back(entry.first);
    // By number, as the ids are numbers.
    auto byNumber = [](const std::string& a, const std::string& b) {
      // The shorter id is the smaller number, and equal lengths compare as text: "9" comes before
      // "10", which plain text order would reverse. This relies on ids without leading zeros.
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    };
    std::sort(titleIds.begin(), titleIds.end(), byNumber);
    std::sort(statueIds.begin(), statueIds.end(), byNumber);
    std::vector<std::string> titles, statues;
    for (const std::string& id : titleIds) titles.push_back(titleName(id));
    for (const std::string& id : statueIds) statues.push_back(statueName(id));
    turn.out << "score: " << user->getScore() << ", titles: " << joinedNames(titles)
             << ", statues: " << joinedNames(statues) << "\n";
  }

  // Returns true so that look() can end with it directly or behind a condition.
  static bool finish(HeadlessTurn& turn) {
    printRecord(turn);
    return true;
  }

  Step step_ = Step::BUILD;
  float since_ = 0;
};

}  // namespace

std::unique_ptr<HeadlessErrand> makeSymbolErrand() { return std::make_unique<HeadlessSymbolErrand>(); }

}  // namespace qmapp
