// The headless player's friends errand, on the run that registered the
// player: the friend menu, the waiting friend request accepted, the friend
// list, a sample player looked up by id and sent a request, the lent tool
// changed on the tool list, and on the follow ranking a followed player
// unfollowed on its profile page and followed again by id. Each step waits
// for what the step before brought on screen, at most twenty seconds.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/HeadlessErrand.h"
#include "data/ZDUserData.h"
#include "foundation/ui/QMUIWindow.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ListView.h"
#include "kit/ui/TextField.h"

namespace qmapp {

namespace {

// The sample players the errand meets (sample/server/SamplePlayers.json):
// one it asks for friendship, one it unfollows and follows again.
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

std::string follows() {
  std::string joined;
  for (const std::string& id : ZDUserData::getInstance()->getFollow()) joined += (joined.empty() ? "" : ",") + id;
  return joined;
}

bool following(const std::string& id) {
  const auto list = ZDUserData::getInstance()->getFollow();
  return std::find(list.begin(), list.end(), id) != list.end();
}

class HeadlessFriendsErrand : public HeadlessErrand {
 public:
  HeadlessFriendsErrand() : steps_(makeSteps()) {}

  bool look(ZDSceneHome* home, HeadlessTurn& turn) override {
    if (!turn.newPlayer || index_ >= steps_.size()) return true;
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
  static std::vector<Step> makeSteps() {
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
         [](ZDSceneHome* home, std::ostream& out) {
           out << "requests: " << textOf(homeWidget(home, "g_reqlist_num")) << "\n";
           kit::ui::ListView* list = listUnder(homePage(home, "Ui_FriendRequestList"));
           printRows(list, "request", out);
           if (list && !list->getItems().empty()) {
             out << "accept the first request\n";
             tap(findByName(list->getItems().front(), "btn_accept"));
           }
         }},
        {[](ZDSceneHome* home) {
           return onMenu(home, "Ui_FriendRequestList") && ZDSceneHome::friendRequestData.empty() &&
                  !ZDSceneHome::friendData.empty() && textOf(homeWidget(home, "g_reqlist_num")) == "0/20";
         },
         [](ZDSceneHome* home, std::ostream& out) {
           out << "requests: " << textOf(homeWidget(home, "g_reqlist_num")) << "\n";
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
        {popupShown,
         [](ZDSceneHome* home, std::ostream& out) {
           out << "profile: " << textOf(homeWidget(home, "g_usersimpledetail_id")) << " "
               << textOf(homeWidget(home, "g_usersimpledetail_name")) << "\n";
           tap(homeWidget(home, "g_usersimpledetail_btn_do"));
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
             out << "choose the lent tool " << id << "\n";
             tap(row);
             return;
           }
         }},
        {menu("Ui_FriendPetTool"),
         [](ZDSceneHome* home, std::ostream& out) {
           out << "lent tool: " << textOf(findByName(homeWidget(home, "g_friendPetTool_toolframe"), "tool_name"))
               << "\n";
           std::string history;
           for (const std::string& name : home->menuHistory) history += (history.empty() ? "" : " > ") + name;
           out << "menu history: " << history << "\n";
           tap(homeWidget(home, "g_friendPetTool_btn_back"));
         }},
        {menu("Ui_FriendMenu"), tapWidget("g_friendmenu_btn_back")},
        {menu("ホーム"), tapOn("g_home_btn_menu", "tap: other menu")},
        {page("その他メニュー"), tapWidget("g_stso_other_btn_followrank")},
        {page("名声ランキング"),
         [](ZDSceneHome* home, std::ostream& out) {
           out << "follows: " << follows() << "\n";
           auto* list = dynamic_cast<kit::ui::ListView*>(homeWidget(home, "g_ranking_list"));
           auto followed = ZDSceneHome::followData.find(kFollowed);
           const std::string name = followed == ZDSceneHome::followData.end() ? "" : followed->second["n"];
           for (kit::ui::Widget* row : list ? list->getItems() : std::vector<kit::ui::Widget*>())
             if (textOf(findByName(row, "name")) == name) {
               out << "open the followed " << name << "\n";
               tap(row);
               return;
             }
         }},
        {page("ユーザ詳細"),
         [](ZDSceneHome* home, std::ostream& out) {
           out << "followed profile: " << textOf(homeWidget(home, "g_userdetail_id")) << " "
               << textOf(homeWidget(home, "g_userdetail_name")) << "\n";
           tap(homeWidget(home, "g_stso_userdetail_btn_remove"));
         }},
        {[](ZDSceneHome* home) { return !shown(homePage(home, "ユーザ詳細")) && !following(kFollowed); },
         [](ZDSceneHome* home, std::ostream& out) {
           out << "follows: " << follows() << "\n";
           tap(homeWidget(home, "g_stso_ranking_btn_add"));
         }},
        {page("追加方法"), tapWidget("g_stso_faddselect_btn_id")},
        {page("UserID入力"),
         [](ZDSceneHome* home, std::ostream& out) {
           type(home, kFollowed, out);
           tap(homeWidget(home, "g_stso_idinput_btn_add"));
         }},
        {[](ZDSceneHome* home) { return !shown(homePage(home, "UserID入力")) && following(kFollowed); },
         [](ZDSceneHome* home, std::ostream& out) {
           out << "follows: " << follows() << "\n";
           tap(homeWidget(home, "g_stso_faddselect_btn_close"));
         }},
        {pageGone("追加方法"), tapWidget("g_stso_ranking_btn_close")},
        {pageGone("名声ランキング"), goHome},
        {menu("ホーム"), [](ZDSceneHome*, std::ostream& out) { out << "friends errand done\n"; }},
    };
  }

  std::vector<Step> steps_;
  size_t index_ = 0;
  int looks_ = 0;
};

}  // namespace

std::unique_ptr<HeadlessErrand> makeFriendsErrand() { return std::make_unique<HeadlessFriendsErrand>(); }

}  // namespace qmapp
