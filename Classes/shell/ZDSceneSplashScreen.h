#pragma once
// The first scene: it creates the library's services, throws the archive
// folder away when the app version changed, shows the maker's logo and runs
// the start chain, each step handed the rest as its continuation: the
// app-version check, the copy of the data archive out of the app package,
// the remote asset download, the game set-up and the title scene.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/ui/QMUIWindowManager.h"
#include "foundation/ui/XTLayer.h"
#include "shell/ZDSceneNodes.h"
#include "kit/JsonText.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace kit {
class EventListener;
class RemoteAssetManager;
class RemoteAssetEvent;
}  // namespace kit

class ZDSceneTips;

class ZDSceneSplashScreen : public XTLayer {
 public:
  using Next = std::function<void()>;

  static kit::Scene* scene();
  static ZDSceneSplashScreen* create();
  ~ZDSceneSplashScreen() override;
  bool init() override;

  void showSplashScreen();
  void doMainSequence();
  void doCheckAppUpdate(Next next);
  void showStoreMessage();
  void doForAndroidArchiveFileCopy(Next next);
  void fadeOutSSAndLoadUiIfNeeded(Next next);
  void showIOError();
  void doAssetsDownload(Next next);
  void assetsDownload(std::function<void(bool upToDate)> onDone);
  void drawProgress(float percent, float second);
  // False when the user data could not be set up (its defaults unreadable):
  // the I/O error is then on screen and the chain stops.
  bool gameSetup();
  void goNextScene();
  static picojson::object getAppVersionInfo();
  static void setAppVersionInfo(const picojson::object& info);

  // The automatic retries of failed assets counted so far in this process.
  static int getDownloadRetryCount();
  static void resetDownloadRetryCount();

  bool isLogoFinished() const { return logoFinished; }
  kit::RemoteAssetManager* getAssetsManager() const { return assetsManager; }
  const WidgetNameMap& getWidgets() const { return widgets; }
  const std::unordered_map<std::string, kit::Node*>& getNodeNames() const { return nodeNames; }

 private:
  template <class Layer>
  friend Layer* zdsh_createLayer(const std::string& name);
  ZDSceneSplashScreen();
  void start();
  void finish();
  void copyArchives(std::vector<std::string> names, Next next);
  void onAssetEvent(kit::RemoteAssetEvent* event, const std::function<void(bool)>& onDone);
  void releaseAssetsManager();
  void showTip();
  // A node named "checker" that calls next once the logo has ended.
  void waitForLogo(Next next, bool keepScreenOff);

  bool logoFinished = false;
  WidgetNameMap widgets;
  QMUIWindowManager windowManager;
  std::unordered_map<std::string, kit::Node*> nodeNames;
  kit::RemoteAssetManager* assetsManager = nullptr;
  kit::EventListener* assetsListener = nullptr;
  bool uiFadeStarted = false;
  bool uiShown = false;
  kit::Node* splashUi = nullptr;
  // The tips table and weights of the tips timer.
  std::unique_ptr<ZDSceneTips> tips;
};
