// The steps of the road from the mine page to a departure that the errands
// which depart share: the home tutorial's messages, the planet, the field
// and the helper from the visitor tab, and the windows of the field list
// after the dig.
#include "app/HeadlessErrand.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMValueNode.h"
#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "kit/Scheduler.h"
#include "kit/ui/ListView.h"

namespace qmapp {
namespace {

// Game seconds an empty visitor tab is given, with nothing awaited, before
// it is taken for the server's answer.
constexpr float kVisitorWait = 3.0f;

// A tap through the scroll director of frame at the centre of child.
bool tapThroughDirector(kit::Node* frame, kit::Node* child) {
  auto* director = frame ? frame->getChildByName<QMScrollMotionDirector>("smd") : nullptr;
  if (!child || !director || !director->onTap) return false;
  const kit::Size size = child->getContentSize();
  director->onTap(child->convertToWorldSpace(kit::Vec2(size.width / 2, size.height / 2)));
  return true;
}

}  // namespace

bool tapAwayHomeTutorial(ZDSceneHome* home, HeadlessTurn& turn, const std::string& prefix) {
  if (kit::Node* message = homeWidget(home, "g_msg_frame"); shown(message)) {
    turn.out << prefix << "tutorial " << oneLine(textOf(findByName(message, "msg"))) << "\n";
    tap(homeWidget(home, "g_msg_frame_touch"));
    return true;
  }
  return !home->runningTutorialKeys.empty();
}

bool choosePlanetOf(ZDSceneHome* home, const std::string& categoryId) {
  kit::Node* frame = homeWidget(home, "g_mine_planetframe");
  if (!shown(homeWidget(home, "g_planetselect_frame")) || !frame) return false;
  for (kit::Node* planet : frame->getChildren()) {
    if (QMValueNode::getStringFromNode(planet, "categoryId") != categoryId) continue;
    if (!tapThroughDirector(frame, planet)) return false;
    tap(homeWidget(home, "g_stso_mine_btn_ok"));
    return true;
  }
  return false;
}

bool chooseFieldOf(ZDSceneHome* home, const std::string& fieldId) {
  auto* list = dynamic_cast<kit::ui::ListView*>(homeWidget(home, "g_home_list_mine"));
  if (!list || !shown(homeWidget(home, "g_mineselect_frame"))) return false;
  for (kit::ui::Widget* row : list->getItems()) {
    if (QMValueNode::getStringFromNode(row, "fieldId") != fieldId) continue;
    tap(row);
    return true;
  }
  return false;
}

bool chooseFirstVisitor(ZDSceneHome* home, HeadlessTurn& turn, const std::string& prefix, float& emptySince) {
  if (!shown(homePage(home, "助っ人選択")) || tapAwayHomeTutorial(home, turn, prefix)) return false;
  if (home->helperTab != "visitor") {
    tap(homeWidget(home, "g_stso_helper_general"));
    return false;
  }
  auto* list = dynamic_cast<kit::ui::ListView*>(homeWidget(home, "g_helper_list"));
  if (!list) return false;
  if (list->getItems().empty()) {
    // The tab is drawn empty before its list is asked for, and again when
    // the answer holds nobody: empty a while with nothing awaited, it is
    // the answer.
    if (kit::Director::getInstance()->getScheduler()->awaitedWorkCount() > 0 || emptySince < 0) {
      emptySince = turn.time;
      return false;
    }
    if (turn.time - emptySince < kVisitorWait) return false;
    const std::string shows = textOf(homeWidget(home, "g_stso_helper_message"));
    turn.out << "failed: the helper choice's visitor list is empty" << (shows.empty() ? "" : " (\"" + shows + "\")")
             << ": the server has no other players to offer, and this player takes its helper from that list: "
             << (turn.hints == HeadlessHints::RUN_COMMAND
                     ? "scripts/run starts the server with its sample players, but they fill only a database "
                       "without players, and RUN_FOLDER's was made without them: delete RUN_FOLDER to start over"
                     : "start qm_server with --players FILE on a new database (the sample players: "
                       "sample/server/SamplePlayers.json; a database that holds players already takes none)")
             << "\n";
    turn.failed = true;
    return false;
  }
  emptySince = -1;
  kit::ui::Widget* row = list->getItems().front();
  if (!tapThroughDirector(list, row)) return false;
  turn.out << prefix << "helper " << textOf(findByName(row, "stso_user_name")) << " with "
           << textOf(findByName(row, "pet_name")) << " from the visitor tab\n";
  return true;
}

bool confirmPartyAndDepart(ZDSceneHome* home) {
  if (!shown(homePage(home, "パーティ装備確認"))) return false;
  tap(homeWidget(home, "g_stso_partyconf_btn_confirm"));
  return true;
}

FieldListWindow tapAwayFieldListWindow(ZDSceneHome* home, HeadlessTurn& turn, const std::string& prefix) {
  kit::Node* profileClose = homeWidget(home, "g_usersimpledetail_btn_close");
  if (shown(profileClose)) {
    turn.out << prefix << "helper's profile " << textOf(homeWidget(home, "g_usersimpledetail_id")) << " "
             << textOf(homeWidget(home, "g_usersimpledetail_name")) << "\n";
    tap(profileClose);
    return FieldListWindow::PROFILE;
  }
  kit::Node* window = homeWidget(home, "g_reward_window");
  if (shown(window)) {
    if (!rewardWindowAtRest()) return FieldListWindow::WAITING;
    turn.out << prefix << "reward " << rewardText(window) << "\n";
    tap(homeWidget(home, "g_reward_window_bg"));
    return FieldListWindow::REWARD;
  }
  return FieldListWindow::NONE;
}

}  // namespace qmapp
