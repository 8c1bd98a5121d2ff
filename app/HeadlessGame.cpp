#include "app/HeadlessGame.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "app/AppInitEntry.h"
#include "data/ZDPlayData.h"
#include "data/ZDUserData.h"
#include "foundation/bridges/QMAppConfig.h"
#include "foundation/services/QMStrings.h"
#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/FileUtils.h"
#include "kit/Scene.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/EditBox.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDAppDelegate.h"
#include "shell/ZDSceneBridge.h"
#include "shell/ZDSceneSplashScreen.h"
#include "shell/ZDServerRequest.h"
#include "shell/ZDServerSync.h"
#include "kit/ui/ListView.h"

namespace qmapp {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60;

kit::Node* findByName(kit::Node* node, const std::string& name) {
  if (!node) return nullptr;
  if (node->getName() == name) return node;
  for (kit::Node* child : node->getChildren())
    if (kit::Node* found = findByName(child, name)) return found;
  return nullptr;
}

// Visible itself and through every parent.
bool shown(kit::Node* node) {
  for (kit::Node* n = node; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return node != nullptr;
}

std::string textOf(kit::Node* node) {
  if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(node)) return font->getString();
  auto* text = dynamic_cast<kit::ui::Text*>(node);
  return text ? text->getString() : "";
}

void tap(kit::Node* node) {
  if (!node) return;
  const kit::Size& size = node->getContentSize();
  const kit::Vec2 p = node->convertToWorldSpace(kit::Vec2(size.width / 2, size.height / 2));
  kit::EventDispatcher* touches = kit::Director::getInstance()->getEventDispatcher();
  touches->touchBegan(p, 0);
  touches->touchEnded(p, 0);
}

// The first layer of the running scene, which names the scene.
kit::Node* runningLayer() {
  kit::Scene* scene = kit::Director::getInstance()->getRunningScene();
  if (!scene) return nullptr;
  return scene->getChildren().empty() ? nullptr : scene->getChildren().front();
}

void writeLocalManifest(const fs::path& folder, const std::string& serverUrl) {
  fs::create_directories(folder);
  std::ofstream out(folder / "project_manifest_android.json", std::ios::trunc);
  out << "{\"version\":\"1\",\"remoteManifestUrl\":\"" << serverUrl
      << "/assets/project_manifest_android.json\",\"assets\":{}}\n";
}

class Player {
 public:
  Player(const HeadlessOptions& options, std::ostream& out) : options_(options), out_(out) {}

  HeadlessOutcome run() {
    const auto deadline = std::chrono::steady_clock::now() + options_.timeLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      kit::Director::getInstance()->step(kFrame);
      time_ += kFrame;
      if (auto outcome = look()) return *outcome;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    out_ << "failed: no progress within " << options_.timeLimit.count() << " s (scene " << scene_ << ")\n";
    return HeadlessOutcome::FAILED;
  }

 private:
  // One frame's look at the screen; an outcome ends the run.
  std::optional<HeadlessOutcome> look() {
    kit::Node* layer = runningLayer();
    if (!layer) return std::nullopt;
    if (layer->getName() != scene_) {
      scene_ = layer->getName();
      sceneSince_ = time_;
      out_ << "scene: " << scene_ << "\n";
    }
    if (auto outcome = messageBoxes(layer)) return outcome;
    if (auto* splash = dynamic_cast<ZDSceneSplashScreen*>(layer)) progress(splash);
    if (scene_ == "ZDSceneTitle") title(layer);
    if (scene_ == "ZDScenePrologue") prologue(layer);
    if (auto* play = dynamic_cast<ZDScenePlay*>(layer)) dig(play);
    if (scene_ == "ZDSceneHome") return home(layer);
    return std::nullopt;
  }

  // The dig: its floors as generated, the start display, then home again.
  void dig(ZDScenePlay* play) {
    if (!digSeen_) {
      digSeen_ = true;
      const ZDPlayData* record = ZDPlayData::getInstance();
      out_ << "dig: field " << record->fieldId << ", floors " << play->lastFloorIndex() + 1 << ", tools";
      for (int id : record->toolIds) out_ << " " << id;
      out_ << "\n";
      for (int floor = 0; floor <= play->lastFloorIndex(); ++floor) out_ << floorLine(play, floor) << "\n";
    }
    kit::ui::Widget* start = play->uiRoots.count("ScenePlayUi_002") ? play->uiRoots.at("ScenePlayUi_002") : nullptr;
    if (shown(start) && !startShown_) {
      startShown_ = true;
      out_ << "start display: " << textOf(findByName(start, "g_start_label")) << "\n";
    }
    tutorialMessage(play);
    if (play->isFinished) {
      results(play);
      return;
    }
    if (play->isBusy || play->isMining) return;
    if (routesTraced_ == 0) {
      out_ << "dig open: " << textOf(findByName(play, "g_label_kaisou")) << ", stamina " << play->getStamina() << "/"
           << play->getMaxStamina() << "\n";
    } else if (play->currentFloor() != floorDug_) {
      out_ << "floor: " << textOf(findByName(play, "g_label_kaisou")) << ", stamina " << play->getStamina() << "/"
           << play->getMaxStamina() << "\n";
    } else {
      return;
    }
    floorDug_ = play->currentFloor();
    ++routesTraced_;
    traceRoute(play);
  }

  // A tutorial's message is read and tapped away, once each time it shows.
  void tutorialMessage(ZDScenePlay* play) {
    kit::Node* frame = findByName(play, "g_msg_frame");
    if (!shown(frame)) {
      messageTapped_ = false;
      return;
    }
    if (messageTapped_ || frame->getOpacity() < 255) return;  // still fading in
    messageTapped_ = true;
    std::string text = textOf(findByName(frame, "msg"));
    std::replace(text.begin(), text.end(), '\n', ' ');
    out_ << "tutorial: " << text << "\n";
    tap(findByName(frame, "g_msg_frame_touch"));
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
    if (!finishSeen_) {
      finishSeen_ = true;
      out_ << "finish: minerals " << play->gainedItemIds.size() << ", stamina left " << play->getStamina() << "/"
           << play->getMaxStamina() << ", treasure " << play->treasureItemId << "\n";
    }
    kit::Node* overlay = findByName(play, "g_result_blackoverlay");
    if (play->resultTapState == 1 && !clearTapped_) {
      clearTapped_ = true;
      out_ << "tap: clear display\n";
      tap(overlay);
      return;
    }
    const std::string floorLabel = textOf(findByName(play, "g_result_label_floor"));
    if (play->resultTapState >= 3 && floorLabel != shownFloor_) {
      shownFloor_ = floorLabel;
      out_ << "result floor: " << floorLabel << "\n";
    }
    kit::Node* ok = findByName(play, "g_stso_result_btn_ok");
    if (leaving_ || !shown(ok)) return;
    leaving_ = true;
    out_ << "result experience: " << textOf(findByName(play, "g_result_exp_gained")) << ", shown " << play->shownExp
         << "\n";
    ZDUserData* user = ZDUserData::getInstance();
    out_ << "user data: exp " << user->getPlayerExp() << ", coins " << user->getCoin() << ", last cleared "
         << user->getData()->getString("lastClearedFieldId") << ", minerals";
    for (const auto& [id, count] : user->getUserMineralList()) out_ << " " << id << "x" << count;
    out_ << "\n";
    // The tutorial's own end is not played here: the host counts the field
    // as cleared, so that the next run goes towards the home.
    user->setFlag("tutorial_field_clear_100001", true);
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
    if (!readTerms()) return std::nullopt;
    if (gachaStep_ > 0) return gacha(scene);
    if (!homeReported_) {
      homeReported_ = true;
      out_ << "home page: " << scene->currentMenuName << "\n";
    }
    if (menuTaps_ == std::size(buttons)) {
      out_ << "every global-menu button answered: the run ends in the home\n";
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

  // The home's news refresh, which brings the event terms and the crystal
  // count, is not built yet: the host asks the server once, as it does.
  bool readTerms() {
    if (termsState_ == 2) return true;
    if (termsState_ == 0) {
      termsState_ = 1;
      zdsh_getNewsRemote([this](zdsh_NewsRemoteData data) {
        ZDSceneHome::termData = data.term;
        if (data.code == ZDGameCommon::ERROR_CODE_SUCCESS && data.dia >= 0) {
          ZDUserData::getInstance()->setDia(data.dia);
          ZDUserData::getInstance()->saveInBackground([] {});
        }
        std::set<std::string> ids;
        for (const auto& entry : ZDSceneHome::termData["gacha"]) ids.insert(entry.first);
        out_ << "terms: gacha";
        for (const std::string& id : ids) out_ << " " << id;
        out_ << "\n";
        termsState_ = 2;
      });
    }
    return false;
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
        tap(widget("g_stso_home_useitem_btn_ok"));
        ++gachaStep_;
        return std::nullopt;
      case 5:
      case 7: {  // a draw: medals first, then crystals
        printCounters();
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
          std::string drawn;
          for (size_t i = petsBefore_; i < pets.size(); ++i) drawn += (i > petsBefore_ ? ", " : "") + pets[i];
          out_ << "pets drawn: " << drawn << "\n";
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
    out_ << "failed: the run did not reach " << what << "\n";
    return HeadlessOutcome::FAILED;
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
      if (!wasVisible) {
        wasVisible = true;
        boxSince_ = time_;
        boxTapped_ = false;
        const std::string title = textOf(findByName(box, "title"));
        const std::string message = textOf(findByName(box, "label"));
        out_ << "message: " << (title.empty() ? "" : "[" + title + "] ") << message << "\n";
        for (const char* id : {"s013", "s171", "s172", "s151"}) {
          const std::string failure = QMStrings::getString(id);
          if (!failure.empty() && message.rfind(failure.substr(0, failure.find("__")), 0) == 0) {
            out_ << "failed: the game stopped on a message\n";
            return HeadlessOutcome::FAILED;
          }
        }
      }
      // A person reads the box, then takes its OK.
      if (!boxTapped_ && time_ - boxSince_ > 0.5f) {
        for (const char* ok : {"stso_btn_ok", "stso_btn_ok_red"}) {
          kit::Node* button = findByName(box, ok);
          if (shown(button)) {
            boxTapped_ = true;
            tap(button);
            break;
          }
        }
      }
      return std::nullopt;
    }
    return std::nullopt;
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
      tap(findByName(layer, "g_stso_title_btn_start"));
      return;
    }
    if (shown(names) && !nameSent_) {
      nameSent_ = true;
      auto* box = dynamic_cast<kit::ui::EditBox*>(findByName(findByName(layer, "g_title_text_name"), "editbox"));
      if (box) box->setText(options_.playerName);
      out_ << "name: " << options_.playerName << "\n";
      auto* terms = dynamic_cast<kit::ui::CheckBox*>(findByName(layer, "g_title_chk_kiyaku"));
      tap(terms);
      out_ << "terms: " << (terms && terms->isSelected() ? "agreed" : "not agreed") << "\n";
      tap(findByName(layer, "g_stso_title_btn_name_confirm"));
    }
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
  float time_ = 0;
  std::string scene_;
  float sceneSince_ = 0;
  std::map<std::string, bool> boxVisible_;
  float boxSince_ = 0;
  bool boxTapped_ = false;
  std::string progress_;
  bool startTapped_ = false;
  bool nameSent_ = false;
  float lastPageTap_ = 0;
  bool digSeen_ = false;
  bool startShown_ = false;
  bool leaving_ = false;
  int routesTraced_ = 0;
  int floorDug_ = -1;
  bool finishSeen_ = false;
  bool clearTapped_ = false;
  std::string shownFloor_;
  bool messageTapped_ = false;
  size_t menuTaps_ = 0;
  int termsState_ = 0;  // 0 not asked, 1 asked, 2 read
  int gachaStep_ = 0;   // 0 outside the gacha road
  size_t petsBefore_ = 0;
  float drawSince_ = 0;
  float lastMenuTap_ = 0;
  bool homeReported_ = false;
};

}  // namespace

HeadlessOutcome runHeadlessGame(const HeadlessOptions& options, std::ostream& out) {
  const fs::path run = fs::absolute(options.runFolder);
  fs::create_directories(run);
  QMAppConfig config = QMAppConfig::current();
  config.keyFile = options.keyFile;
  config.apiDomain = options.serverUrl;
  QMAppConfig::setCurrent(config);

  kit::FileUtils* files = kit::FileUtils::getInstance();
  files->setWritablePath(run.string() + "/");
  // The deployment's local manifest names this server; the rest comes from
  // the package.
  const fs::path deployment = run / "deployment";
  writeLocalManifest(deployment, options.serverUrl);
  files->setSearchPaths({deployment.string() + "/", fs::absolute(options.packageFolder).string() + "/"});

  zdsh_setHttpObserver([&out](const std::string& method, const std::string& endpoint, long status) {
    out << "request: " << method << " " << endpoint << " -> " << status << "\n";
  });
  ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_PLAY, [] { return ZDScenePlay::scene(); });
  ZDScenePlay::setTimingReporter([&out](const std::string& category, int64_t, const std::string& name,
                                        const std::string&) { out << "timing: " << category << " " << name << "\n"; });
  ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_HOME, [] { return ZDSceneHome::scene(); });

  // A phone screen of 1080 x 1920, as the glue reports it.
  kit::Director::getInstance()->setFrameSize(kit::Size(1080, 1920));
  qm_android_app_init(nullptr, nullptr);
  qmapp_application()->run();
  Player player(options, out);
  const HeadlessOutcome outcome = player.run();
  zdsh_setHttpObserver({});
  return outcome;
}

}  // namespace qmapp
