#pragma once
// Fixture for the start-up scenes: the loopback game server in-process (with
// a folder of remote assets), an app package in the temporary folder made
// from sample/ (its texts, the splash layout, the shared layout and the data
// archive "arc01.zip" packed with zip -P under the test key material's
// password), a local manifest naming the server, and a frame loop that
// steps the director in real time until a condition holds, bounded.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "ServerClientFixture.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "kit/Director.h"
#include "kit/FileUtils.h"
#include "kit/Scene.h"
#include "kit/ui/Text.h"
#include "server/GameServer.h"
#include "shell/ZDSceneBridge.h"
#include "shell/ZDSceneSplashScreen.h"
#include "tests/support/AssetTestFixture.h"
#include "tests/support/TouchInput.h"
#include "tests/support/ZipFixture.h"

namespace qmtest {

inline std::filesystem::path sampleDir() { return sampleUiDir().parent_path(); }

class StartUpTest : public ServerClientTest {
 protected:
  void SetUp() override {
    ServerClientTest::SetUp();
    resetAssetState();
    ZDSceneBridge::resetTips();
    ZDSceneSplashScreen::resetDownloadRetryCount();
    std::filesystem::copy(sampleDir() / "remote", remote(), std::filesystem::copy_options::recursive);
    qmserver::ServerOptions options;
    options.keys = QMKeyMaterial::deployment();
    options.assetFolder = remote().string();
    server = std::make_unique<qmserver::GameServer>(options);
    ASSERT_TRUE(server->start());
    setServerAddress(server->baseUrl());
    // The store of the fixture stays aside: the splash scene makes its own.
    std::filesystem::remove(tempDir() / "ODUD");
    std::filesystem::remove(tempDir() / "DefaultUserData.json");
    makePackage();
  }
  void TearDown() override {
    kit::Director::getInstance()->reset();
    if (server) server->stop();
    resetAssetState();
    zdsh_dropZipTableOfContents(archivePath());
    zdsh_setHttpObserver({});
    ServerClientTest::TearDown();
  }

  std::filesystem::path package() const { return tempDir() / "package"; }
  std::filesystem::path remote() const { return tempDir() / "remote"; }
  std::string archivePath() const { return (tempDir() / "arc" / "arc01.zip").string(); }

  // The package: sample/package and sample/ui as they are, the archive of
  // sample/game and sample/ui less the names left out, and the local manifest.
  void makePackage(const std::set<std::string>& leftOut = {}) {
    std::filesystem::remove_all(package());
    std::filesystem::create_directories(package());
    std::vector<ZipEntry> entries;
    for (const char* folder : {"package", "ui"})
      for (const auto& file : std::filesystem::directory_iterator(sampleDir() / folder))
        std::filesystem::copy(file.path(), package() / file.path().filename());
    for (const char* folder : {"game", "ui"})
      for (const auto& file : std::filesystem::directory_iterator(sampleDir() / folder))
        if (!leftOut.count(file.path().filename().string()))
          entries.push_back({file.path().filename().string(), readFile(file.path())});
    ASSERT_TRUE(makeZip(package() / "arc01.zip", entries, ZipOptions(zd_getArchivePassword())));
    writeLocalManifest();
    kit::FileUtils::getInstance()->setSearchPaths({package().string() + "/"});
  }
  void writeLocalManifest() {
    writeFile(package() / "project_manifest_android.json",
              "{\"version\":\"1\",\"remoteManifestUrl\":\"" + server->baseUrl() +
                  "/assets/project_manifest_android.json\",\"assets\":{}}");
  }

  void startSplash() { kit::Director::getInstance()->runWithScene(ZDSceneSplashScreen::scene()); }
  bool reachTitle(double seconds = 20) {
    return runUntil([this] { return onScene("ZDSceneTitle"); }, seconds);
  }
  // Runs the start chain to the title, so that every service exists.
  void startToTitle() {
    startSplash();
    ASSERT_TRUE(reachTitle()) << sceneName();
  }
  void replaceScene(kit::Scene* scene) { kit::Director::getInstance()->replaceScene(scene); }

  // Steps frames of 1/60 s (with a short real pause each, for the answers
  // of the server) until the condition holds; false after `seconds` of real
  // time. Every frame the visible message boxes are recorded.
  bool runUntil(const std::function<bool()>& condition, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      kit::Director::getInstance()->step(1.0f / 60);
      recordBox();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
  }
  // Steps `seconds` of virtual time.
  void steps(double seconds) {
    for (int i = 0; i < seconds * 60; ++i) {
      kit::Director::getInstance()->step(1.0f / 60);
      recordBox();
    }
  }

  // The first layer of the running scene.
  static kit::Node* layer() {
    kit::Scene* scene = kit::Director::getInstance()->getRunningScene();
    return scene && !scene->getChildren().empty() ? scene->getChildren().front() : nullptr;
  }
  static std::string sceneName() { return layer() ? layer()->getName() : ""; }
  bool onScene(const std::string& name) const { return sceneName() == name; }

  static kit::Node* find(kit::Node* node, const std::string& name) {
    if (!node) return nullptr;
    if (node->getName() == name) return node;
    for (kit::Node* child : node->getChildren())
      if (kit::Node* found = find(child, name)) return found;
    return nullptr;
  }
  static bool shown(kit::Node* node) {
    for (kit::Node* n = node; n; n = n->getParent())
      if (!n->isVisible()) return false;
    return node != nullptr;
  }
  // The visible message box (small or large), or null.
  static kit::Node* visibleBox() {
    for (const char* name : {"g_message_box", "g_message_box_large"})
      if (kit::Node* box = find(layer(), name); shown(box)) return box;
    return nullptr;
  }
  static std::string textOf(kit::Node* node) {
    auto* text = dynamic_cast<kit::ui::Text*>(node);
    return text ? text->getString() : "";
  }
  static std::string boxMessage() { return textOf(find(visibleBox(), "label")); }
  static std::string boxTitle() { return textOf(find(visibleBox(), "title")); }
  // Taps the box's OK button (normal or red); false without one.
  static bool tapBoxOk() {
    for (const char* name : {"stso_btn_ok", "stso_btn_ok_red"}) {
      kit::Node* button = find(visibleBox(), name);
      if (!shown(button)) continue;
      tapNode(button);
      return true;
    }
    return false;
  }
  static void tapNode(kit::Node* node) {
    const kit::Size& size = node->getContentSize();
    const kit::Vec2 p = node->convertToWorldSpace(kit::Vec2(size.width / 2, size.height / 2));
    touchDown(p);
    touchUp(p);
  }
  static std::string text(const std::string& id) { return QMStrings::getString(id); }
  bool sawBox(const std::string& message) const {
    return std::find(boxes.begin(), boxes.end(), message) != boxes.end();
  }

  std::unique_ptr<qmserver::GameServer> server;
  // The messages of the boxes shown so far, in order, once per showing.
  std::vector<std::string> boxes;

 private:
  void recordBox() {
    const std::string message = visibleBox() ? boxMessage() : "";
    if (!message.empty() && message != lastBox_) boxes.push_back(message);
    lastBox_ = message;
  }
  std::string lastBox_;
};

}  // namespace qmtest
