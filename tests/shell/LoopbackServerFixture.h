#pragma once
// The server client against the loopback game server: the server runs
// in-process on a free port of 127.0.0.1 in test mode with the test key
// material and an in-memory database, the app configuration points at it,
// and pump() steps frames (which deliver the HTTP client's answers) until a
// condition holds or a few seconds of real time have passed.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "data/ZDUserData.h"
#include "kit/Director.h"
#include "kit/network/HttpClient.h"
#include "kit/ui/Text.h"
#include "server/GameServer.h"
#include "ServerClientFixture.h"

namespace qmtest {

// Steps frames of 1/60 s until done() holds; false after `seconds` of real time.
inline bool pumpFrames(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    kit::Director::getInstance()->step(1.0f / 60.0f);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

template <class Base>
class LoopbackServerTestOf : public ServerClientTestOf<Base> {
 protected:
  void SetUp() override {
    ServerClientTestOf<Base>::SetUp();
    qmserver::ServerOptions options;
    options.keyFile = (fixturesDir() / "keys" / "TEST-ONLY-keys.json").string();
    // Test mode: the sync's clock switch ("/debug_ts/") is honoured.
    options.testMode = true;
    server = std::make_unique<qmserver::GameServer>(options);
    std::string error;
    ASSERT_TRUE(server->start(&error)) << error;
    setServerAddress(server->baseUrl());
  }

  void TearDown() override {
    kit::network::HttpClient::destroyInstance();
    if (server) server->stop();
    ServerClientTestOf<Base>::TearDown();
  }

  bool pump(const std::function<bool()>& done, double seconds = 10.0) { return pumpFrames(done, seconds); }
  // Steps frames until no request is waiting for its answer.
  bool settleRequests(double seconds = 10.0) {
    return pump([] { return kit::network::HttpClient::getInstance()->pendingCount() == 0; }, seconds);
  }

  // A player known to the server, with its crystals, taken over by the client.
  qmserver::Player seedPlayer(int64_t dia, int sequence = 5) {
    qmserver::Player player;
    server->withStore([&](qmserver::PlayerStore& store) {
      player = store.addPlayer("seed", sequence);
      player.dia = dia;
      store.savePlayer(player);
    });
    this->user->setUserIdentifier(player.uuid);
    this->user->setUserNumber(std::to_string(player.number));
    this->user->getData()->setInt("connection_seq", sequence);
    this->user->saveInBackground([] {});
    return player;
  }

  std::optional<qmserver::Player> serverPlayer(const std::string& uuid) {
    std::optional<qmserver::Player> player;
    server->withStore([&](qmserver::PlayerStore& store) { player = store.playerByUuid(uuid); });
    return player;
  }

  std::unique_ptr<qmserver::GameServer> server;
};

using LoopbackServerTest = LoopbackServerTestOf<UserDataStoreTest>;

// The texts of the server client's boxes beside those of the shared panels.
inline std::string serverClientStrings() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key><dict>"
         "<key>s003</key><string>メンテナンス中</string>"
         "<key>s013</key><string>通信エラー</string>"
         "<key>s014</key><string>数が合いません</string>"
         "<key>s020</key><string>とじる</string>"
         "<key>s151</key><string>__eddate__まで</string>"
         "</dict></dict></plist>";
}

// With a running scene that holds the shared layout (message boxes and the
// connecting overlay) and the texts of the server client.
class LoopbackUiTest : public LoopbackServerTestOf<SceneUiTest> {
 protected:
  void SetUp() override {
    LoopbackServerTestOf<SceneUiTest>::SetUp();
    writeFile(tempDir() / "ServerStrings.plist", serverClientStrings());
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "ServerStrings.plist").string()));
    ASSERT_NE(loadCommonLayout(), nullptr);
  }
  kit::ui::Widget* box(bool large) { return widgets.at(large ? "g_message_box_large" : "g_message_box"); }
  bool shown(bool large) { return box(large)->getParent()->isVisible(); }
  std::string boxText(bool large, const char* child) {
    return box(large)->getChildByName<kit::ui::Text>(child)->getString();
  }
  // Taps OK of the visible box and lets it close.
  void closeBox(bool large = false) {
    tap(box(large)->getChildByName<kit::ui::Widget>("stso_btn_ok"));
    frames(10);
  }
  bool connectingShown() { return widgets.at("g_home_con")->isVisible(); }
};

}  // namespace qmtest
