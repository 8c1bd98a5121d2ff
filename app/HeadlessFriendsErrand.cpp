// The headless player's friends errand, played once per player: the friend
// menu, the waiting friend request accepted (when one waits), the friend
// list, a sample player looked up by id and sent a request (unless the
// profile shows a friend already), the lent tool changed on the tool list,
// and on the follow ranking the first followed player the ranking shows
// unfollowed on its profile page and followed again by its id (a player
// who follows nobody follows a sample player by id). Each step waits for
// what the step before brought on screen, at most twenty seconds.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/HeadlessErrand.h"
#include "data/ZDUserData.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUIWindow.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/Button.h"
#include "kit/ui/ListView.h"
#include "kit/ui/TextField.h"

namespace qmapp {

namespace {

// The sample players the errand meets (sample/server/SamplePlayers.json):
// one it asks for friendship, one it follows when it follows nobody.
const char* const kLookedUp = "2";
const char* const kFollowed = "4";
const int kMostLooks = 40;

struct Step {
  // True when the screen is ready for the step's tap.
  std::function<bool(ZDSceneHome*)> ready;
  // Prints what is to be seen and taps; the step is done after it.
  std::function<void(ZDSceneHome*, std::ostream&)> act;
};

// A window of that name shown and at rest, or a page shown.
bool settled(ZDSceneHome* home, const std::string& name) {
  std::shared_ptr<QMUIWindow> window = home->getUi(name);
  if (!window) return shown(homePage(home, name));
  kit::Node* panel = findByName(window->getVirtualRender(), "window");
  return shown(panel) && panel->getNumberOfRunningActions() == 0;
}

bool onMenu(ZDSceneHome* home, const std::string& name) {
  return home->currentMenuName == name && !home->isMenuSwitching && shown(homePage(home, name)) &&
         settled(home, name);
}

bool popupShown(ZDSceneHome* home) {
  std::shared_ptr<QMUIWindow> popup = home->getUi("Ui_UserSimpleDetail");
  return popup && shown(popup->getVirtualRender()) && settled(home, "Ui_UserSimpleDetail");
}

kit::ui::ListView* listUnder(kit::Node* node) { return dynamic_cast<kit::ui::ListView*>(findByName(node, "list")); }

void printRows(kit::ui::ListView* list, const std::string& label, std::ostream& out) {
  if (!list) return;
  for (kit::ui::Widget* row : list->getItems())
    out << label << ": " << textOf(findByName(row, "id")) << " " << textOf(findByName(row, "name")) << "\n";
}

void type(ZDSceneHome* home, const std::string& text, std::ostream& out) {
  if (auto* field = dynamic_cast<kit::ui::TextField*>(homeWidget(home, "g_idinput_text"))) field->setString(text);
  out << "type id: " << text << "\n";
}

bool following(const std::string& id) {
  const auto list = ZDUserData::getInstance()->getFollow();
  return std::find(list.begin(), list.end(), id) != list.end();
}

// The followed players by the names the server gave them.
std::string followedNames() {
  std::vector<std::string> names;
  for (const std::string& id : ZDUserData::getInstance()->getFollow()) {
    auto record = ZDSceneHome::followData.find(id);
    const std::string name = record == ZDSceneHome::followData.end() ? "" : record->second["n"];
    names.push_back("ID:" + id + (name.empty() ? "" : " " + name));
  }
  return joinedNames(names);
}

// The digits of a profile's "ID:<number>".
std::string idOf(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

std::string buttonTitle(kit::Node* node) {
  auto* button = dynamic_cast<kit::ui::Button*>(node);
  return button ? button->getTitleText() : "";
}

class HeadlessFriendsErrand : public HeadlessErrand {
 public:
  HeadlessFriendsErrand() : steps_(makeSteps()) {}

  // The tool lent to friends is stored once the player chose one.
  std::string doneBefore() const override {
    const std::string lent = ZDUserData::getInstance()->getData()->getString("friend_toolId");
    if (lent.empty() || lent == "undefined") return "";
    return "friends: played on an earlier run (the saved player lends its friends a tool), so it is skipped";
  }

  bool look(ZDSceneHome* home, HeadlessTurn& turn) override {
    if (index_ >= steps_.size()) return true;
    if (!steps_[index_].ready(home)) {
      if (++looks_ < kMostLooks) return false;
      turn.out << "friends: nothing came of step " << index_ << " (page " << home->currentMenuName
               << "); the errand ends\n";
      return true;
    }
    steps_[index_].act(home, turn.out);
    ++index_;
    looks_ = 0;
    return index_ >= steps_.size();
  }

 private:
  std::vector<Step> makeSteps() {
    auto tapWidget = [](const char* name) {
      return [name](ZDSceneHome* home, std::ostream&) { tap(homeWidget(home, name)); };
    };
    auto tapOn = [](const char* name, const char* line) {
      return [name, line](ZDSceneHome* home, std::ostream& out) {
        out << line << "\n";
        tap(homeWidget(home, name));
      };
    };
    auto goHome = [](ZDSceneHome* home, std::ostream&) {
      if (home->currentMenuName != "ホーム") tap(homeWidget(home, "g_home_globalmenu_btn_0"));
    };
    auto menu = [](const char* name) { return [name](ZDSceneHome* home) { return onMenu(home, name); }; };
    auto page = [](const char* name) { return [name](ZDSceneHome* home) { return shown(homePage(home, name)); }; };
    auto pageGone = [](const char* name) {
      return [name](ZDSceneHome* home) { return !shown(homePage(home, name)) && !home->isMenuSwitching; };
    };
    return {
        {[](ZDSceneHome* home) { return !home->isMenuSwitching; }, goHome},
        {menu("ホーム"), tapOn("g_home_btn_friends", "tap: friends")},
        {menu("Ui_FriendMenu"), tapOn("g_friendmenu_btn_friendrequests", "friend menu: requests")},
        {menu("Ui_FriendRequestList"),
         [this](ZDSceneHome* home, std::ostream& out) {
           out << "friend requests: " << textOf(homeWidget(home, "g_reqlist_num")) << "\n";
           kit::ui::ListView* list = listUnder(homePage(home, "Ui_FriendRequestList"));
           printRows(list, "friend request", out);
           requestsBefore_ = ZDSceneHome::friendRequestData.size();
           accepting_ = list && !list->getItems().empty();
           if (accepting_) {
             out << "tap: accept the first request\n";
             tap(findByName(list->getItems().front(), "btn_accept"));
           } else {
             out << "friend requests: none waiting\n";
           }
         }},
        // The accepted request leaves the list.
        {[this](ZDSceneHome* home) {
           return onMenu(home, "Ui_FriendRequestList") &&
                  (!accepting_ || ZDSceneHome::friendRequestData.size() < requestsBefore_);
         },
         [this](ZDSceneHome* home, std::ostream& out) {
           if (accepting_) out << "friend requests: " << textOf(homeWidget(home, "g_reqlist_num")) << "\n";
           tap(homeWidget(home, "g_reqlist_btn_back"));
         }},
        {menu("Ui_FriendMenu"), tapOn("g_friendmenu_btn_friendlist", "friend menu: friends")},
        {menu("Ui_FriendList"),
         [](ZDSceneHome* home, std::ostream& out) {
           out << "friends: " << textOf(homeWidget(home, "g_friendlist_num_friends")) << "\n";
           printRows(listUnder(homePage(home, "Ui_FriendList")), "friend", out);
           tap(homeWidget(home, "g_friendlist_btn_back"));
         }},
        {menu("Ui_FriendMenu"), tapOn("g_friendmenu_btn_search", "friend menu: search by id")},
        {page("UserID入力"),
         [](ZDSceneHome* home, std::ostream& out) {
           type(home, kLookedUp, out);
           tap(homeWidget(home, "g_stso_idinput_btn_add"));
         }},
        // The profile's button sends a friend request to a player who is no
        // friend yet; to a friend it would end the friendship, so the
        // profile is closed instead.
        {popupShown,
         [](ZDSceneHome* home, std::ostream& out) {
           out << "profile: " << textOf(homeWidget(home, "g_usersimpledetail_id")) << " "
               << textOf(homeWidget(home, "g_usersimpledetail_name")) << "\n";
           if (buttonTitle(homeWidget(home, "g_usersimpledetail_btn_do")) == QMStrings::getString("s055")) {
             tap(homeWidget(home, "g_usersimpledetail_btn_do"));
           } else {
             out << "profile: a friend already; close\n";
             tap(homeWidget(home, "g_usersimpledetail_btn_close"));
           }
         }},
        {[](ZDSceneHome* home) {
           std::shared_ptr<QMUIWindow> popup = home->getUi("Ui_UserSimpleDetail");
           return popup && !shown(popup->getVirtualRender());
         },
         tapWidget("g_stso_idinput_btn_close")},
        {[](ZDSceneHome* home) { return onMenu(home, "Ui_FriendMenu") && !shown(homePage(home, "UserID入力")); },
         tapOn("g_friendmenu_btn_pettool", "friend menu: lent pet and tool")},
        {menu("Ui_FriendPetTool"),
         [](ZDSceneHome* home, std::ostream& out) {
           out << "lent tool: " << textOf(findByName(homeWidget(home, "g_friendPetTool_toolframe"), "tool_name"))
               << "\n";
           tap(homeWidget(home, "g_friendPetTool_toolframe"));
         }},
        {[](ZDSceneHome* home) { return onMenu(home, "採掘具選択") && !home->toolListCellWidgets.empty(); },
         [](ZDSceneHome* home, std::ostream& out) {
           const std::string lent = ZDUserData::getInstance()->getData()->getString("friend_toolId");
           for (const auto& [id, row] : home->toolListCellWidgets) {
             if (id == lent || (lent == "0" && id == "7010")) continue;
             out << "tap: lend " << toolName(id, 0) << "\n";
             tap(row);
             return;
           }
         }},
        {menu("Ui_FriendPetTool"),
         [](ZDSceneHome* home, std::ostream& out) {
           out << "lent tool: " << textOf(findByName(homeWidget(home, "g_friendPetTool_toolframe"), "tool_name"))
               << "\n";
           tap(homeWidget(home, "g_friendPetTool_btn_back"));
         }},
        {menu("Ui_FriendMenu"), tapWidget("g_friendmenu_btn_back")},
        {menu("ホーム"), tapOn("g_home_btn_menu", "tap: other menu")},
        {page("その他メニュー"), tapWidget("g_stso_other_btn_followrank")},
        // The ranking lists the player and the followed players, the
        // highest score on top: the first followed row is on screen.
        {page("名声ランキング"),
         [this](ZDSceneHome* home, std::ostream& out) {
           out << "follow ranking: " << textOf(homeWidget(home, "g_ranking_num_follow")) << ", following "
               << followedNames() << "\n";
           auto* list = dynamic_cast<kit::ui::ListView*>(homeWidget(home, "g_ranking_list"));
           for (kit::ui::Widget* row : list ? list->getItems() : std::vector<kit::ui::Widget*>()) {
             if (shown(findByName(row, "bg_myself"))) continue;
             out << "tap: the followed " << textOf(findByName(row, "name")) << "\n";
             tap(row);
             unfollowing_ = true;
             return;
           }
           out << "follows: none to open; follow ID:" << kFollowed << " by id\n";
           unfollowing_ = false;
           followed_ = kFollowed;
         }},
        {[this](ZDSceneHome* home) { return !unfollowing_ || shown(homePage(home, "ユーザ詳細")); },
         [this](ZDSceneHome* home, std::ostream& out) {
           if (!unfollowing_) return;
           const std::string id = textOf(homeWidget(home, "g_userdetail_id"));
           out << "followed profile: " << id << " " << textOf(homeWidget(home, "g_userdetail_name")) << "\n";
           followed_ = idOf(id);
           tap(homeWidget(home, "g_stso_userdetail_btn_remove"));
         }},
        {[this](ZDSceneHome* home) {
           return !shown(homePage(home, "ユーザ詳細")) && shown(homePage(home, "名声ランキング")) &&
                  !following(followed_);
         },
         [](ZDSceneHome* home, std::ostream& out) {
           out << "follows: " << followedNames() << "\n";
           tap(homeWidget(home, "g_stso_ranking_btn_add"));
         }},
        {page("追加方法"), tapWidget("g_stso_faddselect_btn_id")},
        {page("UserID入力"),
         [this](ZDSceneHome* home, std::ostream& out) {
           type(home, followed_, out);
           tap(homeWidget(home, "g_stso_idinput_btn_add"));
         }},
        {[this](ZDSceneHome* home) { return !shown(homePage(home, "UserID入力")) && following(followed_); },
         [](ZDSceneHome* home, std::ostream& out) {
           out << "follows: " << followedNames() << "\n";
           tap(homeWidget(home, "g_stso_faddselect_btn_close"));
         }},
        {pageGone("追加方法"), tapWidget("g_stso_ranking_btn_close")},
        {pageGone("名声ランキング"), goHome},
        {menu("ホーム"), [](ZDSceneHome*, std::ostream& out) { out << "friends: errand done\n"; }},
    };
  }

  std::vector<Step> steps_;
  size_t index_ = 0;
  int looks_ = 0;
  size_t requestsBefore_ = 0;  // the requests waiting when the first was accepted
  bool accepting_ = false;     // a request was accepted
  bool unfollowing_ = false;   // a followed player's profile was opened
  std::string followed_;       // the player followed again by id
};

}  // namespace

std::unique_ptr<HeadlessErrand> makeFriendsErrand() { return std::make_unique<HeadlessFriendsErrand>(); }

}  // namespace qmapp
