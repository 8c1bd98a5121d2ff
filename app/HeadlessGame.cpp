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
    if (play->isBusy || play->isMining || leaving_) return;
    if (!routeTraced_) {
      routeTraced_ = true;
      out_ << "dig open: " << textOf(findByName(play, "g_label_kaisou")) << ", stamina " << play->getStamina() << "/"
           << play->getMaxStamina() << "\n";
      traceRoute(play);
      return;
    }
    if (play->currentFloor() == 0) return;
    leaving_ = true;
    out_ << "floor: " << textOf(findByName(play, "g_label_kaisou")) << "\n";
    out_ << "minerals: " << play->gainedItemIds.size();
    for (const std::string& id : play->gainedItemIds) out_ << " " << id;
    out_ << "\nstamina left: " << play->getStamina() << "/" << play->getMaxStamina() << "\n";
    // The dig's end and its results come later: the host leaves here and
    // counts the tutorial field as cleared, so that the next run goes
    // towards the home.
    ZDUserData::getInstance()->setFlag("tutorial_field_clear_100001", true);
    ZDUserData::getInstance()->saveInBackground([] {});
    out_ << "tap: home\n";
    play->goSceneHome(false);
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

  // A player's route on the top floor: the first column without a rock,
  // from its top cell straight down to the first row of the next floor.
  void traceRoute(ZDScenePlay* play) {
    int column = 0;
    for (; column < 5; ++column) {
      bool open = true;
      for (int row = 0; row <= 5; ++row) {
        ZDFieldObject* cell = play->field->getFieldObjectByPoint(column, row);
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
    touches->touchBegan(cellAt(column, 0), 0);
    for (int row = 1; row <= 5; ++row) touches->touchMoved(cellAt(column, row), 0);
    touches->touchEnded(cellAt(column, 5), 0);
    out_ << "route: column " << column << ", " << play->routeObjects.size() << " cells"
         << (play->isMining ? ", confirmed" : ", not confirmed") << "\n";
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
    lastMenuTap_ = time_;
    homeReported_ = false;
    return std::nullopt;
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
  bool routeTraced_ = false;
  bool messageTapped_ = false;
  size_t menuTaps_ = 0;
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
