#pragma once
// Fixture for the home scene: the loopback scene fixture, the home layout of
// the sample game data (sample/game/, its texts aside) packed into the data
// archive beside the shared layout, and a recorder of the events the home
// sends; and the sample home layout with a feature's pages put in.
#include <picojson.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/ZDPlayData.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "home/ZDSceneHome.h"
#include "kit/ArchiveSettings.h"
#include "kit/Director.h"
#include "kit/Scene.h"
#include "kit/ui/Button.h"
#include "kit/ui/Text.h"
#include "tests/support/shell/LoopbackSceneFixture.h"

namespace qmtest {

inline std::filesystem::path sampleGameDir() { return sampleUiDir().parent_path() / "game"; }

// The sample home layout with the pages (and animations) of a fixture file
// {"pages":[...],"animations":[...]} in place of the sample's pages of the
// same names.
inline std::string homeLayoutWithPages(const std::filesystem::path& pagesFile) {
  picojson::value home, feature;
  EXPECT_TRUE(picojson::parse(home, readFile(sampleGameDir() / "SceneHomeUi_001.ExportJson")).empty());
  EXPECT_TRUE(picojson::parse(feature, readFile(pagesFile)).empty()) << pagesFile;
  picojson::array& pages = home.get("widget").get<picojson::object>()["children"].get<picojson::array>();
  for (const picojson::value& page : feature.get("pages").get<picojson::array>()) {
    const std::string name = page.get("name").to_str();
    pages.erase(std::remove_if(pages.begin(), pages.end(),
                               [&name](const picojson::value& old) { return old.get("name").to_str() == name; }),
                pages.end());
    pages.push_back(page);
  }
  picojson::array& animations = home.get<picojson::object>()["animations"].get<picojson::array>();
  for (const picojson::value& animation : feature.get("animations").get<picojson::array>()) {
    const std::string name = animation.get("name").to_str();
    animations.erase(std::remove_if(animations.begin(), animations.end(),
                                    [&name](const picojson::value& old) { return old.get("name").to_str() == name; }),
                     animations.end());
    animations.push_back(animation);
  }
  return home.serialize();
}

// The node's first descendant of the name (depth first); null when none.
inline kit::Node* findDescendant(kit::Node* node, const std::string& name) {
  if (!node) return nullptr;
  if (kit::Node* child = node->getChildByName(name)) return child;
  for (kit::Node* child : node->getChildren())
    if (kit::Node* found = findDescendant(child, name)) return found;
  return nullptr;
}
// The text of that descendant; "(no text NAME)" when it is no text widget.
inline std::string descendantText(kit::Node* node, const std::string& name) {
  auto* label = dynamic_cast<kit::ui::Text*>(findDescendant(node, name));
  return label ? label->getString() : "(no text " + name + ")";
}

class HomeSceneTest : public LoopbackSceneTest {
 protected:
  void SetUp() override {
    LoopbackSceneTest::SetUp();
    loadIdTexts({"s013", "s015", "s016", "s017", "s024", "s025", "s046", "s054", "s124", "s126", "s127", "s128",
                 "s172", "s003", "s151"});
    // The sample game data beside the shared layout, but the texts, which
    // the tests keep as their ids.
    // An extra entry takes the place of the sample's file of its name.
    auto replaced = [this](const std::string& name) {
      return std::any_of(extraEntries.begin(), extraEntries.end(), [&](const ZipEntry& e) { return e.name == name; });
    };
    std::vector<ZipEntry> game;
    for (const auto& file : std::filesystem::directory_iterator(sampleGameDir())) {
      const std::string name = file.path().filename().string();
      if (name != "Strings.plist" && !replaced(name)) game.push_back({name, readFile(file.path())});
    }
    game.insert(game.end(), extraEntries.begin(), extraEntries.end());
    archive = packArchive(game);
    kit::LoaderSettings::shared().armature.setZipInfo(archive, password());
    kit::LoaderSettings::shared().binaryLayout.setZipInfo(archive, password());
    QMCSVData::setZipInfo(archive, password());
    for (const char* name : {"GAME_EVENT_HOME_LAUNCHED", "GAME_EVENT_SHOW_MENU_FINISHED"}) {
      QMGameEvent::getInstance()->addListener(name, "HomeSceneTest", [this, name](void* data) {
        std::string event = name;
        if (data) event += std::string(":") + static_cast<const char*>(data);
        homeEvents.push_back(event);
      });
    }
    ZDSceneHome::bootTimestamp = -1;
    ZDPlayData::getInstance()->isBackFromPlay = false;
    ZDPlayData::getInstance()->fieldId.clear();
    ZDPlayData::getInstance()->categoryId.clear();
  }

  // A new home scene on screen (entered), and its layer.
  // Unless newsOnEntry is set, the home's refresh from the server is taken
  // as done for this visit, so that it does not run on entering.
  ZDSceneHome* enterHome() {
    kit::Scene* next = ZDSceneHome::scene();
    for (kit::Node* child : next->getChildren())
      if (auto* home = dynamic_cast<ZDSceneHome*>(child)) home->isNewsShown = !newsOnEntry;
    kit::Director::getInstance()->replaceScene(next);
    frames(1);
    for (kit::Node* child : next->getChildren())
      if (auto* home = dynamic_cast<ZDSceneHome*>(child)) return home;
    return nullptr;
  }

  // A player known to the loopback server, with its crystals, taken over by
  // the client; returns the player's number.
  int64_t seedServerPlayer(int64_t dia) {
    int64_t number = 0;
    server->withStore([&](qmserver::PlayerStore& store) {
      qmserver::Player player = store.addPlayer("seed", 5);
      player.dia = dia;
      store.savePlayer(player);
      user->setUserIdentifier(player.uuid);
      user->setUserNumber(std::to_string(player.number));
      number = player.number;
    });
    user->getData()->setInt("connection_seq", 5);
    user->setDia(static_cast<int>(dia));
    user->saveInBackground([] {});
    return number;
  }

  // Another player known to the server, with a leader pet (so that its
  // records are complete), no tool of its own, a score and a last activity.
  int64_t seedOtherPlayer(const std::string& name) {
    int64_t number = 0;
    server->withStore([&](qmserver::PlayerStore& store) {
      qmserver::Player p = store.addPlayer(name, 0);
      p.leaderPetId = "10000";
      p.leaderPetData = R"({"e":10})";
      p.leaderToolId = "0";
      p.score = "1500";
      p.updated = "2026-12-14 21:30:05";
      store.savePlayer(p);
      number = p.number;
    });
    return number;
  }

  // Empties the home's friend, request and follow data.
  static void clearFriendStatics() {
    ZDSceneHome::friendData.clear();
    ZDSceneHome::friendRequestData.clear();
    ZDSceneHome::followData.clear();
    ZDSceneHome::friendUserIdOrderByScore.clear();
    ZDSceneHome::friendUserIdOrderByCreated.clear();
    ZDSceneHome::followUserIdOrderByScore.clear();
    ZDSceneHome::followDataPlayInfoJson.clear();
    ZDSceneHome::newRequestUsers.clear();
    ZDSceneHome::newFriendUsers.clear();
  }

  static kit::ui::Widget* box(ZDSceneHome* home) { return zdsh_widget(home->widgetNameMap, "g_message_box"); }
  static bool boxShown(ZDSceneHome* home) { return box(home) && box(home)->isVisible(); }
  static std::string boxText(ZDSceneHome* home) {
    auto* label = box(home) ? box(home)->getChildByName<kit::ui::Text>("label") : nullptr;
    return label ? label->getString() : "";
  }
  // Taps the box's OK (or cancel) button and lets its hide animation end.
  void closeBox(ZDSceneHome* home, bool cancel = false) {
    tap(box(home)->getChildByName<kit::ui::Button>(cancel ? "stso_btn_cancel" : "stso_btn_ok"));
    advance(0.3);
  }
  // A touch on the widget (the touch-began buttons react as it begins).
  static void press(kit::ui::Widget* widget) { tap(widget); }

  std::vector<std::string> homeEvents;
  // Whether entering the home runs its refresh from the server.
  bool newsOnEntry = false;
  // More archive entries (window layouts of a feature, or files in place of
  // the sample's), set before SetUp.
  std::vector<ZipEntry> extraEntries;
};

}  // namespace qmtest
