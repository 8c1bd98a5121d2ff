// The UFO errand: on the home page the player taps the UFO, reads the next
// main quest's deliveries in its detail window and, when the level-up button
// is bright, levels the UFO up with it (the host answers the question about
// closing normal quests), takes the reward windows and the new-quests panel
// away and prints the quest level and the UFO level before and after; a
// tutorial the level-up starts is read through to its end.
#include <memory>
#include <string>

#include "app/HeadlessErrand.h"
#include "data/ZDDataHelperQuest.h"
#include "data/ZDMstQuest.h"
#include "data/ZDUserData.h"
#include "foundation/services/QMGameEvent.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/Button.h"
#include "kit/ui/ListView.h"

namespace qmapp {
namespace {

const char* const kTag = "HeadlessUFOErrand";

class UFOErrand : public HeadlessErrand {
 public:
  ~UFOErrand() override {
    if (listening_ && QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->removeListenerByTag(kTag);
  }

  bool look(ZDSceneHome* home, HeadlessTurn& turn) override {
    switch (step_) {
      case Step::HOME:
        return openDetail(home, turn);
      case Step::DETAIL:
        return detail(home, turn);
      case Step::LEVEL_UP:
        return levelUp(home, turn);
    }
    return true;
  }

 private:
  enum class Step { HOME, DETAIL, LEVEL_UP };

  static std::string levels(ZDSceneHome* home) {
    const int level = ZDUserData::getInstance()->getUserQuestLevel();
    return "quest level " + std::to_string(level) + ", UFO level " +
           std::to_string(zddh_getUFOLevel(home->mstQuest.get(), level));
  }
  static std::string nextQuest(ZDSceneHome* home) {
    ZDUserData* user = ZDUserData::getInstance();
    const std::string id = home->mstQuest->getNextMainQuestId(user->getUserQuestLevel(), user->getClearedQuestIds());
    return id.empty() ? "(none)" : questTitle(id);
  }

  bool openDetail(ZDSceneHome* home, HeadlessTurn& turn) {
    if (home->currentMenuName != "ホーム") {
      turn.out << "tap: home\n";
      tap(homeWidget(home, "g_home_globalmenu_btn_0"));
      return false;
    }
    turn.out << "ufo: " << levels(home) << ", next main quest " << nextQuest(home) << "\n";
    turn.out << "tap: ufo\n";
    kit::Node* frame = homeWidget(home, "g_home_ufo_frame");
    tap(frame ? frame->getChildByName("img") : nullptr);
    step_ = Step::DETAIL;
    since_ = turn.time;
    return false;
  }

  bool detail(ZDSceneHome* home, HeadlessTurn& turn) {
    if (!shown(homePage(home, "UFO詳細"))) {
      if (turn.time - since_ < 5.0f) return false;
      turn.out << "failed: the UFO's detail window did not open\n";
      return true;
    }
    std::string asks;
    if (auto* list = dynamic_cast<kit::ui::ListView*>(homeWidget(home, "g_ufodetail_required_list"))) {
      for (kit::ui::Widget* row : list->getItems())
        asks += " [" + textOf(findByName(row, "stso_name")) + " " + textOf(findByName(row, "stso_num_user")) + "/" +
                textOf(findByName(row, "stso_num_required")) + "]";
    }
    turn.out << "ufo detail: " << textOf(homeWidget(home, "g_stso_ufodetail_ufolv")) << ", "
             << (asks.empty() ? "asks for nothing" : "asks" + asks) << "\n";
    auto* button = dynamic_cast<kit::ui::Button*>(homeWidget(home, "g_stso_ufodetail_btn_lvup"));
    if (!button || !button->isBright() || !shown(button)) {
      turn.out << "ufo: the next main quest cannot be delivered\n";
      tap(homeWidget(home, "g_stso_ufodetail_btn_close"));
      return true;
    }
    QMGameEvent::getInstance()->addListener("GAME_EVENT_UFO_LEVEL_UP_FINISHED", kTag,
                                            [this](void*) { finished_ = true; });
    listening_ = true;
    before_ = levels(home);
    turn.out << "tap: level up\n";
    tap(button);
    step_ = Step::LEVEL_UP;
    since_ = turn.time;
    return false;
  }

  // The reward windows and the new-quests panel as they come, until the
  // level-up has finished.
  bool levelUp(ZDSceneHome* home, HeadlessTurn& turn) {
    if (turn.time - since_ > 60.0f) {
      turn.out << "failed: the UFO's level-up did not finish\n";
      return true;
    }
    kit::Node* unlocked = homeWidget(home, "g_home_quest_unlocked_panel");
    if (shown(homeWidget(home, "g_reward_window"))) {
      if (!rewardWindowAtRest()) return false;
      kit::Node* panel = homeWidget(home, "g_reward_window_panel");
      turn.out << "ufo reward: " << rewardText(panel) << "\n";
      tap(homeWidget(home, "g_reward_window_bg"));
    } else if (shown(unlocked)) {
      turn.out << "ufo new quests: " << oneLine(textOf(homeWidget(home, "g_home_unlocked_quest_qname"))) << "\n";
      tap(unlocked);
    } else if (finished_ && !reported_) {
      reported_ = true;
      turn.out << "ufo: " << before_ << " -> " << levels(home) << "\n";
      QMGameEvent::getInstance()->removeListenerByTag(kTag);
      listening_ = false;
    } else if (finished_ && !home->runningTutorialKeys.empty()) {
      // A tutorial the level-up started (the gacha's, with the medals won):
      // its messages are read and tapped away.
      kit::Node* message = homeWidget(home, "g_msg_frame");
      if (shown(message) && message->getOpacity() == 255) {
        turn.out << "tutorial: " << oneLine(textOf(findByName(message, "msg"))) << "\n";
        tap(homeWidget(home, "g_msg_frame_touch"));
      }
    } else if (finished_) {
      return true;
    }
    return false;
  }

  Step step_ = Step::HOME;
  float since_ = 0;
  bool finished_ = false;
  bool reported_ = false;
  bool listening_ = false;
  std::string before_;
};

}  // namespace

std::unique_ptr<HeadlessErrand> makeUFOErrand() { return std::make_unique<UFOErrand>(); }

}  // namespace qmapp
