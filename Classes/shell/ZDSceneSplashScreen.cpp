/*
 * Takes the app from launch to its first real scene. start() resets the loaders, readies folders
 * and services and builds the hidden download UI; doMainSequence then plays the logo while a chain
 * of steps runs beside it: version check, archive copy, asset download, finish. Each step receives
 * the following one as `next` and calls it only on success; otherwise it asks again or restarts
 * the splash. logoFinished, uiFadeStarted and uiShown tie the animation to that chain. finish()
 * points the loaders at the archive, loads the user data and leaves.
 */
#include "shell/ZDSceneSplashScreen.h"

#include <algorithm>
#include <fstream>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAppReview.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/bridges/QMPurchase.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/services/QMUserDataLocal.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/ArchiveSettings.h"
#include "kit/Director.h"
#include "kit/FileUtils.h"
#include "kit/RemoteAssetManager.h"
#include "kit/Sprite.h"
#include "kit/ui/CSLoader.h"
#include "kit/ui/GUIReader.h"
#include "kit/ui/LayoutAnimation.h"
#include "kit/ui/Widget.h"
#include "shell/ZDAssetManager.h"
#include "shell/ZDSceneBridge.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDSceneTips.h"
#include "shell/ZDSceneTitle.h"
#include "shell/ZDServerAppVersion.h"
#include "shell/ZDServerPurchase.h"
#include "shell/ZDServerSync.h"
#include "shell/ZDTutorialPlayData.h"

namespace {

const char* const kAppVersionFile = "appVerInfo.json";

std::string writablePath() { return kit::FileUtils::getInstance()->getWritablePath(); }

// Directory calls get the path without its closing slash, "data/" as "data". File paths are built
// by appending to zd_getArchiveDir() itself, so that value has to keep the slash.
std::string archiveFolder() {
  std::string dir = zd_getArchiveDir();
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir;
}

// The store's public key: the store table masked byte by byte.
std::string storeKey() {
  const std::string& table = ZDGameCommon::STORE_KEY_TABLE();
  const std::string& mask = ZDGameCommon::XOR_KEY();
  std::string key(table.size(), '\0');
  for (size_t i = 0; i < table.size() && i < mask.size(); ++i) key[i] = static_cast<char>(table[i] ^ mask[i]);
  return key;
}

}  // namespace

kit::Scene* ZDSceneSplashScreen::scene() {
  kit::Scene* scene = kit::Scene::create();
  if (ZDSceneSplashScreen* layer = ZDSceneSplashScreen::create()) scene->addChild(layer);
  return scene;
}

ZDSceneSplashScreen* ZDSceneSplashScreen::create() { return zdsh_createLayer<ZDSceneSplashScreen>("ZDSceneSplashScreen"); }

bool ZDSceneSplashScreen::init() {
  if (!XTLayer::init()) return false;
  setName("ZDSceneSplashScreen");
  // Puts the work off to a scheduler tick, so that start() does not run inside create().
  scheduleOnce([this](float) { start(); }, 0, qm_getUKeyForSchedule());
  return true;
}

ZDSceneSplashScreen::ZDSceneSplashScreen() = default;

ZDSceneSplashScreen::~ZDSceneSplashScreen() { releaseAssetsManager(); }

void ZDSceneSplashScreen::start() {
  kit::LoaderSettings& loaders = kit::LoaderSettings::shared();
  // These settings are shared by the process, and the I/O error box can bring the splash back
  // after gameSetup has changed them. They are reset here because the archive they named may be
  // removed or replaced further down.
  loaders.layoutReader.qmIsSkipLoadingTextures = false;
  loaders.armatureReader.qmIsSkipLoadingTextures = false;
  loaders.sprite.clear();
  loaders.armature.clear();
  loaders.image.setZipInfo("", "");
  loaders.binaryLayout.setZipInfo("", "");
  QMCSVData::setZipInfo("", "");

  windowManager = QMUIWindowManager();
  kit::FileUtils* files = kit::FileUtils::getInstance();
  const picojson::object info = getAppVersionInfo();
  const std::string versionCode = QMPlatformUtils::getVersionCode();
  auto stored = info.find("app_version");
  // A missing or malformed record counts as a changed version too, so a first launch also takes
  // this branch.
  if (stored == info.end() || !stored->second.is<std::string>() || stored->second.get<std::string>() != versionCode) {
    // The folder is removed before the new version is recorded. If the app dies in between, the
    // old record remains and the next start clears the folder again.
    files->removeDirectory(archiveFolder());
    zdsh_dropZipTableOfContents(zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01));
    // Works on a copy of the stored object, so its other entries survive the rewrite.
    picojson::object updated = info;
    updated["app_version"] = picojson::value(versionCode);
    setAppVersionInfo(updated);
  }
  if (!files->isDirectoryExist(archiveFolder())) files->createDirectory(archiveFolder());
  loaders.binaryLayoutReader.qmEnableModefied = true;
  loaders.timelineReader.qmEnableModefied = true;

  std::vector<std::string> paths = files->getSearchPaths();
  // The splash can start more than once in a process; the check keeps the writable folder from
  // being added each time.
  if (std::find(paths.begin(), paths.end(), writablePath()) == paths.end()) {
    paths.push_back(writablePath());
    files->setSearchPaths(paths);
  }
  // Has to precede the first zdsh_debugSwitch query below.
  QMDebugConfig::createInstance("DefaultDebugConfig.plist", writablePath() + "d.plist");
  QMStrings::loadDataFromFile("Strings.plist");
  QMGameEvent::createInstance();
  if (zdsh_debugSwitch("起動時にアーカイブキャッシュを削除")) {
    files->removeDirectory(archiveFolder());
    files->createDirectory(archiveFolder());
  }
  QMSoundManager::createInstance();

  const kit::Size win = kit::Director::getInstance()->getWinSize();
  splashUi = kit::ui::CSLoader::createNode("Ui_SceneSplash.csb");
  splashUi->setName("Ui_SceneSplash.csb");
  qm_addGlobalName(nodeNames, splashUi);
  // 270 is half of the 540 wide design area that the logo holder uses as well; a window 640 wide
  // puts the UI at x = 50.
  splashUi->setPosition(win.width / 2 - 270, 0);
  // Stays hidden until fadeOutSSAndLoadUiIfNeeded. If neither a copy nor download progress needs
  // it, the logo is all the player sees.
  splashUi->setVisible(false);
  addChild(splashUi, 100);
  zdsh_setupLoadingLayout(splashUi, windowManager);
  qm_safeSetVisible(zdsh_findNode(nodeNames, "g_download_dlframe"), false);
  drawProgress(0, 0);

  if (!getChildByName("Ui_Common01")) {
    if (kit::ui::Widget* common = kit::ui::GUIReader::getInstance()->widgetFromJsonFile("Ui_Common01.ExportJson")) {
      common->setName("Ui_Common01");
      common->setPosition(win.width / 2 - common->getContentSize().width / 2, 0);
      qm_addGlobalWidgetName(widgets, common);
      qm_replaceLabelsToZDStr(common);
      qm_replaceImageToParticle(common);
      qm_addShadowAndOutlineToText(common, kit::Color4B(0, 0, 0, 255), kit::Size(2, -2), 0);
      // Depth 200 puts the message boxes above the download UI at 100; the closing fade in
      // finish() covers both at 1000.
      addChild(common, 200);
      // The layout holds several dialogs at once, so its direct children start hidden and are
      // shown when needed.
      for (kit::Node* child : common->getChildren()) child->setVisible(false);
    }
  }
  doMainSequence();
}

// The logo starts first because the steps behind it wait on logoFinished, which only its animation
// sets. The copy comes before the download, so the archive folder is filled when the asset manager
// starts.
void ZDSceneSplashScreen::doMainSequence() {
  showSplashScreen();
  doCheckAppUpdate([this] {
    doForAndroidArchiveFileCopy([this] { doAssetsDownload([this] { finish(); }); });
  });
}

void ZDSceneSplashScreen::finish() {
  // On false, gameSetup has already put up the I/O error box, and closing that box restarts the
  // splash.
  if (!gameSetup()) return;
  if (zdsh_debugSwitch("起動ロゴをスキップ")) {
    goNextScene();
    return;
  }
  const kit::Size win = kit::Director::getInstance()->getWinSize();
  kit::LayerColor* black = kit::LayerColor::create(kit::Color4B(0, 0, 0, 255), win.width, win.height);
  black->setOpacity(0);
  addChild(black, 1000);
  // The scene changes only when the black layer is opaque, after 0.3 s.
  black->runAction(kit::Sequence::create(kit::FadeIn::create(0.3f), kit::CallFunc::create([this] { goNextScene(); })));
}

// Builds the logo from a white backdrop and a centred 540 x 960 holder, with everything timed by
// actions. It returns at once, so the version check runs while the logo plays.
void ZDSceneSplashScreen::showSplashScreen() {
  const kit::Size win = kit::Director::getInstance()->getWinSize();
  const kit::Vec2 centre(win.width / 2, win.height / 2);
  kit::Sprite* white = kit::Sprite::create();
  white->setTextureRect(kit::Rect(0, 0, win.width, win.height));
  white->setPosition(centre);
  addChild(white);
  kit::Sprite* holder = kit::Sprite::create();
  holder->setTextureRect(kit::Rect(0, 0, 540, 960));
  holder->setPosition(centre);
  addChild(holder);
  const kit::Vec2 c(270, 480);
  auto add = [holder](const std::string& file, const kit::Vec2& position, const kit::Vec2& anchor) {
    kit::Node* sprite = kit::Sprite::create(file);
    // An empty node stands in for a missing image. The actions still run on it, which matters for
    // the name logo: its last action is what sets logoFinished.
    if (!sprite) sprite = kit::Node::create();
    sprite->setPosition(position);
    sprite->setAnchorPoint(anchor);
    holder->addChild(sprite);
    return sprite;
  };
  kit::Node* name = add("Splash_Logo_Name.png", c, kit::Vec2(0.5f, 0.5f));
  name->setOpacity(0);
  // Sets the length of the logo: 1.0 + 0.8 + 1.4 = 3.2 s until logoFinished. Each step that polls
  // the flag waits at least that long.
  name->runAction(kit::Sequence::create(kit::DelayTime::create(1.0f), kit::FadeIn::create(0.8f),
                                        kit::DelayTime::create(1.4f),
                                        kit::CallFunc::create([this] { logoFinished = true; })));
  // Offsets are taken from the holder's centre (270, 480); the first paint blot sits at (339.5,
  // 428.5). The circles further down reuse these points.
  const kit::Vec2 paintAt[3] = {c + kit::Vec2(69.5f, -51.5f), c + kit::Vec2(123, -8), c + kit::Vec2(52.5f, 29)};
  const kit::Vec2 paintAnchor[3] = {{0.477f, 0.505f}, {0.502f, 0.491f}, {0.576f, 0.491f}};
  const float paintWait[3] = {1.11f, 1.31f, 1.41f};
  for (int i = 0; i < 3; ++i) {
    kit::Node* paint = add("Splash_Logo_Paint" + qm_itos(i + 1) + ".png", paintAt[i], paintAnchor[i]);
    paint->setScale(0);
    paint->runAction(kit::Sequence::create(kit::DelayTime::create(paintWait[i]),
                                           kit::EaseOut::create(kit::ScaleTo::create(0.6f, 1), 4)));
  }
  // Added after the paint, so the frog is drawn over the blots.
  add("Splash_Logo_Frog.png", c, kit::Vec2(0.5f, 0.5f));
  // Each circle ends just before its blot appears: the first waits 0.3 s and shrinks for 0.8 s,
  // gone at 1.1 s, and the first blot starts at 1.11 s. The other pairs meet at 1.3 and 1.31 s,
  // then 1.4 and 1.41 s. Changing one table means changing the other.
  const float circleWait[3] = {0.3f, 0.5f, 0.6f};
  for (int i = 0; i < 3; ++i) {
    kit::Node* circle = add("Splash_Logo_Circle" + qm_itos(i + 1) + ".png", paintAt[i], kit::Vec2(0.5f, 0.5f));
    circle->setOpacity(0);
    circle->runAction(kit::Sequence::create(
        kit::DelayTime::create(circleWait[i]),
        kit::Spawn::create(kit::FadeIn::create(0.2f), kit::EaseOut::create(kit::ScaleTo::create(0.8f, 0.2f), 2)),
        kit::RemoveSelf::create()));
  }
}

// Asks the server whether this app version may still run. Only a good answer without a required
// update calls `next`; an error shows a box and repeats the check 3 s after it closes, for as long
// as it takes.
void ZDSceneSplashScreen::doCheckAppUpdate(Next next) {
  if (zdsh_debugSwitch("強制更新をチェックしない")) {
    next();
    return;
  }
  zdsh_checkAppVersion(
      widgets,
      [this, next](zdsh_AppVersionData data) {
        qm_actionSafeStop(ZDSH_COMMON_LAYOUT_FILE, "通信中出現");
        // The lookup allows for a common layout that failed to load, where the name is absent.
        qm_safeSetVisible(widgets.count("g_home_con") ? widgets.at("g_home_con") : nullptr, false);
        // Also cancels the pending 3 s timer, so a quick answer never brings up the connecting
        // display.
        removeChildByName("checkAppUpdateLoadingIcon");
        if (data.updateRequired) {
          showStoreMessage();
        } else {
          next();
        }
      },
      [this, next](zdsh_defaultHttpRequestErrorData error) {
        zdsh_hideConnecting(widgets);
        removeChildByName("checkAppUpdateLoadingIcon");
        auto retry = [this, next](bool) { qm_delay(3, [this, next] { doCheckAppUpdate(next); }, this); };
        // Maintenance gets its own text with the announced end time filled in; other errors share
        // the general connection message. Both use the same retry.
        if (error.code == ZDGameCommon::ERROR_CODE_MAINTENANCE) {
          zdsh_MessageBoxParameter box;
          box.title = QMStrings::getString("s003");
          box.message = QMStrings::getString("s151", {"__eddate__", error.maintenanceEnd});
          zdsh_showMessageBox(widgets, box, retry);
        } else {
          zdsh_MessageBoxParameter box;
          box.message = QMStrings::getString("s013");
          zdsh_showMessageBox(widgets, box, retry);
        }
      });
  removeChildByName("checkAppUpdateLoadingIcon");
  kit::Node* loading = qm_createEmptyNode("checkAppUpdateLoadingIcon");
  addChild(loading);
  // The connecting display appears only when the answer takes longer than 3 s; the timer belongs
  // to this node and goes with it.
  loading->scheduleOnce([this](float) { zdsh_showConnecting(widgets); }, 3, "showConnecting");
}

// A dead end by design of the flow: `next` is not passed in, and the box returns 3 s after the
// store page was opened. The start continues only with another app version.
void ZDSceneSplashScreen::showStoreMessage() {
  zdsh_MessageBoxParameter box;
  box.message = QMStrings::getString("s172");
  box.okLabel = QMStrings::getString("s054");
  zdsh_showMessageBox(widgets, box, [this](bool) {
    QMPlatformUtils::openURL(ZDGameCommon::STORE_URL());
    qm_delay(3, [this] { showStoreMessage(); }, this);
  });
}

// Makes sure the archive folder holds a usable copy of the game archive before the download looks
// at it. A copy that passes both checks is kept and `next` runs at once, without any UI.
void ZDSceneSplashScreen::doForAndroidArchiveFileCopy(Next next) {
  kit::FileUtils* files = kit::FileUtils::getInstance();
  const std::string name = ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01;
  // The writable folder is on the search path, so a file left directly in it could be picked as
  // the copy source by fullPathForFilename.
  if (files->isFileExist(writablePath() + name)) files->removeFile(writablePath() + name);
  std::vector<std::string> copies;
  for (const std::string& archive : {name}) {
    const std::string destination = zd_getArchiveDir() + archive;
    if (files->isFileExist(destination)) {
      // A copy damaged in place is copied again, as a truncated one is.
      if (zdsh_isFileExistInZip(destination, "GameParameter.csv") &&
          zdsh_isArchiveCopyIntact(destination, files->fullPathForFilename(archive), zd_getArchivePassword()))
        continue;
      files->removeFile(destination);
      zdsh_dropZipTableOfContents(destination);
    }
    copies.push_back(archive);
  }
  if (copies.empty()) {
    next();
    return;
  }
  fadeOutSSAndLoadUiIfNeeded([this, copies, next] {
    zdsh_MessageBoxParameter box;
    box.message = QMStrings::getString("s170");
    box.okLabel = "";
    zdsh_showMessageBox(widgets, box, [](bool) {});
    // copyArchives reads and writes whole files without yielding, so the half second lets the box
    // be drawn before the screen stands still.
    qm_delay(0.5f, [this, copies, next] { copyArchives(copies, next); }, this);
  });
}

// Copies each archive through memory and checks the result on disk. The first failure ends the run
// with the I/O error box, and `next` is called only when all copies passed.
void ZDSceneSplashScreen::copyArchives(std::vector<std::string> names, Next next) {
  kit::FileUtils* files = kit::FileUtils::getInstance();
  for (const std::string& name : names) {
    const std::string source = files->fullPathForFilename(name);
    const std::string destination = zd_getArchiveDir() + name;
    std::string bytes;
    // Source and destination can coincide because the name is resolved through the search paths; a
    // file cannot be renewed from itself.
    if (source.empty() || source == destination || !files->readFile(source, bytes) || bytes.empty()) {
      showIOError();
      return;
    }
    {
      std::ofstream out(destination, std::ios::binary | std::ios::trunc);
      if (!out.is_open()) {
        showIOError();
        return;
      }
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.flush();
      if (!out) {
        // Closed before the removal, so that no half-written archive stays behind for the next
        // start to find.
        out.close();
        files->removeFile(destination);
        showIOError();
        return;
      }
    }
    // The cached table of contents describes the file that was there before, so it goes before
    // anyone opens the new one.
    zdsh_dropZipTableOfContents(destination);
    // Compares the bytes in memory with the file read back. The stream's block has ended by now,
    // so the file is closed and complete.
    if (QMPlatformUtils::md5(bytes.data(), bytes.size()) != QMPlatformUtils::md5(destination)) {
      files->removeFile(destination);
      showIOError();
      return;
    }
  }
  zdsh_hideMessageBox(widgets, [] {});
  qm_doNextFrame(next, this);
}

void ZDSceneSplashScreen::showIOError() {
  // The box keeps its OK button: its close restarts the start chain.
  zdsh_MessageBoxParameter box;
  box.message = QMStrings::getString("s171");
  // Captures nothing, as the scene that showed the box is the one being replaced.
  zdsh_showMessageBox(widgets, box, [](bool) {
    kit::Director::getInstance()->replaceScene(ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_SPLASH));
  });
}

// Brings up the download UI once the logo has finished, then calls `next`. The logo is not faded
// out: the UI fades in above it over 0.3 s, and uiShown is set at the end of that fade.
void ZDSceneSplashScreen::fadeOutSSAndLoadUiIfNeeded(Next next) {
  // Set before the wait for the logo, not after the fade, so progress events arriving meanwhile
  // see that a fade is already on its way.
  uiFadeStarted = true;
  auto fadeIn = [this, next] {
    splashUi->setVisible(true);
    splashUi->setOpacity(0);
    splashUi->runAction(kit::Sequence::create(kit::FadeIn::create(0.3f), kit::CallFunc::create([this, next] {
      uiShown = true;
      next();
    })));
  };
  if (logoFinished) {
    fadeIn();
    return;
  }
  kit::Node* checker = qm_createEmptyNode("checker");
  addChild(checker);
  checker->schedule(
      [this, checker, fadeIn](float) {
        if (!logoFinished) return;
        checker->removeFromParent();
        fadeIn();
      },
      0.1f, "checker");
}

// Runs after the download because it reads from the archive the download may have replaced.
// Loaders come first, then strings, parameters and settings, and the user data last. Returns false
// when the user data could not be made.
bool ZDSceneSplashScreen::gameSetup() {
  const std::string password = zd_getArchivePassword();
  const std::string aesKey = qm_makeSecretKeyForAES(ZDGameCommon::KEY_ARRAY_2(), ZDGameCommon::XOR_KEY());
  const bool looseFiles = zdsh_debugSwitch("zipデータを利用しない");
  kit::LoaderSettings& loaders = kit::LoaderSettings::shared();
  if (!zdsh_debugSwitch("UIデータ読み込み時にテクスチャを読み込む")) loaders.layoutReader.qmIsSkipLoadingTextures = true;
  if (!zdsh_debugSwitch("Animationデータ読み込み時にテクスチャを読み込む"))
    loaders.armatureReader.qmIsSkipLoadingTextures = true;
  const std::string archive = looseFiles ? "" : zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01);
  const std::string zipPassword = looseFiles ? "" : password;
  // With loose files, the sprite and armature settings stay as start() cleared them.
  if (!looseFiles) {
    loaders.sprite.setZipInfo(archive, password);
    loaders.armature.setZipInfo(archive, password);
  }
  loaders.image.setZipInfo(archive, zipPassword);
  loaders.binaryLayout.setZipInfo(archive, zipPassword);
  loaders.timeline.setZipInfo(archive, zipPassword);
  QMCSVData::setZipInfo(archive, zipPassword);
  // start() loaded the bundled strings for its own messages; this replaces them with those of the
  // archive now in place.
  if (looseFiles) {
    QMStrings::loadDataFromFile("Strings.plist");
  } else {
    QMStrings::loadDataFromZip(archive, "Strings.plist", password);
  }
  kit::FileUtils* files = kit::FileUtils::getInstance();
  // The sync compares the installed game data with the server's minimum.
  zdsh_setGameDataVersionReader(zdsh_readInstalledGameDataVersion);
  QMGameParameter::createInstance(archive, looseFiles ? files->fullPathForFilename("GameParameter.csv") : "GameParameter.csv",
                                  zipPassword);
  QMUserConfig::createInstance("DefaultUserConfig.json", writablePath() + "UserConfig.json", archive, zipPassword);
  std::string userFileName = "ODUD";
  std::string key = aesKey;
  // The switch changes file name and key together, so plain data is never read from, or written
  // to, the encrypted file's name.
  if (zdsh_debugSwitch("暗号化されていないユーザデータを読み込む")) {
    userFileName = "userdata.json";
    key = "";
  }
  const std::string userFile = zdsh_debugSwitch("バンドルされたユーザデータを使用する")
                                   ? files->fullPathForFilename(userFileName)
                                   : writablePath() + userFileName;
  QMUserDataLocal::createInstance(archive, looseFiles ? files->fullPathForFilename("DefaultUserData.json") : "DefaultUserData.json",
                                  zipPassword, userFile, key);
  bool userDataReady = false;
  // The callback has to run before this call returns: it writes to a local variable by reference,
  // and the flag is tested straight afterwards.
  QMUserDataLocal::getInstance()->loadInBackground([&userDataReady] {
    userDataReady = true;
    ZDUserData* user = ZDUserData::createInstance(QMUserDataLocal::getInstance());
    bool changed = false;
    // A player needs at least one tool and one pet, so empty lists get a starter each. Existing
    // data is left alone, and `changed` gathers the additions into a single save.
    if (user->getToolIds().empty()) {
      user->addTool("7010");
      changed = true;
    }
    if (user->getUserPetIdsAll().empty()) {
      user->addPet("10000", "normal");
      changed = true;
    }
    // A seed still equal to 1 is replaced once; with any other value the stored seed is kept.
    if (user->getGachaSeed() == 1) {
      user->updateGachaSeed();
      changed = true;
    }
    if (changed) user->saveInBackground([] {});
    // Registered before QMPurchase::setup, so a purchase reported during setup finds its listener.
    // It captures nothing and is not removed in the destructor, so purchases are still handled in
    // later scenes.
    QMGameEvent::getInstance()->addListener("GAME_EVENT_FINISH_PURCHASE", "ZDSceneSplashScreen", [](void* data) {
      if (data) zdsh_doPurchaseProcess(static_cast<const char*>(data));
    });
    QMPurchase::setup(storeKey(), "GAME_EVENT_FINISH_PURCHASE", "GAME_EVENT_CANCEL_PURCHASE",
                      "GAME_EVENT_ERROR_PURCHASE");
    QMAppReview::appLaunched(ZDGameCommon::APPLE_APP_ID(), QMStrings::getString("s002"), QMStrings::getString("s011"),
                             QMStrings::getString("s027"), QMStrings::getString("s023"), QMStrings::getString("s028"),
                             5);
  });
  if (!userDataReady) {
    // Without its defaults the user data is never made, and every later
    // scene would read it: the start stops on the I/O error.
    showIOError();
    return false;
  }
  return true;
}

void ZDSceneSplashScreen::goNextScene() {
  // Development builds may start elsewhere; the dig and the home come from
  // the makers registered with the bridge.
  kit::Scene* next = nullptr;
  const std::string direct = QMDebugConfig::isCreated() ? QMDebugConfig::getInstance()->getString("シーン直接起動") : "";
  // The switch wins over the configured scene name. An unknown name leaves `next` null, as does a
  // maker that returns nothing, and the title opens instead.
  if (zdsh_debugSwitch("Playを直接起動") || direct == "ZDScenePlay") {
    next = ZDSceneBridge::makeScene(ZDSceneBridge::SCENE_TYPE_PLAY);
  } else if (direct == "ZDScenePrologue") {
    next = ZDSceneBridge::makeScene(ZDSceneBridge::SCENE_TYPE_PROLOGUE);
  } else if (direct == "ZDSceneHome") {
    next = ZDSceneBridge::makeScene(ZDSceneBridge::SCENE_TYPE_HOME);
  } else if (direct == "Tutorial") {
    // The play data is prepared before the scene is made, in the same order as at the prologue's
    // end.
    zdsh_createPlayDataForTutorial("100001");
    next = ZDSceneBridge::makeScene(ZDSceneBridge::SCENE_TYPE_PLAY);
  }
  kit::Director::getInstance()->replaceScene(next ? next : ZDSceneTitle::scene());
}

// A missing file, a failed read, broken JSON or a value that is not an object all give an empty
// object, which start() treats as a changed version.
picojson::object ZDSceneSplashScreen::getAppVersionInfo() {
  const std::string path = writablePath() + kAppVersionFile;
  std::string text;
  if (!kit::FileUtils::getInstance()->isFileExist(path) || !kit::FileUtils::getInstance()->readFile(path, text))
    return {};
  picojson::value value;
  if (!kit::parseJsonText(text, value) || !value.is<picojson::object>()) return {};
  return value.get<picojson::object>();
}

void ZDSceneSplashScreen::setAppVersionInfo(const picojson::object& info) {
  std::ofstream out(writablePath() + kAppVersionFile, std::ios::binary | std::ios::trunc);
  // A failed open is passed over: the old record stays, and the next start merely clears the
  // archive folder once more.
  if (!out.is_open()) return;
  out << picojson::value(info).serialize();
}
