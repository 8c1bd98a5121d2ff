// The splash scene's start chain against the loopback server: the archive
// folder and its version file, the archive copy, the first-run user, the
// version check's roads, the asset download and its failures.
#include <gmock/gmock.h>

#include <fstream>
#include <functional>

#include "StartUpFixture.h"
#include "data/ZDUserData.h"
#include "kit/Device.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/RemoteAssetManager.h"
#include "kit/ui/Button.h"
#include "platform/HostJavaSide.h"
#include "tests/support/foundation/DebugSwitchSupport.h"

using namespace qmtest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Adds access to the splash layer and the version file to the start-up fixture. The tests prepare
// the package, the remote folder or the server's switches first, call startSplash(), and then run
// the loop until the title or a message box appears.
class SplashTest : public StartUpTest {
 protected:
  // Null while another scene's layer is on show, so code that polls during a scene change has to
  // check it first.
  ZDSceneSplashScreen* splash() const { return dynamic_cast<ZDSceneSplashScreen*>(layer()); }
  std::string appVersionFile() const { return readFile(tempDir() / "appVerInfo.json"); }
  size_t storeOpens() const {
    size_t n = 0;
    for (const auto& call : qmhost::recordedCalls("QMPlatformUtils", "openURL")) n += call.args.size();
    return n;
  }
};

TEST_F(SplashTest, FirstStartCopiesTheArchiveAndSavesAFreshUserOnce) {
  // The folder must be absent at the outset, or this would not be a first start.
  ASSERT_FALSE(std::filesystem::exists(tempDir() / "arc"));
  startSplash();
  ASSERT_TRUE(reachTitle()) << sceneName();
  EXPECT_TRUE(std::filesystem::is_directory(tempDir() / "arc"));
  EXPECT_THAT(appVersionFile(), HasSubstr("\"app_version\":\"12\""));
  // Equal digests show that the copy matches the package's archive byte for byte.
  EXPECT_EQ(QMPlatformUtils::md5(archivePath()), QMPlatformUtils::md5((package() / "arc01.zip").string()));
  // The box with s170 belongs to the copying and is gone by the title, so the record of boxes seen
  // on the way is searched.
  EXPECT_TRUE(sawBox(text("s170")));
  ZDUserData* user = ZDUserData::getInstance();
  EXPECT_EQ(user->getToolIds(), std::vector<std::string>{"7010"});
  ASSERT_EQ(user->getUserPetIdsAll().size(), 1u);
  // The user's own pet id is not the pet's id, so it has to be looked up before comparing.
  EXPECT_EQ(user->getPetIdFromUserPetId(user->getUserPetIdsAll().front()), "10000");
  EXPECT_NE(user->getGachaSeed(), 1);
  // Saved once: a second save would have made the backup copy.
  EXPECT_TRUE(std::filesystem::exists(tempDir() / "ODUD"));
  EXPECT_FALSE(std::filesystem::exists(tempDir() / "ODUDB"));
  // The remote assets are in the archive folder, the keep-screen-on is off.
  EXPECT_EQ(readFile(tempDir() / "arc" / "extra" / "news.txt"), readFile(remote() / "extra" / "news.txt"));
  EXPECT_FALSE(kit::Device::isKeepScreenOn());
}

TEST_F(SplashTest, AnIntactArchiveIsNotCopiedAndAKnownUserIsNotSaved) {
  startSplash();
  ASSERT_TRUE(reachTitle());
  // Both write times are taken after the first start. A file written again by the second start
  // would get a later time, even with the same content.
  const auto copied = std::filesystem::last_write_time(archivePath());
  const auto saved = std::filesystem::last_write_time(tempDir() / "ODUD");
  // The first start did show the copying box, so the record is emptied before looking for its
  // absence.
  boxes.clear();
  kit::Director::getInstance()->replaceScene(ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_SPLASH));
  // The title of the first start may still be the current scene here. Without waiting for the
  // splash, reachTitle() could succeed at once on that old title.
  ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneSplashScreen"); }));
  ASSERT_TRUE(reachTitle());
  EXPECT_FALSE(sawBox(text("s170")));
  EXPECT_EQ(std::filesystem::last_write_time(archivePath()), copied);
  EXPECT_EQ(std::filesystem::last_write_time(tempDir() / "ODUD"), saved);
}

TEST_F(SplashTest, AChangedOrUnreadableAppVersionThrowsTheArchiveFolderAway) {
  // The first text holds another version than the app's 12, and the second cannot be parsed at
  // all. Both must lead to the same clearing of the folder.
  for (const char* stored : {"{\"app_version\":\"11\",\"kept\":1}", "not json"}) {
    SCOPED_TRACE(stored);
    writeFile(tempDir() / "arc" / "old-asset.txt", "from an earlier version");
    writeFile(tempDir() / "appVerInfo.json", stored);
    startSplash();
    ASSERT_TRUE(reachTitle());
    EXPECT_FALSE(std::filesystem::exists(tempDir() / "arc" / "old-asset.txt"));
    EXPECT_THAT(appVersionFile(), HasSubstr("\"app_version\":\"12\""));
    // Keys other than the version survive the update, which can be checked just for the text that
    // could be parsed.
    if (std::string(stored).find("kept") != std::string::npos) {
      EXPECT_THAT(appVersionFile(), HasSubstr("\"kept\":1"));
    }
    // The loop starts the splash again, so the director is put back to its initial state between
    // the rounds.
    kit::Director::getInstance()->reset();
  }
}

TEST_F(SplashTest, ADamagedCopyOfTheArchiveIsCopiedAgain) {
  const std::filesystem::path original = package() / "arc01.zip";
  // The largest entry's data: damage there leaves the directory readable.
  ZipEntryLayout largest;
  for (const ZipEntryLayout& entry : zipLayout(original))
    if (entry.compressedSize > largest.compressedSize) largest = entry;
  // The damage below begins 12 bytes into the entry's data and covers 64 bytes. The entry must be
  // larger than that, or the flips would spill into what follows it.
  ASSERT_GT(largest.compressedSize, 12u + 64u);
  const size_t size = std::filesystem::file_size(original);
  // A way to spoil the copy, with the label that names it when a check fails.
  struct Damage {
    const char* what;
    std::function<void(const std::filesystem::path&)> apply;
  };
  const Damage damages[] = {
      {"without the tuning table",
       [](const std::filesystem::path& copy) {
         // The replacement is a readable archive with the right password but another table inside,
         // so being able to open it is not enough to pass as intact.
         std::filesystem::remove(copy);
         // A failed ASSERT leaves this lambda and not the test, so the loop would still go on to
         // its digest check.
         ASSERT_TRUE(makeZip(copy, {{"Other.csv", "id\n1\n"}}, ZipOptions(zd_getArchivePassword())));
       }},
      {"64 bytes flipped in an entry",
       [&largest](const std::filesystem::path& copy) {
         for (size_t i = 0; i < 64; ++i) xorByteAt(copy, largest.dataOffset + 12 + i);
       }},
      {"truncated", [size](const std::filesystem::path& copy) { truncateTo(copy, size - 100); }},
      {"grown", [](const std::filesystem::path& copy) {
         // The length is given explicitly because the added bytes are zeros, which would end a
         // plain C string at once.
         std::ofstream(copy, std::ios::binary | std::ios::app) << std::string(10, '\0');
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    // The stored version matches the app's, so the folder is not thrown away for its version and
    // the damage is the one reason left for a new copy.
    writeFile(tempDir() / "appVerInfo.json", "{\"app_version\":\"12\"}");
    std::filesystem::create_directories(std::filesystem::path(archivePath()).parent_path());
    std::filesystem::copy_file(original, archivePath(), std::filesystem::copy_options::overwrite_existing);
    damage.apply(archivePath());
    // The archive's table of contents may be remembered from an earlier round. It is dropped so
    // that the start reads the damaged file itself.
    zdsh_dropZipTableOfContents(archivePath());
    // Makes sure that the damage took effect, since an unchanged file would make the rest of the
    // round meaningless.
    ASSERT_NE(QMPlatformUtils::md5(archivePath()), QMPlatformUtils::md5(original.string()));
    boxes.clear();
    startSplash();
    ASSERT_TRUE(reachTitle()) << sceneName();
    EXPECT_TRUE(sawBox(text("s170")));
    EXPECT_EQ(QMPlatformUtils::md5(archivePath()), QMPlatformUtils::md5(original.string()));
    kit::Director::getInstance()->reset();
  }
}

TEST_F(SplashTest, MaintenanceShowsItsEndAndAsksAgainAfterTheBoxIsClosed) {
  server->switches().setMaintenanceTimes("2026-01-01 00:00:00", "2026-01-01 06:00:00");
  // The fault applies to one request on this path, so the second version check gets a normal
  // answer.
  server->switches().set(qmserver::Fault::Maintenance, {"/usr/appver/do", 1});
  startSplash();
  ASSERT_TRUE(runUntil([] { return visibleBox() != nullptr; }));
  EXPECT_EQ(boxTitle(), text("s003"));
  EXPECT_THAT(boxMessage(), HasSubstr("2026-01-01 06:00:00"));
  steps(0.5);
  ASSERT_TRUE(tapBoxOk());
  // After 2.5 s of the 3 s wait the server must still have seen one request. The second arrives on
  // the way to the title.
  steps(2.5);  // the next try waits 3 s after the close
  EXPECT_EQ(server->requestCount("/usr/appver/do"), 1);
  ASSERT_TRUE(reachTitle());
  EXPECT_EQ(server->requestCount("/usr/appver/do"), 2);
}

TEST_F(SplashTest, TheConnectingOverlayShowsOnlyForAnAnswerSlowerThanThreeSeconds) {
  for (const int delayMillis : {0, 3000}) {
    SCOPED_TRACE(delayMillis);
    server->switches().setDelayMillis(delayMillis);
    server->switches().set(qmserver::Fault::Delay, {"/usr/appver/do", 1});
    bool overlay = false;
    startSplash();
    ASSERT_TRUE(runUntil([this, &overlay] {
      // Once seen, the overlay stays noted. It is hidden again before the title appears, so
      // looking at the end would miss it.
      overlay = overlay || shown(find(layer(), "g_home_con"));
      return onScene("ZDSceneTitle");
    }));
    // The real wait of 3 s is many frames of the loop's virtual time.
    EXPECT_EQ(overlay, delayMillis > 0);
    kit::Director::getInstance()->reset();
  }
}

TEST_F(SplashTest, AFailedCheckShowsTheNetworkErrorAndRetries) {
  server->switches().set(qmserver::Fault::Status500, {"/usr/appver/do", 1});
  startSplash();
  ASSERT_TRUE(runUntil([] { return visibleBox() != nullptr; }));
  EXPECT_EQ(boxMessage(), text("s013"));
  // The network error has no title, unlike the maintenance box, which carries one.
  EXPECT_EQ(boxTitle(), "");
  steps(0.5);
  ASSERT_TRUE(tapBoxOk());
  ASSERT_TRUE(reachTitle());
}

TEST_F(SplashTest, AnAppTooOldShowsTheStoreMessageForeverAndGoesNoFurther) {
  // The app is version 12, so a minimum of 13 makes it too old.
  server->switches().setMinimumVersions("13", "");
  startSplash();
  ASSERT_TRUE(runUntil([] { return visibleBox() != nullptr; }));
  EXPECT_EQ(boxMessage(), text("s172"));
  // Two rounds show that the message comes back after each close, and that each close opens the
  // store page once more.
  for (int close = 1; close <= 2; ++close) {
    steps(0.5);
    ASSERT_TRUE(tapBoxOk());
    // The box must be seen to go before waiting for the next one, or the second wait would be met
    // by the box just tapped.
    ASSERT_TRUE(runUntil([] { return visibleBox() == nullptr; }));
    ASSERT_TRUE(runUntil([] { return visibleBox() != nullptr; }));
    EXPECT_EQ(boxMessage(), text("s172"));
    EXPECT_EQ(qmhost::recordedCalls("QMPlatformUtils", "openURL").size(), static_cast<size_t>(close));
  }
  EXPECT_EQ(sceneName(), "ZDSceneSplashScreen");
  // The version check comes before the archive copy, so an app that is turned away has copied
  // nothing.
  EXPECT_FALSE(std::filesystem::exists(archivePath()));
}

TEST_F(SplashTest, ADigestMismatchIsRetriedTwiceThenReportedAndStartedAgain) {
  // The served file differs from the digest of the remote manifest.
  writeFile(remote() / "extra" / "news.txt", "changed on the server");
  startSplash();
  ASSERT_TRUE(runUntil([] { return visibleBox() && boxMessage() == QMStrings::getString("s013"); }, 30));
  // The counter is back at 0 by the time the error shows, so the attempt started from the box has
  // its own automatic retries.
  EXPECT_EQ(ZDSceneSplashScreen::getDownloadRetryCount(), 0);
  // The two automatic retries showed nothing: this is the first box.
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), text("s013")), 1);
  auto* ok = dynamic_cast<kit::ui::Button*>(find(visibleBox(), "stso_btn_ok"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->getTitleText(), text("s289"));
  // The file with the wrong digest must not stay in the archive folder, where it could be taken
  // for a good one.
  EXPECT_FALSE(std::filesystem::exists(tempDir() / "arc" / "extra" / "news.txt"));
  // The screen is still kept on, because the download has not finished and goes on from the box.
  EXPECT_TRUE(kit::Device::isKeepScreenOn());
  // The server is mended; closing the box starts a new attempt.
  std::filesystem::copy_file(sampleDir() / "remote" / "extra" / "news.txt", remote() / "extra" / "news.txt",
                             std::filesystem::copy_options::overwrite_existing);
  kit::RemoteAssetManager* first = splash()->getAssetsManager();
  ASSERT_NE(first, nullptr);
  // The test's own reference keeps the manager alive, so its count can still be read after the
  // splash has let go of it.
  first->retain();
  steps(0.5);
  ASSERT_TRUE(tapBoxOk());
  // The new attempt let go of the earlier manager.
  ASSERT_TRUE(runUntil([&] { return first->getReferenceCount() == 1; }));
  // Gives back the reference taken above. Nothing may use `first` after this.
  first->release();
  ASSERT_TRUE(reachTitle());
  EXPECT_EQ(readFile(tempDir() / "arc" / "extra" / "news.txt"), readFile(remote() / "extra" / "news.txt"));
}

TEST_F(SplashTest, EachNewDownloadAttemptReplacesTheEarlierAttemptsListener) {
  // The served file stays wrong, so every attempt ends in the box; after each
  // tap a new attempt starts, and the listeners must not pile up.
  writeFile(remote() / "extra" / "news.txt", "changed on the server");
  startSplash();
  kit::EventDispatcher* dispatcher = kit::Director::getInstance()->getEventDispatcher();
  // One listener count for each new attempt, taken shortly after it began. Equal numbers mean that
  // the earlier attempt's listener was removed.
  std::vector<size_t> listenersAtAttemptStart;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(runUntil([] { return visibleBox() && boxMessage() == QMStrings::getString("s013"); }, 30));
    // Held while the new attempt starts, so that the new manager cannot
    // take the freed one's address and look like the same.
    kit::RemoteAssetManager* earlier = splash()->getAssetsManager();
    ASSERT_NE(earlier, nullptr);
    earlier->retain();
    steps(0.5);
    ASSERT_TRUE(tapBoxOk());
    const bool replaced = runUntil([&] { return splash()->getAssetsManager() != earlier; });
    // Released before the assertion, because a failing ASSERT leaves the test and would keep the
    // reference forever.
    earlier->release();
    ASSERT_TRUE(replaced);
    // Lets the new attempt get under way before the listeners are counted.
    steps(0.1);
    listenersAtAttemptStart.push_back(dispatcher->listenerCount());
  }
  // The first count is the baseline. A listener left behind would make the second count one higher
  // and the third two higher.
  EXPECT_EQ(listenersAtAttemptStart[1], listenersAtAttemptStart[0]);
  EXPECT_EQ(listenersAtAttemptStart[2], listenersAtAttemptStart[0]);
}

TEST_F(SplashTest, AManifestThatCannotBeFetchedCountsAsAFailedAttempt) {
  // Without the manifest the download cannot learn what to fetch. This has to end in the same box
  // as a failed file.
  std::filesystem::remove(remote() / "project_manifest_android.json");
  startSplash();
  ASSERT_TRUE(runUntil([] { return visibleBox() && boxMessage() == QMStrings::getString("s013"); }, 30));
  // The manifest is put back while the box is open, so the attempt started by the tap can succeed.
  std::filesystem::copy_file(sampleDir() / "remote" / "project_manifest_android.json",
                             remote() / "project_manifest_android.json");
  steps(0.5);
  ASSERT_TRUE(tapBoxOk());
  ASSERT_TRUE(reachTitle());
}

TEST_F(SplashTest, WithoutUserDataDefaultsTheIOErrorOffersARestart) {
  // Builds the package without the named file, so that the first-run user has no defaults to start
  // from.
  makePackage({"DefaultUserData.json"});
  startSplash();
  ASSERT_TRUE(runUntil([] { return visibleBox() && boxMessage() == QMStrings::getString("s171"); }, 30));
  steps(0.5);
  ASSERT_TRUE(tapBoxOk());
  // The restart goes through the bridge scene. Waiting for it first matters, because the splash is
  // current before the restart too and the next wait would pass at once.
  ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneBridge"); }));
  ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneSplashScreen"); }));
}

TEST_F(SplashTest, AMissingPackageArchiveShowsTheIOError) {
  std::filesystem::remove(package() / "arc01.zip");
  startSplash();
  ASSERT_TRUE(runUntil([] { return visibleBox() && boxMessage() == QMStrings::getString("s171"); }, 30));
  // The failed copy must not leave a file behind that a later start would find.
  EXPECT_FALSE(std::filesystem::exists(archivePath()));
}

TEST_F(SplashTest, TheProgressLabelShowsTheWholePercentWithinRange) {
  startSplash();
  // The layer may not be the splash yet, and its widgets may not be named yet, so both are checked
  // on each turn before the label is fetched.
  ASSERT_TRUE(runUntil([this] { return splash() && splash()->getNodeNames().count("g_download_label_progress"); }));
  kit::Node* label = splash()->getNodeNames().at("g_download_label_progress");
  // The fraction is cut off and not rounded, so 37.9 shows 37%. Values outside the range are held
  // at its ends: -3 shows 0% and 250 shows 100%.
  for (const auto& [percent, shownText] :
       std::vector<std::pair<float, std::string>>{{100.7f, "100%"}, {37.9f, "37%"}, {0, "0%"}, {-3, "0%"}, {250, "100%"}}) {
    splash()->drawProgress(percent, percent);
    EXPECT_EQ(textOf(label), shownText) << percent;
  }
}

}  // namespace

namespace {

// The splash's development switches, turned on as a developer does: the
// package's "DefaultDebugConfig.plist" names them and "d.plist" in the
// writable folder sets them. A production build reads the same lists and
// starts as always.
class SplashDevelopmentTest : public SplashTest {
 protected:
  void TearDown() override {
    // The switches are dropped before the base fixture tears down, so that they do not carry over
    // into the next test.
    dropDebugSwitches(tempDir());
    SplashTest::TearDown();
  }
};

TEST_F(SplashDevelopmentTest, WithoutTheVersionCheckAnAppTooOldStillStarts) {
  // The switches have to be in place before the splash starts, since it reads them on its way to
  // the title.
  useDebugSwitches(package(), {{"強制更新をチェックしない", "1"}});
  server->switches().setMinimumVersions("13", "");
  startSplash();
#ifdef QM_DEVELOPMENT_BUILD
  // A development build skips the check and reaches the title although the server asks for version
  // 13. Without QM_DEVELOPMENT_BUILD the same switch has no effect and the store message stops the
  // start.
  ASSERT_TRUE(reachTitle()) << sceneName();
  EXPECT_FALSE(sawBox(text("s172")));
#else
  ASSERT_TRUE(runUntil([] { return visibleBox() != nullptr; }));
  EXPECT_EQ(boxMessage(), text("s172"));
  EXPECT_EQ(sceneName(), "ZDSceneSplashScreen");
#endif
}

TEST_F(SplashDevelopmentTest, TheDirectStartOpensTheSceneItNames) {
  useDebugSwitches(package(), {{"シーン直接起動", "ZDScenePrologue"}});
  startSplash();
#ifdef QM_DEVELOPMENT_BUILD
  // The named scene opens in a development build, while the other branch expects the ordinary road
  // to the title.
  EXPECT_TRUE(runUntil([this] { return onScene("ZDScenePrologue"); })) << sceneName();
#else
  EXPECT_TRUE(reachTitle()) << sceneName();
#endif
}

TEST_F(SplashDevelopmentTest, TheCacheSwitchEmptiesTheArchiveFolderAtEachStart) {
  // A full start comes first, so the archive and the version file are already in place. The second
  // start then has no version change that would empty the folder, and the switch alone decides
  // what happens to stale.txt.
  startToTitle();
  writeFile(tempDir() / "arc" / "stale.txt", "left by an earlier run");
  // Turned on after the first start, so that it acts on the second one.
  useDebugSwitches(package(), {{"起動時にアーカイブキャッシュを削除", "1"}});
  kit::Director::getInstance()->replaceScene(ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_SPLASH));
  // The splash must be current before waiting for the title, because the title of the first start
  // may still be showing.
  ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneSplashScreen"); }));
  ASSERT_TRUE(reachTitle()) << sceneName();
#ifdef QM_DEVELOPMENT_BUILD
  EXPECT_FALSE(std::filesystem::exists(tempDir() / "arc" / "stale.txt"));
#else
  EXPECT_TRUE(std::filesystem::exists(tempDir() / "arc" / "stale.txt"));
#endif
  // This holds in both builds: the archive is copied anew after the folder was emptied, or is
  // still there because nothing was removed.
  EXPECT_TRUE(std::filesystem::exists(archivePath())) << "the archive is copied again";
}

}  // namespace
