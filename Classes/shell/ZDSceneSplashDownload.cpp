// The splash scene's remote asset download with its progress bar, and the
// tips shown while it runs.
#include <memory>

#include "ZDGameCommon.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMStrings.h"
#include "kit/ActionInterval.h"
#include "kit/Device.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/RemoteAssetManager.h"
#include "kit/ui/LoadingBar.h"
#include "shell/ZDAssetManager.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneSplashScreen.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDSceneTips.h"

namespace {

// Counts failures for the whole process, not per scene: a new splash scene goes on from the value
// left here until resetDownloadRetryCount or the third failure clears it.
int downloadRetryCount = 0;

}  // namespace

int ZDSceneSplashScreen::getDownloadRetryCount() { return downloadRetryCount; }
void ZDSceneSplashScreen::resetDownloadRetryCount() { downloadRetryCount = 0; }

// Polls every 0.1 s until the logo animation has set logoFinished, then calls `next` once.
// Removing "checker" first avoids a second poll, and it also drops a UI fade still waiting under
// that name in fadeOutSSAndLoadUiIfNeeded.
void ZDSceneSplashScreen::waitForLogo(Next next, bool keepScreenOff) {
  removeChildByName("checker");
  kit::Node* checker = qm_createEmptyNode("checker");
  addChild(checker);
  checker->schedule(
      [this, checker, next, keepScreenOff](float) {
        if (!logoFinished) return;
        checker->removeFromParent();
        if (keepScreenOff) kit::Device::setKeepScreenOn(false);
        next();
      },
      0.1f, "checker");
}

void ZDSceneSplashScreen::doAssetsDownload(Next next) {
  if (zdsh_debugSwitch("リモートゲームファイルを読み込まない")) {
    if (zdsh_debugSwitch("起動ロゴをスキップ")) {
      next();
    } else {
      waitForLogo(next, false);
    }
    return;
  }
  // The screen stays awake through the download and its repeats; waitForLogo lifts this after a
  // success.
  kit::Device::setKeepScreenOn(true);
  assetsDownload([this, next](bool upToDate) {
    // The download may have replaced archives of the folder.
    zdsh_dropZipTableOfContents(zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01));
    if (upToDate) {
      waitForLogo(next, true);
      return;
    }
    // A failed attempt pauses 5 s before the box, and closing the box starts the whole download
    // again. `next` is therefore not reached until one attempt succeeds.
    qm_delay(5, [this, next] {
      zdsh_MessageBoxParameter box;
      box.message = QMStrings::getString("s013");
      box.okLabel = QMStrings::getString("s289");
      zdsh_showMessageBox(widgets, box, [this, next](bool) { doAssetsDownload(next); });
    }, this);
  });
}

void ZDSceneSplashScreen::releaseAssetsManager() {
  if (assetsListener) {
    // The listener goes first, as it was created for the manager released below.
    kit::Director::getInstance()->getEventDispatcher()->removeEventListener(assetsListener);
    assetsListener = nullptr;
  }
  if (assetsManager) {
    assetsManager->release();
    assetsManager = nullptr;
  }
}

void ZDSceneSplashScreen::assetsDownload(std::function<void(bool upToDate)> onDone) {
  // A retry drops the earlier attempt's listener and manager first.
  releaseAssetsManager();
  assetsManager = zdsh_createAssetManagerEx();
  // The reference taken here is the one releaseAssetsManager gives back.
  assetsManager->retain();
  assetsListener = kit::EventListenerRemoteAssets::create(
      assetsManager, [this, onDone](kit::RemoteAssetEvent* event) { onAssetEvent(event, onDone); });
  kit::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(assetsListener, 1);
  // Started only once the listener is registered, so that no event of the update is missed.
  assetsManager->update();

  // A retry finds the timer of the first attempt and leaves here, so the loaded tips and their 10
  // s rhythm carry on instead of doubling.
  if (getChildByName("tipsTimer")) return;
  tips = std::make_unique<ZDSceneTips>();
  kit::Node* timer = qm_createEmptyNode("tipsTimer");
  addChild(timer);
  if (tips->load()) showTip();
  timer->schedule([this](float) { showTip(); }, 10, "tipsTimer");
}

void ZDSceneSplashScreen::onAssetEvent(kit::RemoteAssetEvent* event, const std::function<void(bool)>& onDone) {
  using Code = kit::RemoteAssetEvent::EventCode;
  switch (event->getEventCode()) {
    case Code::ALREADY_UP_TO_DATE:
    case Code::UPDATE_FINISHED:
      drawProgress(100, 100);
      onDone(true);
      break;
    case Code::UPDATE_PROGRESSION:
      // The call sets uiFadeStarted at once, so later progress events do not start a second fade.
      // Until uiShown is set at the end of that fade, progress is not drawn.
      if (!uiFadeStarted) fadeOutSSAndLoadUiIfNeeded([] {});
      if (uiShown) {
        qm_safeSetVisible(zdsh_findNode(nodeNames, "g_download_dlframe"), true);
        drawProgress(event->getPercent(), event->getPercent());
      }
      break;
    case Code::UPDATE_FAILED:
      downloadRetryCount += 1;
      // Failures 1 and 2 request just the failed files again; the third sets the count back to 0
      // and ends the attempt.
      if (downloadRetryCount > 2) {
        downloadRetryCount = 0;
        onDone(false);
      } else {
        assetsManager->downloadFailedAssets();
      }
      break;
    // Without a manifest to compare, nothing can come: the attempt has failed.
    case Code::ERROR_NO_LOCAL_MANIFEST:
    case Code::ERROR_DOWNLOAD_MANIFEST:
    case Code::ERROR_PARSE_MANIFEST:
    case Code::ERROR_DECOMPRESS:
      onDone(false);
      break;
    case Code::NEW_VERSION_FOUND:
    case Code::ASSET_UPDATED:
    case Code::ERROR_UPDATING:
      break;
  }
}

void ZDSceneSplashScreen::drawProgress(float percent, float /*second*/) {
  const float clamped = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  // The cast cuts the fraction off: 99.9 shows as 99%, and 100% appears only at a full 100.
  const int p = static_cast<int>(clamped);
  zdsh_setNodeText(zdsh_findNode(nodeNames, "g_download_label_progress"), qm_itos(p) + "%");
  kit::Node* frame = zdsh_findNode(nodeNames, "g_download_dlframe");
  if (!frame) return;
  if (auto* bar = dynamic_cast<kit::ui::LoadingBar*>(qm_getWidgetChildByName(frame, {"Ui_ProgressBar", "LoadingBar"}))) {
    bar->setScale9Enabled(true);
    bar->setCapInsets(kit::Rect(1, 0, 1, 1));
    bar->setPercent(percent);
  }
}

void ZDSceneSplashScreen::showTip() {
  if (!tips || tips->weights().empty()) return;
  std::mt19937 generator(zdsh_randomSeed());
  std::string title, body;
  // A tip without a title is still shown; one without a body is skipped, and the previous text
  // stays until the next tick.
  if (!tips->pick(generator, title, body) || body.empty()) return;
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"g_tips_title", title}, {"g_tips_body", body}}) {
    kit::Node* node = zdsh_findNode(nodeNames, name);
    if (!node) continue;
    zdsh_setNodeText(node, text);
    node->setOpacity(0);
    node->runAction(kit::FadeIn::create(0.7f));
  }
  if (auto window = windowManager.get("Ui_Tips")) {
    if (window->getVirtualRender() && !window->getVirtualRender()->isVisible()) window->show();
  }
}
