#pragma once
// The scene fixture with the server client's document and a loopback game
// server on 127.0.0.1 (in-memory players, the test key material) that the
// client's address points at, and a wait that steps frames until the
// server's answers have been handled.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "kit/Director.h"
#include "server/GameServer.h"
#include "tests/support/shell/ServerClientFixture.h"

namespace qmtest {

// Over any scene fixture with the server client's members (see
// ServerClientTestOf).
template <class Base>
class LoopbackSceneTestOf : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    qmserver::ServerOptions options;
    options.keyFile = (fixturesDir() / "keys" / "TEST-ONLY-keys.json").string();
    options.testMode = true;
    server = std::make_unique<qmserver::GameServer>(options);
    std::string error;
    ASSERT_TRUE(server->start(&error)) << error;
    setServerAddress(server->baseUrl());
  }

  void TearDown() override {
    kit::Director::getInstance()->reset();
    if (server) server->stop();
    Base::TearDown();
  }

  // Loads a text table of the ids, each text its own id, and of the texts
  // given by id.
  void loadIdTexts(const std::vector<std::string>& ids, const std::map<std::string, std::string>& given = {}) {
    std::string texts = "<key>s020</key><string>とじる</string>";
    for (const std::string& id : ids) texts += "<key>" + id + "</key><string>" + id + "</string>";
    for (const auto& [id, text] : given) texts += "<key>" + id + "</key><string>" + text + "</string>";
    writeFile(this->tempDir() / "IdTexts.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key><dict>" +
                  texts + "</dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((this->tempDir() / "IdTexts.plist").string()));
  }

  // A player the server knows, registered here, with these crystals on
  // both sides.
  void registerWithCrystals(int dia, const std::string& name = "player") {
    qmserver::Player player;
    server->withStore([&](qmserver::PlayerStore& store) {
      player = store.addPlayer(name, 0);
      player.dia = dia;
      store.savePlayer(player);
    });
    this->registerPlayer(player.uuid, 0);
    this->user->setDia(dia);
  }
  // The crystals the server holds for the registered player.
  int serverDia() {
    int dia = -1;
    server->withStore(
        [&](qmserver::PlayerStore& store) { dia = store.playerByUuid(this->user->getUserIdentifier())->dia; });
    return dia;
  }

  // Steps frames, with a short wait each, until the condition holds; false
  // after about five seconds.
  bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000 && !condition(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      this->frames(1);
    }
    return condition();
  }

  std::unique_ptr<qmserver::GameServer> server;
};

using LoopbackSceneTest = LoopbackSceneTestOf<ServerSceneTest>;

}  // namespace qmtest
