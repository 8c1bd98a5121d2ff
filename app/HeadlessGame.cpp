#include "app/HeadlessGame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "app/AppInitEntry.h"
#include "app/HeadlessErrand.h"
#include "ZDGameCommon.h"
#include "data/ZDPlayData.h"
#include "data/ZDUserData.h"
#include "foundation/bridges/QMAppConfig.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserDataLocal.h"
#include "foundation/utils/QMUtilsTime.h"
#include "home/ZDSceneHome.h"
#include "kit/Clock.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/FileUtils.h"
#include "kit/Scene.h"
#include "kit/Scheduler.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/EditBox.h"
#include "kit/ui/ListView.h"
#include "platform/HostAnalytics.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDAppDelegate.h"
#include "shell/ZDSceneBridge.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneSplashScreen.h"
#include "shell/ZDSceneTitle.h"
#include "shell/ZDServerRequest.h"
#include "shell/ZDServerSync.h"

namespace qmapp {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60;
// Game time without a line while nothing is awaited, after which the run
// is taken for stalled: every step of the road prints a line, and the
// longest quiet stretch of a whole run is a few seconds of game time.
constexpr float kStallSeconds = 600;
// Real time a request or a download may take before a run out of time is
// said to have waited on it rather than played: the loopback server
// answers within a fraction of a second.
constexpr double kWaitingSeconds = 3;

// Passes the run's output on and keeps its last whole line and when it was
// written, so that a run out of time can say whether the game was still
// playing and where it was.
class LineClock : public std::streambuf {
 public:
  explicit LineClock(std::streambuf* to) : to_(to) {}
  const std::string& lastLine() const { return last_; }
  // The whole lines written so far.
  long lineCount() const { return count_; }
  // Real seconds since the last line; since the start before the first.
  double secondsSinceLastLine() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - lastAt_).count();
  }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    take(static_cast<char>(c));
    return to_->sputc(static_cast<char>(c));
  }
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) take(text[i]);
    return to_->sputn(text, n);
  }
  int sync() override { return to_->pubsync(); }

 private:
  void take(char c) {
    if (c != '\n') {
      line_ += c;
      return;
    }
    last_.swap(line_);
    line_.clear();
    ++count_;
    lastAt_ = std::chrono::steady_clock::now();
  }

  std::streambuf* to_;
  std::string line_;  // the line being written
  std::string last_;
  long count_ = 0;
  std::chrono::steady_clock::time_point lastAt_ = std::chrono::steady_clock::now();
};

// False when the manifest could not be written.
bool writeLocalManifest(const fs::path& folder, const std::string& serverUrl) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::ofstream out(folder / "project_manifest_android.json", std::ios::trunc);
  out << "{\"version\":\"1\",\"remoteManifestUrl\":\"" << serverUrl
      << "/assets/project_manifest_android.json\",\"assets\":{}}\n";
  out.close();
  return !ec && out;
}

class Player {
 public:
  Player(const HeadlessOptions& options, std::ostream& out, const LineClock& lines)
      : options_(options), out_(out), lines_(lines) {}

  HeadlessOutcome run() {
    const HeadlessOutcome outcome = play();
    // A save that failed as the run ended counts as well; the faults named
    // more precisely keep their outcome.
    printStoreNews();
    if (failedSaveFile_.empty() || notSavedSaid_) return outcome;
    const bool plain = outcome == HeadlessOutcome::REACHED_HOME || outcome == HeadlessOutcome::FAILED;
    const HeadlessOutcome notSaved = this->notSaved();
    return plain ? notSaved : outcome;
  }

  // A server request's answer; a status below 0 means none came.
  void requestAnswered(const std::string& method, const std::string& endpoint, long status) {
    out_ << "request: " << method << " " << endpoint << " -> " << status << "\n";
    unanswered_ = status < 0;
    lastRequest_ = method + " " + endpoint;
    lastStatus_ = status;
  }

  // The user-data store could not write its file; told on the thread of
  // the save, printed on the main one.
  void saveFailed(const std::string& file) {
    std::lock_guard<std::mutex> lock(storeNewsMutex_);
    saveFailures_.push_back(file);
  }

  // The store set an unreadable user-data file aside; told on the thread of
  // the load, said with what the load went on from.
  void setAside(const std::string& file, const std::string& as) {
    std::lock_guard<std::mutex> lock(storeNewsMutex_);
    setAside_.push_back({file, as});
  }

  // The store's load ended; told on its thread after the files it set
  // aside, printed on the main one. A load of the user file as it was
  // saved says nothing.
  void loaded(const QMUserDataLocal::LoadReport& report) {
    using From = QMUserDataLocal::LoadedFrom;
    std::lock_guard<std::mutex> lock(storeNewsMutex_);
    std::vector<std::pair<std::string, std::string>> files;
    files.swap(setAside_);
    auto keptAs = [&files](const std::string& path) -> std::string {
      for (const auto& [file, as] : files)
        if (file == path) return as.empty() ? "kept where it is (it could not be set aside)" : "set aside as " + as;
      return "";
    };
    const std::string user = report.userFilePath;
    const std::string backup = fs::path(report.backupFilePath).filename().string();
    const std::string userKept = keptAs(user);
    const std::string backupKept = keptAs(report.backupFilePath);
    std::string line;
    if (report.from == From::NOTHING) {
      line = user + " could not be read" + (userKept.empty() ? "" : "; it was " + userKept) +
             ", and the user data was not loaded";
    } else if (report.from == From::BACKUP) {
      line = report.userFileMissing ? user + " is missing" : user + " could not be read; it was " + userKept;
      line += ", so the game goes on from its backup " + backup + savedAt(report.backupSavedAt);
      if (report.userFileMissing) line += ", which takes its place";
    } else if (report.from == From::DEFAULTS && report.userFileMissing) {
      // The backup moved into the user file's place was what could not be read.
      line = user + " is missing and its backup " + backup +
             (userKept.empty() ? " could not be moved into its place"
                               : " could not be read either; the backup was " + userKept) +
             ", so a new player is registered";
    } else if (report.from == From::DEFAULTS && !userKept.empty() && !backupKept.empty()) {
      const std::string prefix = "set aside as ";
      const bool bothNamed = userKept.rfind(prefix, 0) == 0 && backupKept.rfind(prefix, 0) == 0;
      line = "neither " + user + " nor its backup " + backup + " could be read; both are kept" +
             (bothNamed ? ", as " + userKept.substr(prefix.size()) + " and " + backupKept.substr(prefix.size())
                        : " (the user file " + userKept + ", the backup " + backupKept + ")") +
             ", so a new player is registered";
    } else if (report.from == From::DEFAULTS && !userKept.empty()) {
      line = user + " could not be read; it was " + userKept + ", and without a backup " + backup +
             " a new player is registered";
    }
    if (!line.empty()) notices_.push_back("user data: " + line + "\n");
  }

 private:
  // Frames follow one another as fast as they are played while nothing is
  // awaited. While a request or a download is under way (work awaited by the
  // scheduler), the game's time goes no faster than real time: before each
  // frame the player waits on the main-thread queue until real time has
  // caught up with the frames stepped since the wait began, so that no wait
  // counted in frames (the game's, the player's) runs out before the server
  // could answer. A frame follows at once when an answer comes.
  HeadlessOutcome play() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + options_.timeLimit;
    kit::Scheduler* scheduler = kit::Director::getInstance()->getScheduler();
    Clock::time_point waitBegan;
    long framesWaited = -1;  // none while nothing is awaited
    long linesSeen = -1;
    float quietSince = 0;  // the game time of the last line
    while (Clock::now() < deadline) {
      kit::Director::getInstance()->step(kFrame);
      time_ += kFrame;
      if (auto outcome = look()) return *outcome;
      if (lines_.lineCount() != linesSeen) {
        linesSeen = lines_.lineCount();
        quietSince = time_;
      }
      if (scheduler->awaitedWorkCount() == 0) {
        if (time_ - quietSince > kStallSeconds) return stalled();
        framesWaited = -1;
        continue;
      }
      if (framesWaited < 0) {
        waitBegan = Clock::now();
        framesWaited = 0;
      }
      ++framesWaited;
      const auto due = waitBegan + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(framesWaited * double(kFrame)));
      scheduler->waitForMainThreadQueue(std::min(due, deadline));
    }
    return timeLimitReached();
  }

  // Nothing awaited and no line for kStallSeconds of game time: the player
  // found nothing it knows to do on the screen, and frames that follow one
  // another at once would only burn the time limit away.
  HeadlessOutcome stalled() {
    out_ << "failed: nothing happened for " << static_cast<long>(kStallSeconds) << " s of game time in scene "
         << scene_ << homeScreen();
    if (!lines_.lastLine().empty()) out_ << "; the last line: \"" << lines_.lastLine() << "\"";
    out_ << ": this host found nothing it could do there and nothing was awaited, a fault of this host or of "
            "what the server holds (the lines above show the last step)\n";
    return HeadlessOutcome::FAILED;
  }

  // The time limit came before the run's end: where the game was, and
  // whether it was still playing or waited on work that did not end (the
  // work the scheduler awaited longest, when that had lasted kWaitingSeconds).
  HeadlessOutcome timeLimitReached() {
    const double quiet = lines_.secondsSinceLastLine();
    const std::string last = lines_.lastLine();
    const bool runCommand = options_.hints == HeadlessHints::RUN_COMMAND;
    const long limit = static_cast<long>(options_.timeLimit.count());
    out_ << "failed: the time limit of " << limit << " s was reached in scene " << scene_ << homeScreen();
    if (!last.empty()) out_ << "; the last line, " << tenths(quiet) << " s before: \"" << last << "\"";
    const auto awaited = kit::Director::getInstance()->getScheduler()->longestAwaited();
    const double waited =
        awaited ? std::chrono::duration<double>(std::chrono::steady_clock::now() - awaited->since).count() : 0;
    if (awaited && waited >= kWaitingSeconds) {
      out_ << ": the game was waiting on " << (awaited->what.empty() ? "work of its own" : awaited->what)
           << ", which had not ended after " << tenths(waited) << " s (the lines above show the last step)";
    } else {
      out_ << ": the game was still playing: "
           << (runCommand ? "scripts/run gives it " + std::to_string(limit) +
                                " s; on a busy machine run again, and the game goes on from its last save"
                          : std::string("give it more time with --seconds"));
    }
    out_ << "\n";
    return HeadlessOutcome::FAILED;
  }

  // ", saved 2026-12-28 23:40:12" (local time); "" when not known.
  static std::string savedAt(std::time_t when) {
    std::tm local{};
    char text[40];
    if (when == 0 || !localtime_r(&when, &local) ||
        !std::strftime(text, sizeof text, ", saved %Y-%m-%d %H:%M:%S", &local))
      return "";
    return text;
  }

  static std::string tenths(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
  }

  // What the user-data store told from its threads: the files it set
  // aside, then the first save that failed (which ends the run).
  void printStoreNews() {
    std::vector<std::string> files;
    std::vector<std::string> notices;
    {
      std::lock_guard<std::mutex> lock(storeNewsMutex_);
      files.swap(saveFailures_);
      notices.swap(notices_);
    }
    for (const std::string& line : notices) out_ << line;
    if (failedSaveFile_.empty() && !files.empty()) failedSaveFile_ = files.front();
  }

  // A save of the user data failed: the run ends at once, since what the
  // player does from here on would be lost with the file while the server
  // keeps it.
  HeadlessOutcome notSaved() {
    notSavedSaid_ = true;
    const std::string folder = fs::path(failedSaveFile_).parent_path().string();
    const std::string space = lowFreeSpace(folder);
    out_ << "failed: the user data could not be saved to " << failedSaveFile_ << ", so the run stops here: "
         << (space.empty() ? "make " + folder + " writable" : "its disk is full" + space + ": free some disk space")
         << " and run again\n";
    return HeadlessOutcome::NOT_SAVED;
  }

  // One frame's look at the screen; an outcome ends the run.
  std::optional<HeadlessOutcome> look() {
    printStoreNews();
    if (!failedSaveFile_.empty()) return notSaved();
    kit::Node* layer = runningLayer();
    if (!layer) return std::nullopt;
    if (layer->getName() != scene_) {
      scene_ = layer->getName();
      sceneSince_ = time_;
      dig_ = DigState();
      out_ << "scene: " << scene_ << "\n";
      // The game starts over from its splash only when it cannot go on (its
      // game data is older than the server's minimum): the run ends there.
      if (scene_ == "ZDSceneSplashScreen" && splashSeen_) {
        out_ << "failed: the game went back to its start: the server asks for newer game data than the package "
             << "holds, so the game cannot play against it"
             << (options_.hints == HeadlessHints::GAME ? " (see the server's --min-gamedata-version)" : "") << "\n";
        return HeadlessOutcome::FAILED;
      }
      if (scene_ == "ZDSceneSplashScreen") splashSeen_ = true;
    }
    if (auto outcome = messageBoxes(layer)) return outcome;
    if (auto* splash = dynamic_cast<ZDSceneSplashScreen*>(layer)) progress(splash);
    if (scene_ == "ZDSceneTitle") title(layer);
    if (scene_ == "ZDScenePrologue") prologue(layer);
    if (auto* play = dynamic_cast<ZDScenePlay*>(layer)) {
      HeadlessTurn turn{out_, time_, options_.hints};
      if (errandIndex_ >= errands_.size() || !errands_[errandIndex_]->lookAtDig(play, turn)) dig(play);
    }
    if (scene_ == "ZDSceneHome") return home(layer);
    return std::nullopt;
  }

  // The dig: its floors as generated, the start display, then home again.
  void dig(ZDScenePlay* play) {
    if (!dig_.digSeen) {
      dig_.digSeen = true;
      const ZDPlayData* record = ZDPlayData::getInstance();
      std::vector<std::string> tools;
      for (size_t i = 0; i < record->toolIds.size(); ++i)
        if (record->toolIds[i] != 0)
          tools.push_back(toolName(std::to_string(record->toolIds[i]),
                                   i < record->toolLevels.size() ? record->toolLevels[i] : 0));
      out_ << "dig: field " << fieldName(record->fieldId) << " (" << record->fieldId << "), "
           << play->lastFloorIndex() + 1 << " floors, tools " << joinedNames(tools) << "\n";
      for (int floor = 0; floor <= play->lastFloorIndex(); ++floor) out_ << floorLine(play, floor) << "\n";
    }
    kit::ui::Widget* start = play->uiRoots.count("ScenePlayUi_002") ? play->uiRoots.at("ScenePlayUi_002") : nullptr;
    if (shown(start) && !dig_.startShown) {
      dig_.startShown = true;
      out_ << "start display: " << textOf(findByName(start, "g_start_label")) << "\n";
    }
    tapAwayDigMessage(play, out_, messageTapped_);
    if (play->isFinished) {
      results(play);
      return;
    }
    if (play->isBusy || play->isMining) return;
    if (dig_.routesTraced == 0) {
      out_ << "dig open: " << textOf(findByName(play, "g_label_kaisou")) << ", stamina " << play->getStamina() << "/"
           << play->getMaxStamina() << "\n";
    } else if (play->currentFloor() != dig_.floorDug) {
      out_ << "floor: " << textOf(findByName(play, "g_label_kaisou")) << ", stamina " << play->getStamina() << "/"
           << play->getMaxStamina() << "\n";
    } else {
      return;
    }
    dig_.floorDug = play->currentFloor();
    ++dig_.routesTraced;
    traceRoute(play);
  }

  // A player's route on the current floor: from the entry cell (the top of
  // the first floor) along its row to the first column without a rock down
  // to the goal, then straight down to it: the first row of the next floor,
  // or the chest row on the deepest floor of an ordinary field.
  void traceRoute(ZDScenePlay* play) {
    const int floor = play->currentFloor();
    const int top = floor * 5;
    const bool chestRow = floor == play->lastFloorIndex() && !play->isTimeAttack && !play->isBattleField;
    const int goal = chestRow ? top + 4 : top + 5;
    int entry = -1;
    if (!play->routeObjects.empty()) entry = play->routeObjects.front()->column;
    int column = 0;
    for (; column < 5; ++column) {
      bool open = true;
      for (int row = top; row <= goal; ++row) {
        ZDFieldObject* cell = play->field->getFieldObjectByPoint(column, row);
        open = open && cell && !ZDFieldObject::isObstacle(cell->objectId);
      }
      for (int c = std::min(entry, column); entry >= 0 && c <= std::max(entry, column); ++c) {
        ZDFieldObject* cell = play->field->getFieldObjectByPoint(c, top);
        open = open && cell && !ZDFieldObject::isObstacle(cell->objectId);
      }
      if (open) break;
    }
    if (column == 5) {
      out_ << "route: no open column\n";
      return;
    }
    auto cellAt = [play](int c, int r) { return play->fieldNode->convertToWorldSpace(ZDPlayField::cellPosition(c, r)); };
    kit::EventDispatcher* touches = kit::Director::getInstance()->getEventDispatcher();
    const int from = entry >= 0 ? entry : column;
    touches->touchBegan(cellAt(from, top), 0);
    for (int c = from; c != column;) {
      c += column > from ? 1 : -1;
      touches->touchMoved(cellAt(c, top), 0);
    }
    for (int row = top + 1; row <= goal; ++row) touches->touchMoved(cellAt(column, row), 0);
    touches->touchEnded(cellAt(column, goal), 0);
    out_ << "route: column " << column << ", " << play->routeObjects.size() << " cells"
         << (play->isMining ? ", confirmed" : ", not confirmed") << "\n";
  }

  // After the finish: the clear display is tapped away, the result screen
  // counts the floors and the experience, and once its OK shows the results
  // written to the user data are printed and OK goes home.
  void results(ZDScenePlay* play) {
    if (!dig_.finishSeen) {
      dig_.finishSeen = true;
      out_ << "finish: " << play->gainedItemIds.size() << " minerals dug, stamina left " << play->getStamina() << "/"
           << play->getMaxStamina() << "\n";
    }
    kit::Node* overlay = findByName(play, "g_result_blackoverlay");
    if (play->resultTapState == 1 && !dig_.clearTapped) {
      dig_.clearTapped = true;
      out_ << "tap: clear display\n";
      tap(overlay);
      return;
    }
    kit::Node* ok = findByName(play, "g_stso_result_btn_ok");
    if (dig_.leaving || !shown(ok)) return;
    dig_.leaving = true;
    // The result screen once its counts have run up: the floor reached (a
    // battle field's result hides it), the experience gained and the
    // player's in all, the treasure of the chest.
    kit::Node* floorNode = findByName(play, "g_result_label_floor");
    out_ << "result: ";
    if (shown(floorNode) && !textOf(floorNode).empty()) out_ << "floor " << textOf(floorNode) << ", ";
    out_ << textOf(findByName(play, "g_result_exp_gained")) << " of experience (" << play->shownExp << " in all), ";
    const std::string treasure = textOf(findByName(play, "g_result_name_reward"));
    out_ << (play->treasureItemId.empty() || treasure.empty() ? "no treasure" : "treasure " + treasure) << "\n";
    ZDUserData* user = ZDUserData::getInstance();
    const std::string cleared = user->getData()->getString("lastClearedFieldId");
    std::vector<std::string> minerals;
    for (const auto& [id, count] : user->getUserMineralList()) minerals.push_back(itemName(id) + " x" + count);
    out_ << "user data: exp " << user->getPlayerExp() << ", coins " << user->getCoin() << ", last cleared field "
         << (cleared.empty() ? "none" : fieldName(cleared)) << ", minerals " << joinedNames(minerals) << "\n";
    // The tutorial's own end is not played here: the host counts the field
    // as cleared, so that the next run goes towards the home.
    if (ZDPlayData::getInstance()->fieldId == "100001") user->setFlag("tutorial_field_clear_100001", true);
    out_ << "tap: OK\n";
    tap(ok);
  }

  // One floor: the object of each cell, "?" for a cell drawn only when its
  // floor comes on screen.
  static std::string floorLine(ZDScenePlay* play, int floor) {
    std::string line = "floor B" + std::to_string(floor + 1) + ":";
    const auto& cells = play->field->map.cellIds;
    for (int i = floor * 25; i < floor * 25 + 25; ++i) {
      int id = size_t(i) < cells.size() ? cells[size_t(i)] : 0;
      if (size_t(i) < play->field->fieldObjects.size()) id = play->field->fieldObjects[size_t(i)]->objectId;
      line += (i % 5 == 0 ? (i % 25 == 0 ? " " : " / ") : ",") + (id ? std::to_string(id) : std::string("?"));
    }
    return line;
  }

  // In the home the player taps each button of the global menu in turn, each
  // once the page switch before it has ended; the run ends after the last.
  std::optional<HeadlessOutcome> home(kit::Node* layer) {
    static const std::pair<const char*, const char*> buttons[] = {
        {"g_home_globalmenu_btn_4", "mines"}, {"g_home_globalmenu_btn_5", "quests"},
        {"g_home_globalmenu_btn_1", "party"}, {"g_home_globalmenu_btn_2", "tools"},
        {"g_home_globalmenu_btn_3", "gacha"}, {"g_home_globalmenu_btn_0", "home"}};
    auto* scene = dynamic_cast<ZDSceneHome*>(layer);
    if (!scene || anyBox() || scene->isMenuSwitching) return std::nullopt;
    if (time_ - sceneSince_ < 0.5f || time_ - lastMenuTap_ < 0.5f) return std::nullopt;
    if (homeStep_ != HomeStep::MENU_BUTTONS) {
      homeVisit(scene);
      return std::nullopt;
    }
    if (!readTerms(scene)) return std::nullopt;
    if (time_ - lastErrandLook_ < 0.5f) return std::nullopt;
    // An errand the saved player did on an earlier run is not played again.
    while (!errandStarted_ && errandIndex_ < errands_.size()) {
      const std::string done = errands_[errandIndex_]->doneBefore();
      if (done.empty()) break;
      out_ << done << "\n";
      ++errandIndex_;
    }
    // Each errand, and the tour of the global menu after them, starts from
    // the home page, except one that the errand before left open for it.
    if (menuTaps_ == 0 && !errandStarted_ && scene->currentMenuName != "ホーム" &&
        (errandIndex_ >= errands_.size() || !errands_[errandIndex_]->startsOn(scene->currentMenuName))) {
      tap(findByName(layer, "g_home_globalmenu_btn_0"));
      lastErrandLook_ = time_;
      return std::nullopt;
    }
    if (errandIndex_ < errands_.size()) {
      lastErrandLook_ = time_;
      errandStarted_ = true;
      HeadlessTurn turn{out_, time_, options_.hints};
      if (errands_[errandIndex_]->look(scene, turn)) {
        ++errandIndex_;
        errandStarted_ = false;
      }
      if (turn.failed) return HeadlessOutcome::FAILED;
      return std::nullopt;
    }
    if (gachaStep_ > 0) return gacha(scene);
    if (!homeReported_) {
      homeReported_ = true;
      out_ << "home page: " << scene->currentMenuName << "\n";
    }
    if (menuTaps_ == 4 && toolStep_ < kToolSteps) {
      // On the tool screen the player reads the tools' tutorial, then edits
      // the equip set and enhances a tool.
      HeadlessTurn turn{out_, time_, options_.hints};
      if (!tapAwayHomeTutorial(scene, turn, "tools: ")) toolStep(scene);
      lastMenuTap_ = time_;
      return std::nullopt;
    }
    if (menuTaps_ == std::size(buttons)) {
      out_ << "run: every global-menu button answered, so it ends in the home\n";
      return HeadlessOutcome::REACHED_HOME;
    }
    const auto& [button, what] = buttons[menuTaps_++];
    out_ << "tap: " << what << "\n";
    tap(findByName(layer, button));
    if (std::string(what) == "gacha") gachaStep_ = 1;
    lastMenuTap_ = time_;
    homeReported_ = false;
    return std::nullopt;
  }

  // The gacha terms the home's news refresh brought, printed once: those in
  // force at the game's time (the gachas the select page lists), then those
  // that ended or have not begun.
  bool readTerms(ZDSceneHome* scene) {
    if (termsRead_) return true;
    termsRead_ = true;
    // Read without adding to the game's terms.
    static const std::unordered_map<std::string, ZDSceneHome::TextMap> kNone;
    const auto gachas = ZDSceneHome::termData.find("gacha");
    const auto& terms = gachas == ZDSceneHome::termData.end() ? kNone : gachas->second;
    std::set<std::string> ids;
    for (const auto& entry : terms) ids.insert(entry.first);
    std::vector<std::string> inForce, ended, notBegun;
    for (const std::string& id : ids) {
      if (scene->isGacheInTerm(id)) {
        inForce.push_back(gachaName(id));
        continue;
      }
      // Out of its term: not begun when it begins later, else ended.
      const auto& term = terms.at(id);
      const auto start = term.find("start_time");
      const bool later = start != term.end() && !start->second.empty() &&
                         !qm_isOlderThanNow(zdsh_datetimeToYYYYMMDDHHMISS(start->second));
      (later ? notBegun : ended).push_back(gachaName(id));
    }
    out_ << "gacha terms: in force " << joinedNames(inForce);
    if (!ended.empty()) out_ << "; ended " << joinedNames(ended);
    if (!notBegun.empty()) out_ << "; not begun " << joinedNames(notBegun);
    out_ << "\n";
    return true;
  }

  // The species of the player's pets, oldest first.
  static std::vector<std::string> petSpecies() {
    ZDUserData* user = ZDUserData::getInstance();
    std::vector<std::string> userPetIds = user->getUserPetIdsAll();
    std::sort(userPetIds.begin(), userPetIds.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::vector<std::string> ids;
    for (const std::string& id : userPetIds) ids.push_back(user->getPetIdFromUserPetId(id));
    return ids;
  }

  static bool canDraw() {
    ZDUserData* user = ZDUserData::getInstance();
    return user->getNumPlayerItem("5000") >= 50 && user->getDia() >= 30 && user->getNumPlayerItem("6000") >= 1;
  }

  void printCounters() {
    ZDUserData* user = ZDUserData::getInstance();
    out_ << "rare-up counters: normal " << user->getQuantityGachaRareUpNormal("1", "r1") << ", great "
         << user->getQuantityGachaRareUpGreat("1", "r1") << "\n";
  }

  // The gacha road: the select page, the detail page of gacha "1", a
  // rare-up ticket, an 11-draw paid with medals and one paid with crystals,
  // each through its presentation to the prize list.
  std::optional<HeadlessOutcome> gacha(ZDSceneHome* scene) {
    auto widget = [scene](const char* name) { return zdsh_widget(scene->widgetNameMap, name); };
    const std::string& menu = scene->currentMenuName;
    lastMenuTap_ = time_;
    // A player with medals and a ticket meets the gacha's tutorials.
    HeadlessTurn turn{out_, time_, options_.hints};
    if (tapAwayHomeTutorial(scene, turn, "gacha: ")) return std::nullopt;
    switch (gachaStep_) {
      case 1: {  // the select page lists the gachas in term, the last row on top
        auto* list = dynamic_cast<kit::ui::ListView*>(widget("g_gachalist_list"));
        if (menu != "ガチャ" || !list || list->getItems().empty()) return fail("the gacha select page");
        out_ << "gacha select page: " << list->getItems().size() << " gachas\n";
        tap(list->getItems().back());
        ++gachaStep_;
        return std::nullopt;
      }
      case 2:  // the detail page: the ticket window
        if (menu != "ガチャ詳細") return fail("the gacha detail page");
        out_ << "gacha detail: medals " << textOf(widget("g_gachadetail_num_medal_0")) << ", crystals "
             << textOf(widget("g_gachadetail_num_dia_0")) << "\n";
        // A player who spent the first-run medals, crystals and ticket only looks.
        if (!canDraw()) {
          out_ << "gacha: nothing left to draw with\n";
          gachaStep_ = 9;
          return std::nullopt;
        }
        tap(widget("g_stso_gachadetail_btn_item"));
        ++gachaStep_;
        return std::nullopt;
      case 3:
        out_ << "tap: rare-up ticket " << textOf(findByName(widget("g_useitem_item_0"), "name")) << "\n";
        tap(widget("g_useitem_item_0"));
        ++gachaStep_;
        return std::nullopt;
      case 4:
        if (!shown(scene->pageMap["アイテム使用確認"])) return fail("the ticket's confirmation");
        out_ << confirmLine(textOf(widget("g_home_useitem_message")), widget("g_stso_home_useitem_btn_ok")) << "\n";
        tap(widget("g_stso_home_useitem_btn_ok"));
        ++gachaStep_;
        return std::nullopt;
      case 5:
      case 7: {  // a draw: medals first, then crystals
        if (gachaStep_ == 5) printCounters();
        // A draw is seeded by the second in which the seed was last set (at
        // the first start, then by each draw as it ends). This player's frames
        // run faster than real time and could end the first draw within the
        // start-up's second, which would give the second draw the first one's
        // seed and pets: the first draw waits for the next second, as a
        // player, who takes longer than that, always does.
        if (gachaStep_ == 5) {
          const int64_t seed = ZDUserData::getInstance()->getGachaSeed();
          while (kit::clock::nowSeconds() <= seed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        petsBefore_ = petSpecies().size();
        const bool medals = gachaStep_ == 5;
        out_ << "tap: draw 11 with " << (medals ? "medals" : "crystals") << "\n";
        tap(widget(medals ? "g_home_gachadetail_btn_confirm11_medal" : "g_home_gachadetail_btn_confirm11_dia"));
        drawSince_ = time_;
        ++gachaStep_;
        return std::nullopt;
      }
      case 6:
      case 8: {  // the presentation: a tap for each super-rare step, then the prize list
        kit::ui::Widget* movie = scene->pageMap["ガチャ演出"];
        kit::Node* bg = movie ? movie->getChildByName("bg") : nullptr;
        auto* background = dynamic_cast<kit::ui::Widget*>(bg);
        if (menu == "獲得ペット一覧" && !shown(movie)) {
          const std::vector<std::string> pets = petSpecies();
          std::vector<std::string> drawn;
          for (size_t i = petsBefore_; i < pets.size(); ++i) drawn.push_back(petSpeciesName(pets[i]));
          out_ << "pets drawn: " << joinedNames(drawn) << "\n";
          printCounters();
          tap(widget("g_stso_prizepetlist_btn_ok"));
          ++gachaStep_;
          return std::nullopt;
        }
        if (shown(movie) && background && background->isTouchEnabled() && time_ - drawSince_ > 2.0f) {
          const std::string name = textOf(widget("g_gachamovie_petname"));
          if (!name.empty()) out_ << "super-rare: " << name << "\n";
          tap(background);
        }
        if (time_ - drawSince_ > 20.0f) return fail("the gacha presentation");
        return std::nullopt;
      }
      default:  // back on the detail page: the road goes on with the global menu
        if (menu != "ガチャ詳細") return fail("the return to the gacha detail page");
        gachaStep_ = 0;
        homeReported_ = false;
        return std::nullopt;
    }
  }

  std::optional<HeadlessOutcome> fail(const std::string& what) {
    out_ << "failed: the run did not reach " << what << " (scene " << scene_ << homeScreen()
         << "): the game or this host went wrong there (the lines above show the last step)\n";
    return HeadlessOutcome::FAILED;
  }

  // What stands on the home's screen, to tell which step waited: the page,
  // the pages shown and the tutorials running; "" on another scene.
  static std::string homeScreen() {
    auto* home = dynamic_cast<ZDSceneHome*>(runningLayer());
    if (!home) return "";
    std::set<std::string> pages;
    for (const auto& [name, page] : home->pageMap)
      if (shown(page)) pages.insert(name);
    std::string line = ", page " + home->currentMenuName + (home->isMenuSwitching ? " switching" : "") + ", shown:";
    for (const std::string& name : pages) line += " " + name;
    if (!home->runningTutorialKeys.empty()) {
      line += ", tutorials:";
      for (const auto& key : home->runningTutorialKeys) line += " " + key;
    }
    if (kit::Node* message = homeWidget(home, "g_msg_frame"); shown(message))
      line += ", tutorial message: " + oneLine(textOf(findByName(message, "msg")));
    return line;
  }

  // The first visit of the home: the refresh's windows as they come (the
  // login bonus window and its rewards, the PRs, the ranking, the news
  // page), then the present list with a present taken, then the settings.
  void homeVisit(ZDSceneHome* scene) {
    auto page = [scene](const char* name) {
      auto it = scene->pageMap.find(name);
      return it == scene->pageMap.end() ? nullptr : it->second;
    };
    auto widget = [scene](const std::string& name) {
      auto it = scene->widgetNameMap.find(name);
      return it == scene->widgetNameMap.end() ? nullptr : it->second;
    };
    auto act = [this](kit::Node* node) {
      tap(node);
      lastMenuTap_ = time_;
    };
    kit::Node* prOk = scene->windowNodeNameMap.count("g_homepr_btn_ok") ? scene->windowNodeNameMap["g_homepr_btn_ok"]
                                                                      : nullptr;
    // The first visit's tutorial comes first: each message is read once it
    // has faded in, and tapped away; the refresh's windows wait for its end.
    if (kit::Node* message = widget("g_msg_frame"); shown(message)) {
      if (message->getOpacity() == 255) {
        out_ << "home: tutorial " << oneLine(textOf(findByName(message, "msg"))) << "\n";
        act(widget("g_msg_frame_touch"));
      }
    } else if (!scene->runningTutorialKeys.empty() && homeStep_ == HomeStep::NEWS) {
      // between two of the tutorial's messages
    } else if (shown(page("連ログ"))) {
      out_ << "login bonus window: " << textOf(widget("g_renzoku_label")) << "\n";
      act(widget("g_stso_renzoku_btn_ok"));
    } else if (shown(widget("g_reward_window"))) {
      if (!rewardWindowAtRest()) return;
      kit::Node* panel = widget("g_reward_window_panel");
      out_ << "reward: [" << textOf(findByName(panel, "title")) << "] " << rewardText(panel) << "\n";
      act(widget("g_reward_window_bg"));
    } else if (shown(prOk)) {
      out_ << "PR: " << textOf(scene->windowNodeNameMap["g_homepr_body"]) << "\n";
      act(prOk);
    } else if (shown(page("名声ランキング"))) {
      auto* list = dynamic_cast<kit::ui::ListView*>(widget("g_ranking_list"));
      out_ << "ranking:";
      if (list)
        for (kit::ui::Widget* row : list->getItems()) out_ << " " << textOf(findByName(row, "name"));
      out_ << "\n";
      act(widget("g_stso_ranking_btn_close"));
    } else if (shown(page("称号リスト"))) {
      // A title of honour reached on the way home ends in the title list.
      out_ << "title list: " << textOf(widget("g_home_title_of_honor")) << "\n";
      act(widget("g_stso_titlelist_btn_close"));
    } else if (homeStep_ == HomeStep::NEWS && shown(page("ニュース"))) {
      out_ << "news page:" << newsRows(widget("g_home_news_list")) << "\n";
      act(widget("g_stso_home_news_btn_back"));
      homeStep_ = HomeStep::PRESENTS;
    } else if (homeStep_ == HomeStep::PRESENTS && !shown(page("ニュース"))) {
      out_ << "tap: presents\n";
      act(widget("g_home_btn_to_present"));
      homeStep_ = HomeStep::TAKE;
    } else if (homeStep_ == HomeStep::TAKE && shown(page("ニュース"))) {
      auto* list = dynamic_cast<kit::ui::ListView*>(widget("g_home_news_list"));
      out_ << "present list:" << newsRows(list) << "\n";
      if (!list || list->getItems().empty()) {
        act(widget("g_stso_home_news_btn_back"));
        homeStep_ = HomeStep::SETTINGS;
        return;
      }
      coinsBefore_ = ZDUserData::getInstance()->getCoin();
      boxesBeforeTake_ = boxesShown_;
      out_ << "tap: take the present\n";
      act(list->getItems().front());
      homeStep_ = HomeStep::TAKEN;
    } else if (homeStep_ == HomeStep::TAKEN && shown(page("ニュース")) &&
               (boxesShown_ > boxesBeforeTake_ || time_ - lastMenuTap_ > 10.0f)) {
      // The take is answered with its message box (a slow answer is waited for).
      out_ << "coins: " << coinsBefore_ << " -> " << ZDUserData::getInstance()->getCoin() << "\n";
      act(widget("g_stso_home_news_btn_back"));
      homeStep_ = HomeStep::SETTINGS;
    } else if (homeStep_ == HomeStep::SETTINGS && !shown(page("ニュース"))) {
      out_ << "tap: menu\n";
      act(widget("g_home_btn_menu"));
      homeStep_ = HomeStep::SETTING_PANEL;
    } else if (homeStep_ == HomeStep::SETTING_PANEL && shown(page("その他メニュー"))) {
      out_ << "tap: settings\n";
      act(widget("g_stso_other_btn_setting"));
      homeStep_ = HomeStep::SETTING_SHOWN;
    } else if (homeStep_ == HomeStep::SETTING_SHOWN && shown(widget("g_common_setting"))) {
      auto on = [&widget](const char* name) {
        auto* box = dynamic_cast<kit::ui::CheckBox*>(widget(name));
        return box && box->isSelected() ? "on" : "off";
      };
      out_ << "settings: music " << on("g_setting_sound_chkbtn_bgm") << ", effects " << on("g_setting_sound_chkbtn_se")
           << ", heart notice " << on("g_setting_chkbtn_noti_heart") << "\n";
      act(widget("g_stso_setting_sound_ok"));
      homeStep_ = HomeStep::CLOSE_MENU;
    } else if (homeStep_ == HomeStep::CLOSE_MENU && !shown(widget("g_common_setting"))) {
      act(widget("g_stso_other_btn_close"));
      homeStep_ = HomeStep::MENU_BUTTONS;
    }
  }

  // The titles of the news popup's rows.
  static std::string newsRows(kit::Node* node) {
    std::string line;
    auto* list = dynamic_cast<kit::ui::ListView*>(node);
    if (!list) return line;
    for (kit::ui::Widget* row : list->getItems()) line += " [" + textOf(findByName(row, "title")) + "]";
    return list->getItems().empty() ? " (none)" : line;
  }

  // One step a person takes on the tool screen, half a second apart: two
  // slots of the equip set swapped, then the enhancement tab, the first
  // tool's row, the confirmation's OK and the reward window closed.
  void toolStep(ZDSceneHome* scene) {
    auto slot = [scene](int i) -> kit::Node* {
      auto* list = dynamic_cast<kit::ui::ListView*>(findByName(scene, "g_tool_toolset_list"));
      return list && size_t(i) < list->getItems().size() ? list->getItem(size_t(i))->getChildByName("content") : nullptr;
    };
    ZDUserData* user = ZDUserData::getInstance();
    switch (toolStep_++) {
      case 0:
        out_ << "tap: tool slot 1\n";
        tap(slot(0));
        break;
      case 1: {
        out_ << "tap: tool slot 2\n";
        tap(slot(1));
        out_ << "tool set:";
        for (const std::string& id : user->getToolSetIds(0))
          out_ << " [" << (id.empty() ? "empty" : toolName(id, 0)) << "]";
        out_ << "\n";
        break;
      }
      case 2:
        out_ << "tap: enhancement\n";
        tap(findByName(scene, "g_stso_tool_btn_grup"));
        break;
      case 3: {
        auto* list = dynamic_cast<kit::ui::ListView*>(findByName(scene, "g_toolgrup_list"));
        out_ << "tap: enhance " << textOf(list && !list->getItems().empty() ? findByName(list->getItem(0), "name") : nullptr)
             << "\n";
        if (list && !list->getItems().empty()) tap(list->getItem(0));
        break;
      }
      case 4: {
        kit::Node* ok = findByName(scene, "g_stso_home_useitem_btn_ok");
        out_ << confirmLine(textOf(findByName(scene, "g_home_useitem_message")), ok) << "\n";
        tap(ok);
        break;
      }
      default: {
        tap(findByName(scene, "g_reward_window_bg"));
        std::vector<std::string> levels;
        for (const std::string& id : user->getToolIds())
          levels.push_back(toolName(id, 0) + " Lv" + std::to_string(user->getToolLv(id)));
        out_ << "tool levels: " << joinedNames(levels) << "\n";
        break;
      }
    }
  }

  std::optional<HeadlessOutcome> messageBoxes(kit::Node* layer) {
    for (const char* name : {"g_message_box", "g_message_box_large"}) {
      kit::Node* box = findByName(layer, name);
      const bool visible = shown(box);
      bool& wasVisible = boxVisible_[name];
      if (!visible) {
        wasVisible = false;
        continue;
      }
      // A box shown again before it was seen hidden counts as new by its text.
      const std::string title = textOf(findByName(box, "title"));
      const std::string message = textOf(findByName(box, "label"));
      std::string& seen = boxText_[name];
      if (!wasVisible || seen != title + "\n" + message) {
        wasVisible = true;
        seen = title + "\n" + message;
        boxSince_ = time_;
        boxTapped_ = false;
        // A box with a cancel button asks: the line gives the answer, the OK
        // the player takes below.
        const std::string text = (title.empty() ? "" : "[" + title + "] ") + message;
        if (shown(findByName(box, "stso_btn_cancel")))
          out_ << confirmLine(text, shownOk(box)) << "\n";
        else
          out_ << "message: " << text << "\n";
        ++boxesShown_;
        if (auto outcome = failureMessage(message)) return outcome;
      }
      // A person reads the box, then takes its OK.
      if (!boxTapped_ && time_ - boxSince_ > 0.5f) {
        if (kit::Node* button = shownOk(box)) {
          boxTapped_ = true;
          tap(button);
        }
      }
      return std::nullopt;
    }
    return std::nullopt;
  }

  // The box's OK on screen (the plain or the red one); null when neither shows.
  static kit::Node* shownOk(kit::Node* box) {
    for (const char* ok : {"stso_btn_ok", "stso_btn_ok_red"})
      if (kit::Node* button = findByName(box, ok); shown(button)) return button;
    return nullptr;
  }

  // A message box the run cannot get past: the outcome, after a line that
  // says what failed and what to do.
  std::optional<HeadlessOutcome> failureMessage(const std::string& message) {
    const std::string refusal = zdsh_checkDisplayName(options_.playerName);
    if (scene_ == "ZDSceneTitle" && nameSent_ && !refusal.empty() && message == QMStrings::getString(refusal)) {
      out_ << "failed: the title refused the name \"" << options_.playerName << "\": " << message
           << " (choose another name: 2 to 8 characters, without the symbols and words the title refuses)\n";
      return HeadlessOutcome::NAME_REFUSED;
    }
    auto is = [&message](const char* id) {
      const std::string text = QMStrings::getString(id);
      return !text.empty() && message.rfind(text.substr(0, text.find("__")), 0) == 0;
    };
    const bool runCommand = options_.hints == HeadlessHints::RUN_COMMAND;
    if (is("s013") && unanswered_) {
      out_ << "failed: the server at " << options_.serverUrl << " does not answer"
           << (runCommand ? " (scripts/run says below what became of it)"
                          : ": start qm_server on that port or give its address with --server")
           << "\n";
      return HeadlessOutcome::NO_SERVER;
    }
    if (is("s171")) {
      out_ << "failed: the data archive " << ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01 << " could not be copied from "
           << options_.packageFolder << " into " << zd_getArchiveDir() << lowFreeSpace(zd_getArchiveDir())
           << " (check the package and the free disk space)\n";
      return HeadlessOutcome::FAILED;
    }
    if (is("s013")) {
      out_ << "failed: the game stopped on a message " << lastAnswer(runCommand) << "\n";
      return HeadlessOutcome::FAILED;
    }
    if (is("s172")) {
      out_ << "failed: the game stopped on a message: the server asks for a newer version of the app than this one\n";
      return HeadlessOutcome::FAILED;
    }
    if (is("s151")) {
      out_ << "failed: the game stopped on a message: the server says it is in maintenance: start it again without "
           << "its maintenance\n";
      return HeadlessOutcome::FAILED;
    }
    return std::nullopt;
  }

  // The server's last answer, which the game's message of a failed
  // exchange followed, and what to do about it. The loopback server writes
  // a line of its own only of a player it does not know (400) and of its
  // database (500); a refused signature (403) it leaves out of its log.
  std::string lastAnswer(bool runCommand) const {
    if (lastRequest_.empty()) return "before any request";
    std::string line = "after the server answered " + lastRequest_ + " with " + std::to_string(lastStatus_);
    if (lastStatus_ < 400) return line + ": the game could not use that answer (a fault of the game or the server)";
    const std::string folder = fs::absolute(options_.runFolder).string();
    if (lastStatus_ == 403) {
      return line + ": the request's signature did not match, so the game's key file " + options_.keyFile +
             " and the server's differ: " +
             (runCommand ? "scripts/run gives both the same one, so it changed between their starts: run again"
                         : "give qm_game the key file the server was started with (--keys)");
    }
    if (lastStatus_ == 500)
      return line + ": the server's database failed, a fault of the server or its disk (" +
             (runCommand ? "the server's log below says how" : "qm_server's standard error says how") + ")";
    if (lastStatus_ == 400 && !nameSent_) {
      // Found in the folder rather than registered by this run.
      const std::string log = runCommand ? "the server's log below" : "qm_server's standard error";
      const std::string database =
          runCommand ? fs::path(folder).parent_path().string() + "/players.sqlite" : "the server's database";
      return line + ": if " + log + " says no player has the uid, " + database + " does not hold the player saved in " +
             folder + ": delete " + folder + " to register a new player";
    }
    return line + ": the server could not take the request (a fault of the game or the server)";
  }

  void progress(ZDSceneSplashScreen* splash) {
    auto found = splash->getNodeNames().find("g_download_label_progress");
    if (found == splash->getNodeNames().end() || !shown(findByName(splash, "g_download_dlframe"))) return;
    const std::string text = textOf(found->second);
    if (text != progress_) {
      progress_ = text;
      out_ << "download: " << text << "\n";
    }
  }

  void title(kit::Node* layer) {
    if (time_ - sceneSince_ < 0.5f || anyBox()) return;
    kit::Node* names = findByName(layer, "名前入力");
    if (!startTapped_) {
      startTapped_ = true;
      out_ << "tap: start\n";
      savedPlayer();
      tap(findByName(layer, "g_stso_title_btn_start"));
      return;
    }
    if (shown(names) && !nameSent_) {
      nameSent_ = true;
      out_ << "player: no saved player found in " << fs::absolute(options_.runFolder).string() << ": registering a new one\n";
      auto* box = dynamic_cast<kit::ui::EditBox*>(findByName(findByName(layer, "g_title_text_name"), "editbox"));
      if (box) box->setText(options_.playerName);
      out_ << "name: " << options_.playerName << "\n";
      auto* terms = dynamic_cast<kit::ui::CheckBox*>(findByName(layer, "g_title_chk_kiyaku"));
      tap(terms);
      out_ << "terms: " << (terms && terms->isSelected() ? "agreed" : "not agreed") << "\n";
      tap(findByName(layer, "g_stso_title_btn_name_confirm"));
    }
  }

  // A player registered on an earlier run goes on from the title as
  // itself: the line names it, and says when the name given goes unused.
  void savedPlayer() {
    ZDUserData* user = ZDUserData::getInstance();
    if (!user || user->getUserIdentifier().empty()) return;
    const std::string folder = fs::absolute(options_.runFolder).string();
    out_ << "player: saved player found in " << folder << ": " << user->getName() << " (ID:" << user->getUserNumber()
         << "), who plays this run";
    if (options_.playerName != user->getName())
      out_ << "; the name " << options_.playerName << " is not used (delete " << folder
           << " to register a new player)";
    out_ << "\n";
  }

  void prologue(kit::Node* layer) {
    if (anyBox() || time_ - lastPageTap_ < 0.6f) return;
    lastPageTap_ = time_;
    tap(findByName(layer, "g_plg_bg"));
  }

  bool anyBox() const {
    for (const auto& [name, visible] : boxVisible_)
      if (visible) return true;
    return false;
  }

  const HeadlessOptions& options_;
  std::ostream& out_;
  const LineClock& lines_;
  float time_ = 0;
  std::string scene_;
  float sceneSince_ = 0;
  std::map<std::string, bool> boxVisible_;
  std::map<std::string, std::string> boxText_;  // the title and text of each box as last seen
  float boxSince_ = 0;
  bool boxTapped_ = false;
  std::string progress_;
  bool startTapped_ = false;
  bool nameSent_ = false;
  float lastPageTap_ = 0;
  // What the player has seen of the dig on screen; each dig starts afresh.
  struct DigState {
    bool digSeen = false;
    bool startShown = false;
    bool leaving = false;
    int routesTraced = 0;
    int floorDug = -1;
    bool finishSeen = false;
    bool clearTapped = false;
  };
  DigState dig_;
  std::vector<std::unique_ptr<HeadlessErrand>> errands_ = makeHomeErrands();
  size_t errandIndex_ = 0;
  bool errandStarted_ = false;
  float lastErrandLook_ = 0;
  enum class HomeStep { NEWS, PRESENTS, TAKE, TAKEN, SETTINGS, SETTING_PANEL, SETTING_SHOWN, CLOSE_MENU, MENU_BUTTONS };
  HomeStep homeStep_ = HomeStep::NEWS;
  int coinsBefore_ = 0;
  int boxesShown_ = 0;
  int boxesBeforeTake_ = 0;
  bool messageTapped_ = false;
  size_t menuTaps_ = 0;
  bool termsRead_ = false;
  int gachaStep_ = 0;   // 0 outside the gacha road
  size_t petsBefore_ = 0;
  float drawSince_ = 0;
  static constexpr int kToolSteps = 6;
  int toolStep_ = 0;
  float lastMenuTap_ = 0;
  bool homeReported_ = false;
  bool unanswered_ = false;  // the last request had no answer
  std::string lastRequest_;  // the last request's method and endpoint
  long lastStatus_ = 0;      // and its answer's status
  std::mutex storeNewsMutex_;
  std::vector<std::string> saveFailures_;  // told, not yet printed
  std::vector<std::string> notices_;       // the store's other news, not yet printed
  std::vector<std::pair<std::string, std::string>> setAside_;  // of the load under way: file, new name
  std::string failedSaveFile_;             // the first save that failed
  bool notSavedSaid_ = false;
  bool splashSeen_ = false;
};

}  // namespace

HeadlessOutcome runHeadlessGame(const HeadlessOptions& options, std::ostream& out) {
  const fs::path run = fs::absolute(options.runFolder);
  QMAppConfig config = QMAppConfig::current();
  config.keyFile = options.keyFile;
  config.apiDomain = options.serverUrl;
  QMAppConfig::setCurrent(config);

  kit::FileUtils* files = kit::FileUtils::getInstance();
  files->setWritablePath(run.string() + "/");
  // The deployment's local manifest names this server; the rest comes from
  // the package.
  const fs::path deployment = run / "deployment";
  if (!writeLocalManifest(deployment, options.serverUrl)) {
    out << "failed: the deployment manifest could not be written in " << deployment.string()
        << lowFreeSpace(run.string()) << ": make " << run.string() << " writable or "
        << anotherRunFolder(options.hints) << "\n";
    return HeadlessOutcome::BAD_RUN_FOLDER;
  }
  files->setSearchPaths({deployment.string() + "/", fs::absolute(options.packageFolder).string() + "/"});

  // Every line of the run passes the clock, the load times too.
  LineClock clock(out.rdbuf());
  std::ostream lines(&clock);
  Player player(options, lines, clock);
  zdsh_setHttpObserver([&player](const std::string& method, const std::string& endpoint, long status) {
    player.requestAnswered(method, endpoint, status);
  });
  QMUserDataLocal::setWriteFailureObserver([&player](const std::string& file) { player.saveFailed(file); });
  QMUserDataLocal::setSetAsideObserver(
      [&player](const std::string& file, const std::string& as) { player.setAside(file, as); });
  QMUserDataLocal::setLoadObserver([&player](const QMUserDataLocal::LoadReport& report) { player.loaded(report); });
  ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_PLAY, [] { return ZDScenePlay::scene(); });
  // The load times the game reports to the analytics plugin.
  qmhost::Analytics::setListener([&lines](const qmhost::Analytics::Record& record) {
    if (record.kind == qmhost::Analytics::Kind::TIMING)
      lines << "timing: " << record.category << " " << record.name << " " << record.value << " ms\n";
  });
  ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_HOME, [] { return ZDSceneHome::scene(); });

  // A phone screen of 1080 x 1920, as the glue reports it.
  kit::Director::getInstance()->setFrameSize(kit::Size(1080, 1920));
  qm_android_app_init(nullptr, nullptr);
  qmapp_application()->run();
  const HeadlessOutcome outcome = player.run();
  zdsh_setHttpObserver({});
  QMUserDataLocal::setWriteFailureObserver({});
  QMUserDataLocal::setSetAsideObserver({});
  QMUserDataLocal::setLoadObserver({});
  qmhost::Analytics::setListener({});
  return outcome;
}

}  // namespace qmapp
