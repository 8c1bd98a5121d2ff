/*
 * Runs the downloader against a loopback web server and checks which files it fetches, what it
 * leaves on disk and which code ends the run. A test describes the info file with setInfo() and
 * the files with serve(), then calls load(), which steps frames until the callback has come. The
 * server's handlers and the test share the answers and the recorded requests under one mutex. The
 * start and progress callbacks fill lists that show the order of the work. The temporary folder of
 * the base fixture is the cache folder, where downloaded files are looked for.
 */
#include "foundation/network/QMDownloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bridges/QMPlatformUtils.h"
#include "kit/FileUtils.h"
#include "kit/JniHelper.h"
#include "kit/network/HttpClient.h"
#include "server/GameServer.h"
#include "tests/support/foundation/HostJavaSideFixture.h"
#include "tests/support/LoopbackHttp.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// What the test's web server answers for one file name.
struct Served {
  std::string body;
  std::string digest;  // the "Md5" header, sent when withDigest holds
  // Without the header the downloader has nothing to hold the answer against, which is a case of
  // its own.
  bool withDigest = true;
  int status = 200;
};

class QMDownloaderTest : public qmtest::HostJavaSideTest {
 protected:
  void SetUp() override {
    HostJavaSideTest::SetUp();
    http.server().Get("/info", [this](const httplib::Request&, httplib::Response& res) {
      // Handlers run on the server's threads while the test may be changing the answers, so both
      // sides take the mutex.
      std::lock_guard<std::mutex> lock(mutex);
      res.status = infoStatus;
      res.set_content(info, "application/json");
    });
    http.server().Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex);
      // The raw target is kept, encoding included, and before the lookup, so that requests ending
      // in 404 are counted too.
      targets.push_back(req.target);
      auto found = served.find(req.get_param_value("filename"));
      if (found == served.end()) {
        res.status = 404;
        return;
      }
      res.status = found->second.status;
      if (found->second.withDigest) res.set_header("Md5", found->second.digest);
      res.set_content(found->second.body, "application/octet-stream");
    });
    // The handlers are in place before the server starts, and the addresses are built after it,
    // once the port is known.
    ASSERT_GT(http.start(), 0);
    downloader.setInfoFileURL(http.url("/info"));
    downloader.setDownloadURL(http.url("/file"));
    downloader.setStartDownloadCallback([this](const std::vector<QMDownloader::FILE_INFO>& files) {
      // Adds one list per run that gets as far as starting, so an index into `started` is the
      // number of such a run.
      started.push_back(files);
    });
    downloader.setProgressCallback([this](const std::string& name) { progress.push_back(name); });
  }
  void TearDown() override {
    // The client that sends the requests goes before the server that answers them.
    kit::network::HttpClient::destroyInstance();
    http.stop();
    HostJavaSideTest::TearDown();
  }

  void setInfo(const std::string& text, int status = 200) {
    std::lock_guard<std::mutex> lock(mutex);
    info = text;
    infoStatus = status;
  }
  // Serves the body under the name with its true digest.
  Served& serve(const std::string& name, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex);
    // The map keeps its entries in place, so the returned reference stays good when more files are
    // served. Callers change the digest or status through it without the lock, and so must do it
    // before load() sets requests going.
    Served& entry = served[name];
    // A name served again starts from the defaults, so an earlier status of 500 or a missing
    // digest does not stick.
    entry = Served{};
    entry.body = body;
    entry.digest = digest(body);
    return entry;
  }
  static std::string digest(const std::string& bytes) { return QMPlatformUtils::md5(bytes.data(), bytes.size()); }
  // An info entry for the name with the digest of the body.
  static std::string entry(const std::string& name, const std::string& body) {
    // The four elements are the name, the value for intInfo, the value for longInfo and the
    // digest.
    return R"([")" + name + R"(",1,2,")" + digest(body) + R"("])";
  }

  // Runs load and steps frames until its callback came; the codes it got.
  std::vector<QMDownloader::ERROR_CODE> load() {
    std::vector<QMDownloader::ERROR_CODE> codes;
    // The callback writes to a local vector, which is why the function waits for it before
    // returning.
    downloader.load([&](QMDownloader::ERROR_CODE code) { codes.push_back(code); });
    // After 10 s without a callback the codes stay empty, so the caller's comparison fails and the
    // test does not hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (codes.empty() && std::chrono::steady_clock::now() < end) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Anything more would come with the next answers.
    for (int i = 0; i < 20 && kit::network::HttpClient::getInstance()->pendingCount() > 0; ++i) frames(1);
    return codes;
  }
  Names startedNames(size_t run) const {
    Names names;
    // at() throws when the run never reached the start callback, which fails the test with no read
    // out of bounds.
    for (const auto& file : started.at(run)) names.push_back(file.filename);
    return names;
  }
  Names requested() {
    // Returns a copy, so the caller can compare it without holding the lock.
    std::lock_guard<std::mutex> lock(mutex);
    return targets;
  }
  fs::path cached(const std::string& name) const { return tempDir() / name; }

  qmtest::LoopbackHttp http;
  QMDownloader downloader;
  std::mutex mutex;
  std::string info = "[]";
  int infoStatus = 200;
  std::map<std::string, Served> served;
  Names targets;
  std::vector<std::vector<QMDownloader::FILE_INFO>> started;
  Names progress;
};

using Codes = std::vector<QMDownloader::ERROR_CODE>;

TEST_F(QMDownloaderTest, AnEmptyListSucceedsAfterAnEmptyStart) {
  EXPECT_EQ(load(), Codes{QMDownloader::SUCCEEDED});
  // The start callback is called even when there is nothing to fetch, so a caller can rely on it
  // before success.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(started[0].empty());
  EXPECT_TRUE(requested().empty());
}

TEST_F(QMDownloaderTest, AnInfoFileThatIsNoArrayOrUnreachableEndsTheRun) {
  // The case with status 500 has a valid list as its body, so the status is judged before the
  // text. None of the cases reaches the start callback.
  struct Case {
    std::string info;
    int status;
    QMDownloader::ERROR_CODE code;
  };
  const Case cases[] = {
      {R"({"a.png":"x"})", 200, QMDownloader::INFO_FORMAT_ERROR},
      {"[1, 2", 200, QMDownloader::INFO_FORMAT_ERROR},
      {"", 200, QMDownloader::INFO_FORMAT_ERROR},
      {"[]", 500, QMDownloader::HTTP_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info + " " + std::to_string(c.status));
    setInfo(c.info, c.status);
    EXPECT_EQ(load(), Codes{c.code});
  }
  EXPECT_TRUE(started.empty());
  // With the server gone there is no answer at all, which has its own code, apart from an answer
  // with a bad status.
  http.stop();
  EXPECT_EQ(load(), Codes{QMDownloader::CONNECTION_FAILED});
}

TEST_F(QMDownloaderTest, OnlyMissingAndDifferingFilesAreDownloaded) {
  const fs::path shipped = qmtest::makeTempDir("qmshipped");
  // Files shipped with the app are found through the search path, in a folder other than the
  // cache.
  kit::FileUtils::getInstance()->setSearchPaths({shipped.string()});
  qmtest::writeFile(cached("same.png"), "same");
  qmtest::writeFile(cached("old.png"), "old");
  qmtest::writeFile(shipped / "shipped.png", "shipped");
  qmtest::writeFile(shipped / "stale.png", "stale");
  serve("same.png", "same");
  serve("old.png", "new");
  serve("new.png", "brand new");
  serve("shipped.png", "shipped");
  serve("stale.png", "fresh");
  // "same.png" and "shipped.png" match their digests, "old.png" and "stale.png" differ, and
  // "new.png" is missing. "short.png" has three elements where four are needed and is passed over.
  // The long value of "big.png" is 2^53 + 1, which a double cannot hold, so it is written as text.
  setInfo("[" + entry("same.png", "same") + "," + entry("old.png", "new") + "," + entry("new.png", "brand new") +
          "," + entry("shipped.png", "shipped") + "," + entry("stale.png", "fresh") +
          R"(,["short.png",1,2],["big.png",7,"9007199254740993",")" + digest("big") + "\"]]");
  serve("big.png", "big");
  EXPECT_EQ(load(), Codes{QMDownloader::SUCCEEDED});
  // The files are fetched in the order of the info file.
  const Names expected{"old.png", "new.png", "stale.png", "big.png"};
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(startedNames(0), expected);
  EXPECT_EQ(started[0][3].intInfo, 7);
  EXPECT_EQ(started[0][3].longInfo, 9007199254740993LL);
  EXPECT_EQ(progress, expected);
  EXPECT_EQ(qmtest::readFile(cached("old.png")), "new");
  EXPECT_EQ(qmtest::readFile(cached("new.png")), "brand new");
  EXPECT_EQ(qmtest::readFile(cached("stale.png")), "fresh");
  // The newer file is written to the cache and the shipped one stays untouched. A shipped file
  // that already matches is not copied to the cache.
  EXPECT_EQ(qmtest::readFile(shipped / "stale.png"), "stale");
  EXPECT_FALSE(fs::exists(cached("shipped.png")));
  // Up to date now: the next run downloads nothing.
  progress.clear();
  EXPECT_EQ(load(), Codes{QMDownloader::SUCCEEDED});
  // This also shows that the cached "stale.png" is found ahead of the shipped one, which still
  // differs.
  EXPECT_TRUE(startedNames(1).empty());
  EXPECT_TRUE(progress.empty());
  fs::remove_all(shipped);
}

TEST_F(QMDownloaderTest, ANameWithASpaceIsSentEncoded) {
  serve("my file.png", "spaced");
  setInfo("[" + entry("my file.png", "spaced") + "]");
  EXPECT_EQ(load(), Codes{QMDownloader::SUCCEEDED});
  // The space becomes "%20", not "+", and the digest sent along is the one from the info file. On
  // disk the name keeps its space.
  EXPECT_EQ(requested(), Names{"/file?filename=my%20file.png&md5=" + digest("spaced")});
  EXPECT_EQ(qmtest::readFile(cached("my file.png")), "spaced");
}

TEST_F(QMDownloaderTest, NamesThatWouldLeaveTheCacheFolderAreSkipped) {
  const std::string outside = (tempDir().parent_path() / "qm-downloader-outside.png").string();
  // All these names are served, so a file that was wrongly requested would really be written and
  // show up below.
  for (const std::string& name : {std::string("../escape.png"), std::string("a/../../b.png"), outside,
                                  std::string("sub\\x.png"), std::string(""), std::string("a..b.png")}) {
    serve(name, "evil");
  }
  serve("good.png", "good");
  // The digest "x" matches no file, so these entries cannot drop out as up to date; only their
  // names keep them from being fetched. "a..b.png" would stay in the folder but is skipped as
  // well, because it contains "..".
  setInfo(R"([["../escape.png",0,0,"x"],["a/../../b.png",0,0,"x"],[")" + outside +
          R"(",0,0,"x"],["sub\\x.png",0,0,"x"],["nul\u0000.png",0,0,"x"],["",0,0,"x"],["a..b.png",0,0,"x"],)" +
          entry("good.png", "good") + "]");
  EXPECT_EQ(load(), Codes{QMDownloader::SUCCEEDED});
  EXPECT_EQ(startedNames(0), Names{"good.png"});
  EXPECT_EQ(requested().size(), 1u);
  EXPECT_FALSE(fs::exists(tempDir().parent_path() / "escape.png"));
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(qmtest::readFile(cached("good.png")), "good");
}

TEST_F(QMDownloaderTest, ADigestMismatchKeepsTheWrittenFileAndEndsTheRun) {
  // The header agrees with the info file and only the bytes differ, so the mismatch is found from
  // the content.
  serve("a.png", "tampered").digest = digest("original");
  serve("b.png", "b");
  setInfo("[" + entry("a.png", "original") + "," + entry("b.png", "b") + "]");
  EXPECT_EQ(load(), Codes{QMDownloader::MD5_MISMATCH});
  EXPECT_EQ(qmtest::readFile(cached("a.png")), "tampered");
  EXPECT_FALSE(fs::exists(cached("b.png")));
  // The failed file and the one after it both remain in the queue.
  EXPECT_EQ(downloader.getQueue().size(), 2u);
  // The written file differs from the info file: the next run fetches it again.
  serve("a.png", "original");
  EXPECT_EQ(load(), Codes{QMDownloader::SUCCEEDED});
  EXPECT_EQ(startedNames(1), (Names{"a.png", "b.png"}));
  EXPECT_EQ(qmtest::readFile(cached("a.png")), "original");
}

TEST_F(QMDownloaderTest, AnAnswerWithoutADigestLeavesTheEarlierFile) {
  qmtest::writeFile(cached("a.png"), "earlier");
  serve("a.png", "unchecked").withDigest = false;
  setInfo("[" + entry("a.png", "unchecked") + "]");
  EXPECT_EQ(load(), Codes{QMDownloader::MD5_MISMATCH});
  // A missing digest ends the run before anything is written, unlike a wrong one, which leaves the
  // new bytes on disk.
  EXPECT_EQ(qmtest::readFile(cached("a.png")), "earlier");
}

TEST_F(QMDownloaderTest, AFailedDownloadKeepsWhatCameBeforeAndTheNextRunResumes) {
  serve("a.png", "a");
  serve("b.png", "b").status = 500;
  serve("c.png", "c");
  setInfo("[" + entry("a.png", "a") + "," + entry("b.png", "b") + "," + entry("c.png", "c") + "]");
  EXPECT_EQ(load(), Codes{QMDownloader::HTTP_ERROR});
  EXPECT_EQ(qmtest::readFile(cached("a.png")), "a");
  EXPECT_FALSE(fs::exists(cached("b.png")));
  // Serving it again resets the status to 200. "a.png" now matches its digest, so the second run
  // starts at "b.png".
  serve("b.png", "b");
  EXPECT_EQ(load(), Codes{QMDownloader::SUCCEEDED});
  EXPECT_EQ(startedNames(1), (Names{"b.png", "c.png"}));
}

TEST_F(QMDownloaderTest, AFileThatCannotBeWrittenLeavesNoTemporaryFile) {
  serve("missing/a.png", "a");
  setInfo("[" + entry("missing/a.png", "a") + "]");
  // The folder "missing" does not exist and is not created for the file.
  EXPECT_EQ(load(), Codes{QMDownloader::FILE_WRITE_ERROR});
  serve("dir.png", "a");
  // A directory already has the name, so the finished file cannot take its place.
  fs::create_directories(cached("dir.png"));
  setInfo("[" + entry("dir.png", "a") + "]");
  EXPECT_EQ(load(), Codes{QMDownloader::FILE_WRITE_ERROR});
  EXPECT_TRUE(fs::is_directory(cached("dir.png")));
  for (const auto& file : fs::directory_iterator(tempDir())) {
    EXPECT_EQ(file.path().filename().string().find(".tmp"), std::string::npos) << file.path();
  }
}

TEST_F(QMDownloaderTest, ALocalFileWithoutADigestCountsAsDiffering) {
  qmtest::writeFile(cached("a.png"), "a");
  serve("a.png", "a");
  setInfo("[" + entry("a.png", "a") + "]");
  // The cached file equals the served one and would count as up to date, but its digest can no
  // longer be computed.
  ASSERT_TRUE(kit::JniHelper::unregisterStaticMethod("jp/quillmoor/proj7/QMPlatformUtils", "md5",
                                                     "(Ljava/lang/String;)Ljava/lang/String;"));
  // Without the file digest the download cannot be checked either.
  EXPECT_EQ(load(), Codes{QMDownloader::MD5_MISMATCH});
  EXPECT_EQ(startedNames(0), Names{"a.png"});
}

TEST_F(QMDownloaderTest, NothingHappensWithoutBothAddresses) {
  QMDownloader idle;
  idle.setInfoFileURL(http.url("/info"));
  bool called = false;
  // Only one of the two addresses is set, so load() returns without a request and without a
  // callback. A caller waiting for a code would get none.
  idle.load([&](QMDownloader::ERROR_CODE) { called = true; });
  frames(5);
  EXPECT_FALSE(called);
  EXPECT_EQ(kit::network::HttpClient::getInstance()->pendingCount(), 0u);
}

// The loopback game server has no single-file download; it serves the info
// file as one of its remote assets.
TEST_F(QMDownloaderTest, TheInfoFileComesFromTheGameServersAssets) {
  const fs::path assets = qmtest::makeTempDir("qmassets");
  qmserver::ServerOptions options;
  options.keyFile = (qmtest::fixturesDir() / "keys" / "TEST-ONLY-keys.json").string();
  options.assetFolder = assets.string();
  qmserver::GameServer game(options);
  std::string error;
  ASSERT_TRUE(game.start(&error)) << error;
  struct Case {
    std::string file;
    std::string content;  // "" : no such file
    QMDownloader::ERROR_CODE code;
  };
  const Case cases[] = {
      {"empty.json", "[]", QMDownloader::SUCCEEDED},
      {"object.json", R"({"files":[]})", QMDownloader::INFO_FORMAT_ERROR},
      {"missing.json", "", QMDownloader::HTTP_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Nothing is written for "missing.json", so the server has no such asset.
    if (!c.content.empty()) qmtest::writeFile(assets / c.file, c.content);
    // Only the info file's address moves to the game server. Downloads would still go to the
    // fixture's own server, where requested() would show them.
    downloader.setInfoFileURL(game.baseUrl() + "/assets/" + c.file);
    // Emptied for each case, so that the count below is 1 for a run that started and 0 for one
    // that did not.
    started.clear();
    EXPECT_EQ(load(), Codes{c.code});
    EXPECT_EQ(started.size(), c.code == QMDownloader::SUCCEEDED ? 1u : 0u);
  }
  EXPECT_TRUE(requested().empty());
  game.stop();
  fs::remove_all(assets);
}

}  // namespace
