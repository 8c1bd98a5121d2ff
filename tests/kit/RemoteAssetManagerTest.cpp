/*
 * Runs asset updates against a real HTTP server in the same process and checks the events sent,
 * the paths requested and the files left on disk. The fixture works with three folders: the
 * package with its version 1 manifest, the remote folder the server mounts, and the storage folder
 * the manager fills. A test arranges these, calls make() for a manager and its listener, starts a
 * run with update() and steps it to its end with finish(). Events and requested paths pile up over
 * several runs, so a test that compares a later run by itself clears them first.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/Md5.h"
#include "kit/RemoteAssetManager.h"
#include "kit/Scheduler.h"
#include "tests/support/KitTestFixture.h"

using namespace kit;
namespace fs = std::filesystem;
using Code = RemoteAssetEvent::EventCode;

namespace {

const char* const kManifest = "project_manifest_android.json";

std::string md5(const std::string& bytes) {
  Md5 m;
  m.update(bytes.data(), bytes.size());
  return m.hex();
}

// Serves the test's "remote" folder on 127.0.0.1 and records the paths asked for.
class FolderServer {
 public:
  // The routes and the handler are set before the thread starts, so the accept loop does not run
  // while they change. The thread captures this, so the server has to stay at one address for its
  // whole life.
  explicit FolderServer(const fs::path& folder) {
    server_.set_mount_point("/", folder.string());
    // Keeps a download in flight for 300 ms, long enough for a test to release the manager in the
    // middle of a run.
    server_.Get("/slow/manifest.json", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content("{}", "application/json");
    });
    // Recorded before the answer is written: a logger runs after it, when the
    // client may already have read the answer and the test looked at the list.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      // The handler runs on the server's threads while the test reads the list from its own.
      std::lock_guard<std::mutex> lock(mutex_);
      paths_.push_back(req.path);
      // Lets the request go on to the mounted folder or the slow route; Handled would end it here
      // without the file.
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // Bound and listening from here on; connections wait for the accept loop.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the accept loop runs would be missed.
    for (int i = 0; i < 5000 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FolderServer() {
    // stop() makes listen_after_bind() return, which lets the join finish. The join must come
    // before the members are destroyed: the thread uses them, and destroying a joinable
    // std::thread ends the program.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Returns a copy made under the lock, so the caller can compare it while further requests
  // arrive.
  std::vector<std::string> paths() {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_;
  }
  void clearPaths() {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.clear();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

// Values copied out of one event, so that tests can compare them after the callback has returned.
struct Seen {
  Code code;
  std::string asset;
  std::string message;
  float percent;
};

class RemoteAssetManagerTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    remote = tempDir() / "remote";
    package = tempDir() / "package";
    storage = tempDir() / "arc";
    // The folder must exist before the server is made, because httplib refuses to mount a
    // directory that is not there.
    fs::create_directories(remote);
    server = std::make_unique<FolderServer>(remote);
    // Comes after the server, since the manifests contain its URL and the port is known only once
    // it is bound.
    lay();
  }

  // Fresh package, remote and storage folders.
  void lay() {
    fs::remove_all(storage);
    fs::remove_all(package);
    // Empties the remote folder but keeps the folder itself, which the running server has mounted.
    for (const auto& e : fs::directory_iterator(remote)) fs::remove_all(e.path());
    // The package: version 1 with a.txt and dir/b.txt.
    writeManifest(package / kManifest, "1", {{"a.txt", "old a"}, {"dir/b.txt", "b"}});
    // The remote: version 2 changes a.txt and adds "c d.bin".
    writeManifest(remote / kManifest, "2", {{"a.txt", "new a"}, {"dir/b.txt", "b"}, {"c d.bin", "c"}});
    qmtest::writeFile(remote / "a.txt", "new a");
    qmtest::writeFile(remote / "dir/b.txt", "b");
    qmtest::writeFile(remote / "c d.bin", "c");
    // The storage folder holds the unchanged asset already.
    qmtest::writeFile(storage / "dir/b.txt", "b");
  }
  void TearDown() override {
    // The listener goes first because its callback captures this fixture. A test that has already
    // dropped the listener or the manager must set the pointer to null, or it would be removed or
    // released twice.
    if (listener) Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    if (manager) manager->release();
    server.reset();
    KitTest::TearDown();
  }

  // Writes a manifest with the digest of the content given here, not of a file on disk, so a test
  // can promise bytes that the server does not deliver. An empty address stands for this server's
  // own manifest. The strings are joined without JSON escaping, so they must not contain quotes or
  // backslashes.
  void writeManifest(const fs::path& path, const std::string& version,
                     const std::vector<std::pair<std::string, std::string>>& assets,
                     const std::string& address = "") {
    std::string text = "{\"version\": \"" + version + "\", \"remoteManifestUrl\": \"" +
                       (address.empty() ? server->url(std::string("/") + kManifest) : address) +
                       "\", \"assets\": {";
    for (size_t i = 0; i < assets.size(); ++i)
      text += (i ? ", \"" : "\"") + assets[i].first + "\": {\"md5\": \"" + md5(assets[i].second) + "\"}";
    qmtest::writeFile(path, text + "}}");
  }

  // A manager made as the game makes it, with a listener that records events.
  void make() {
    // A second call drops the former pair and reads the same folders again, which is how the tests
    // play a restart of the app.
    if (listener) Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    if (manager) manager->release();
    manager = RemoteAssetManager::create((package / kManifest).string(), storage.string());
    // Keeps the manager alive across frames; the matching release is in make(), in TearDown() or
    // in the test itself.
    manager->retain();
    listener = EventListenerRemoteAssets::create(manager, [this](RemoteAssetEvent* e) {
      // Recorded before onEvent runs, so a hook already finds its own event in seen.
      seen.push_back({e->getEventCode(), e->getAssetId(), e->getMessage(), e->getPercent()});
      if (onEvent) onEvent(e);
    });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
  }

  // Steps frames until the manager's run has ended (ten seconds at most).
  void finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Steps at least one frame, even if the run is already over when the loop begins.
    do {
      Director::getInstance()->step(1.0f / 60);
      // Gives the download and the server real time; the director's own time comes from the step
      // above.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (manager->isUpdating() && std::chrono::steady_clock::now() < deadline);
    // A fatal failure here leaves only this helper, and the calling test goes on.
    ASSERT_FALSE(manager->isUpdating());
  }

  std::vector<Code> codes() const {
    std::vector<Code> out;
    for (const Seen& s : seen) out.push_back(s.code);
    return out;
  }
  bool leftovers() const {
    // The recursive iterator throws when its folder does not exist, and a missing folder holds no
    // partial files.
    if (!fs::exists(storage)) return false;
    for (const auto& e : fs::recursive_directory_iterator(storage))
      if (e.path().extension() == ".part") return true;
    return false;
  }

  fs::path remote, package, storage;
  std::unique_ptr<FolderServer> server;
  RemoteAssetManager* manager = nullptr;
  EventListenerRemoteAssets* listener = nullptr;
  std::vector<Seen> seen;
  std::function<void(RemoteAssetEvent*)> onEvent;
};

TEST_F(RemoteAssetManagerTest, DownloadsTheChangedAssetsAndAdoptsTheRemoteManifest) {
  make();
  ASSERT_NE(manager->getLocalManifest(), nullptr);
  EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1");
  Scheduler* queue = Director::getInstance()->getScheduler();
  manager->update();
  EXPECT_EQ(queue->awaitedWorkCount(), 1u) << "a run is awaited work";
  finish();
  EXPECT_EQ(queue->awaitedWorkCount(), 0u) << "until its last event";
  // Each asset gives an update and then a progress event. Only two of the three assets count, as
  // dir/b.txt is unchanged and already stored: 1 of 2 is 50 percent, 2 of 2 is 100.
  EXPECT_EQ(codes(), (std::vector<Code>{Code::NEW_VERSION_FOUND, Code::ASSET_UPDATED, Code::UPDATE_PROGRESSION,
                                        Code::ASSET_UPDATED, Code::UPDATE_PROGRESSION, Code::UPDATE_FINISHED}));
  EXPECT_EQ(seen[1].asset, "a.txt");
  EXPECT_EQ(seen[3].asset, "c d.bin");
  EXPECT_FLOAT_EQ(seen[2].percent, 50);
  EXPECT_FLOAT_EQ(seen[4].percent, 100);
  // Only the manifest and the two changed assets were fetched.
  EXPECT_EQ(server->paths(), (std::vector<std::string>{"/project_manifest_android.json", "/a.txt", "/c d.bin"}));
  EXPECT_EQ(qmtest::readFile(storage / "a.txt"), "new a");
  // The space is percent-encoded in the URL, but the recorded path and the stored file both have
  // the plain name.
  EXPECT_EQ(qmtest::readFile(storage / "c d.bin"), "c");
  EXPECT_FALSE(leftovers());
  EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2");

  // The next manager starts from the stored manifest and finds nothing to do.
  server->clearPaths();
  seen.clear();
  make();
  EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2");
  manager->update();
  finish();
  // Equal versions end the run after the manifest alone: one event, at 100 percent, and no asset
  // request.
  EXPECT_EQ(codes(), (std::vector<Code>{Code::ALREADY_UP_TO_DATE}));
  EXPECT_FLOAT_EQ(seen[0].percent, 100);
  EXPECT_EQ(server->paths(), (std::vector<std::string>{"/project_manifest_android.json"}));
}

// A remote manifest without an address of its own is stored without one:
// the next manager fetches from the server the package names now (the app
// was pointed at another server), while an address the remote manifest
// names itself is kept from then on.
TEST_F(RemoteAssetManagerTest, StoredManifestFollowsThePackagesServerUnlessTheRemoteNamedItsOwn) {
  // Leaves the address key out altogether when none is given, which writeManifest() cannot do. The
  // digest follows the version: version 2 promises the content a2, so every version needs its own
  // a.txt on the server that is to deliver it.
  auto writeRemote = [](const fs::path& path, const std::string& version, const std::string& address) {
    const std::string url = address.empty() ? "" : "\"remoteManifestUrl\": \"" + address + "\", ";
    qmtest::writeFile(path, "{\"version\": \"" + version + "\", " + url + "\"assets\": {\"a.txt\": {\"md5\": \"" +
                                md5("a" + version) + "\"}}}");
  };
  writeRemote(remote / kManifest, "2", "");
  qmtest::writeFile(remote / "a.txt", "a2");
  make();
  manager->update();
  finish();
  ASSERT_EQ(codes().back(), Code::UPDATE_FINISHED);
  // Checks the file itself, because the manifest in memory may well have an address taken from the
  // package.
  EXPECT_EQ(qmtest::readFile(storage / kManifest).find("remoteManifestUrl"), std::string::npos);

  // A second server on another port; the package now names it.
  const fs::path secondFolder = tempDir() / "second";
  fs::create_directories(secondFolder);
  FolderServer second(secondFolder);
  writeManifest(package / kManifest, "1", {{"a.txt", "a1"}}, second.url(std::string("/") + kManifest));
  writeRemote(secondFolder / kManifest, "3", "");
  qmtest::writeFile(secondFolder / "a.txt", "a3");
  seen.clear();
  make();
  ASSERT_NE(manager->getLocalManifest(), nullptr);
  // The local manifest is joined from two sources here: version 2 comes from storage, though the
  // package still says 1, and the address comes from the package.
  EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2");
  EXPECT_EQ(manager->getLocalManifest()->getRemoteManifestUrl(), second.url(std::string("/") + kManifest));
  manager->update();
  finish();
  ASSERT_EQ(codes().back(), Code::UPDATE_FINISHED);
  EXPECT_EQ(qmtest::readFile(storage / "a.txt"), "a3");
  EXPECT_EQ(second.paths(), (std::vector<std::string>{std::string("/") + kManifest, "/a.txt"}));

  // The second server's manifest sends the client back to the first one by
  // name: that address is stored and outranks the package's.
  writeRemote(secondFolder / kManifest, "4", server->url(std::string("/") + kManifest));
  // Asset URLs follow the address the manifest names, so a4 is laid on the first server. The
  // second still holds a3, which would fail the digest if it were fetched from there.
  qmtest::writeFile(remote / "a.txt", "a4");
  seen.clear();
  make();
  manager->update();
  finish();
  ASSERT_EQ(codes().back(), Code::UPDATE_FINISHED);
  // No update this time: the version and address must come from what the last run stored.
  make();
  EXPECT_EQ(manager->getLocalManifest()->getVersion(), "4");
  EXPECT_EQ(manager->getLocalManifest()->getRemoteManifestUrl(), server->url(std::string("/") + kManifest));
}

TEST_F(RemoteAssetManagerTest, EmptiedStorageGetsEveryAssetAgain) {
  // The stored manifest went with the folder, so the package's counts; its
  // unchanged dir/b.txt is fetched because the folder lacks it.
  fs::remove_all(storage);
  make();
  manager->update();
  finish();
  EXPECT_EQ(codes().back(), Code::UPDATE_FINISHED);
  EXPECT_EQ(server->paths(),
            (std::vector<std::string>{"/project_manifest_android.json", "/a.txt", "/c d.bin", "/dir/b.txt"}));
  EXPECT_EQ(qmtest::readFile(storage / "dir/b.txt"), "b");
}

TEST_F(RemoteAssetManagerTest, DigestMismatchKeepsTheOldFileUntilTheFailedAssetsComeRight) {
  // The manifest still promises the digest of "new a", so this content arrives complete but does
  // not match.
  qmtest::writeFile(remote / "a.txt", "tampered");
  qmtest::writeFile(storage / "a.txt", "old a");
  int retries = 0;
  onEvent = [&](RemoteAssetEvent* e) {
    // The game's way: a failed update asks for the failed assets again.
    if (e->getEventCode() == Code::UPDATE_FAILED && retries++ == 0) {
      // The file is put right before the retry starts, and the retry count lets this happen once,
      // so a second failure would end the run instead of looping. The retry starts inside the
      // event callback, so finish() finds the manager updating again and keeps stepping.
      qmtest::writeFile(remote / "a.txt", "new a");
      // From here on the list holds the requests of the retry only.
      server->clearPaths();
      e->getAssetManager()->downloadFailedAssets();
    }
  };
  make();
  manager->update();
  finish();
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen[1].code, Code::ERROR_UPDATING);
  EXPECT_EQ(seen[1].asset, "a.txt");
  EXPECT_EQ(seen[1].message, "digest mismatch");
  EXPECT_EQ(seen[5].code, Code::UPDATE_FAILED);
  ASSERT_EQ(retries, 1);
  // The retry fetched a.txt alone and finished the update.
  EXPECT_EQ(server->paths(), (std::vector<std::string>{"/a.txt"}));
  EXPECT_EQ(codes().back(), Code::UPDATE_FINISHED);
  EXPECT_EQ(qmtest::readFile(storage / "a.txt"), "new a");
  EXPECT_TRUE(manager->getFailedAssets().empty());
  EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2");
  EXPECT_FALSE(leftovers());
}

TEST_F(RemoteAssetManagerTest, FailedUpdateLeavesFilesAndManifestAsTheyWere) {
  fs::remove(remote / "c d.bin");  // 404
  qmtest::writeFile(storage / "a.txt", "old a");
  make();
  manager->update();
  finish();
  EXPECT_EQ(codes().back(), Code::UPDATE_FAILED);
  EXPECT_EQ(manager->getFailedAssets(), (std::vector<std::string>{"c d.bin"}));
  EXPECT_EQ(qmtest::readFile(storage / "a.txt"), "new a");  // verified assets are kept
  EXPECT_FALSE(fs::exists(storage / "c d.bin"));
  // The new manifest is stored only when all its assets have arrived; otherwise the next start
  // would take version 2 as complete with "c d.bin" missing.
  EXPECT_FALSE(fs::exists(storage / kManifest));
  EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1");
  // A later manager downloads only what is still missing.
  server->clearPaths();
  qmtest::writeFile(remote / "c d.bin", "c");
  make();
  manager->update();
  finish();
  EXPECT_EQ(codes().back(), Code::UPDATE_FINISHED);
  // The local manifest is still version 1 with the old digest of a.txt, yet a.txt is not requested
  // again. What spares it is the file in storage, which already matches the remote digest.
  EXPECT_EQ(server->paths(), (std::vector<std::string>{"/project_manifest_android.json", "/c d.bin"}));
}

TEST_F(RemoteAssetManagerTest, ManifestTroubleEndsTheRunWithItsCode) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    Code code;
  } cases[] = {
      {"no local manifest", [&] { fs::remove(package / kManifest); }, Code::ERROR_NO_LOCAL_MANIFEST},
      {"local manifest without address",
       [&] { qmtest::writeFile(package / kManifest, "{\"version\": \"1\"}"); }, Code::ERROR_NO_LOCAL_MANIFEST},
      {"remote manifest missing", [&] { fs::remove(remote / kManifest); }, Code::ERROR_DOWNLOAD_MANIFEST},
      {"server away",
       [&] { writeManifest(package / kManifest, "1", {}, "http://127.0.0.1:1/m.json"); },
       Code::ERROR_DOWNLOAD_MANIFEST},
      {"not http", [&] { writeManifest(package / kManifest, "1", {}, "file:///etc/passwd"); },
       Code::ERROR_DOWNLOAD_MANIFEST},
      {"remote not JSON", [&] { qmtest::writeFile(remote / kManifest, "<html>"); }, Code::ERROR_PARSE_MANIFEST},
      {"bad digest",
       [&] { qmtest::writeFile(remote / kManifest, R"({"version": "2", "assets": {"a": {"md5": "xyz"}}})"); },
       Code::ERROR_PARSE_MANIFEST},
      {"name leaving the folder",
       [&] { writeManifest(remote / kManifest, "2", {{"../escape.txt", "x"}, {"a.txt", "new a"}}); },
       Code::ERROR_PARSE_MANIFEST},
  };
  for (const Case& c : cases) {
    // Every case starts from a sound layout and breaks one thing. This has to happen before
    // make(), because the local manifest is already read when the manager is created.
    lay();
    seen.clear();
    c.arrange();
    make();
    manager->update();
    finish();
    // The whole list is compared, so the failure code must be the only event, with no
    // UPDATE_FAILED after it.
    EXPECT_EQ(codes(), (std::vector<Code>{c.code})) << c.what;
    // In the last case a.txt is listed properly next to the bad name, so this also checks that one
    // bad name turns down the whole manifest.
    EXPECT_FALSE(fs::exists(storage / "a.txt")) << c.what;
    // The storage folder is arc inside the temporary folder, so "../escape.txt" would land here.
    EXPECT_FALSE(fs::exists(tempDir() / "escape.txt")) << c.what;
  }
}

TEST(RemoteManifestTest, AssetNamesMustStayInsideTheStorageFolder) {
  struct Case {
    // A std::string, so that the name with a zero byte keeps its three characters; a plain literal
    // would end after the a. Whole path segments are judged, which is why "..a" passes while ".."
    // does not.
    std::string name;
    bool safe;
  } cases[] = {
      {"a.zip", true}, {"dir/sub/a.png", true}, {"..a", true}, {"日本語.txt", true},
      {"", false}, {"/etc/passwd", false}, {"..", false}, {"../a", false}, {"dir/../../a", false},
      {"dir\\a", false}, {std::string("a\0b", 3), false}, {"dir//a", false}, {"dir/", false}, {"./a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoteManifest::isSafeAssetName(c.name), c.safe) << c.name;

  RemoteManifest m;
  ASSERT_TRUE(m.parse(R"({"version": "3", "remoteManifestUrl": "http://h/p/m.json?x=1",
                          "assets": {"a b/ü.png": {"md5": "0123456789ABCDEF0123456789abcdef"}}})",
                      true));
  // Digests are accepted in either case and come back in lower case.
  EXPECT_EQ(m.getAssets().at("a b/ü.png").md5, "0123456789abcdef0123456789abcdef");
  // The base is the manifest's address up to its last slash, without the query. The space becomes
  // %20 and ü its two UTF-8 bytes, while the slash inside the name stays a separator.
  EXPECT_EQ(m.assetUrl("a b/ü.png"), "http://h/p/a%20b/%C3%BC.png");
  RemoteManifest again;
  // Writing and parsing again must lose nothing, since the stored manifest is what the next start
  // reads.
  ASSERT_TRUE(again.parse(m.toJson(), true));
  EXPECT_EQ(again.getVersion(), "3");
  EXPECT_EQ(again.getAssets().size(), 1u);
}

TEST_F(RemoteAssetManagerTest, ReleasedManagerStopsAndSendsNothingMore) {
  // The slow route makes sure that the run is still waiting for its manifest when the manager is
  // released.
  writeManifest(package / kManifest, "1", {}, server->url("/slow/manifest.json"));
  make();
  manager->update();
  Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
  listener = nullptr;
  // A listener of the released manager's name hears nothing.
  int heard = 0;
  // The event name has to be read while the manager is still alive. Listening by name needs no
  // manager, so this listener can outlast it and would hear a late event.
  auto* other = EventListenerCustom::create(manager->getEventName(), [&](EventCustom*) { ++heard; });
  Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(other, 1);
  manager->release();
  // Null, so that TearDown() does not release it a second time.
  manager = nullptr;
  // Sixty frames with 10 ms between them take at least 600 ms, twice the delay of the slow route,
  // so the late answer falls within the loop.
  for (int i = 0; i < 60; ++i) {
    Director::getInstance()->step(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(Director::getInstance()->getScheduler()->awaitedWorkCount(), 0u) << "a manager gone awaits nothing";
}

}  // namespace
