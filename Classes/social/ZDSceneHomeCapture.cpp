// The capture chance after a cleared boss field: the window, the roll with
// its new pet and the count of captures per field, and the give-up.
#include "social/ZDSceneHomeCapture.h"

#include <memory>
#include <utility>

#include "data/ZDDataHelperField.h"
#include "data/ZDMstField.h"
#include "foundation/services/QMCSVData.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/Ref.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Also the prefix of the window's two animations, "出現" on opening and "消える" on closing.
const char* const kPage = "ボス捕獲";
const char* const kBackground = "img_bg_hokaku.png";

std::string lastClearedFieldId() {
  ZDUserData* user = ZDUserData::getInstance();
  return user ? user->getData()->getString("lastClearedFieldId") : std::string();
}

// The offer is used up: the cleared field is forgotten and saved.
void forgetClearedField() {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  user->getData()->setString("lastClearedFieldId", "");
  user->saveInBackground([] {});
}

void setSpriteFrame(kit::Node* node, const std::string& frame) {
  zdsh_setImage(node, frame, kit::ui::ImageView::TextureResType::PLIST, false);
}

}  // namespace

kit::ui::Widget* ZDSceneHome::ImplCapture::widget(const std::string& name) const {
  return zdsh_widget(scene->widgetNameMap, name);
}

// An empty result means there is nothing to capture. A non-empty one also proves that
// scene->mstField and its field data exist, which both callers rely on when they ask for the
// chance without a check of their own.
std::string ZDSceneHome::ImplCapture::bossOf(const std::string& fieldId) const {
  if (fieldId.empty() || !scene->mstField || !scene->mstField->getFieldData()) return "";
  return scene->mstField->getFieldData()->getVal(fieldId, "ボスID");
}

// Two ways lead out of the window. The close button asks through giveUp and then closes; the go
// button rolls in tryCapture, whose last movement brings the ok button, which closes. Both end in
// close(), which runs done once the window has gone. The chance computed here is for the text; the
// roll computes it again.
void ZDSceneHome::ImplCapture::showCaptureChallenge(std::function<void()> done) {
  const std::string fieldId = lastClearedFieldId();
  const std::string bossId = bossOf(fieldId);
  if (bossId.empty()) return;
  const QMCSVData::Row boss = scene->mstBoss ? scene->mstBoss->getDataById(bossId) : QMCSVData::Row();
  const int chance =
      zddh_getCaptureablePer(fieldId, scene->mstField->getFieldData(), scene->mstBoss.get());

  armature = kit::armature::Armature::create("Effect_Home");
  armature->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
  armature->setPosition(0, 480);
  // Hidden until the boss picture has replaced the display of the bone "petdummy", otherwise the
  // armature's own drawing would show first.
  armature->setVisible(false);
  if (kit::ui::Widget* holder = widget("g_capture_armature")) holder->addChild(armature.get());

  zdsh_setImage(widget("g_capture_bg"), kBackground, kit::ui::ImageView::TextureResType::LOCAL, false);
  for (const char* name : {"g_capture_label_frame", "g_capture_rank_frame", "g_stso_capture_btn_close",
                           "g_stso_capture_btn_go", "g_stso_capture_btn_ok"})
    qm_safeSetVisible(widget(name), false);

  // Both exits carry a copy of finish; the shared pointer lets them refer to one done, which may
  // be empty.
  auto shared = std::make_shared<std::function<void()>>(std::move(done));
  auto finish = [shared] {
    if (*shared) (*shared)();
  };
  // This button takes repeated taps, since the player may cancel the question and stay; ok and go
  // are limited to one because each sets off a step that must run once.
  qm_setTapCallback(widget("g_stso_capture_btn_close"), [this, finish] { giveUp(finish); });
  qm_setTapCallbackOneTapOnly(widget("g_stso_capture_btn_ok"), [this, finish] {
    zdsh_playSE("SE_001");
    close(finish);
  });
  qm_setTapCallbackOneTapOnly(widget("g_stso_capture_btn_go"), [this] { tryCapture(); });

  qm_setCascadeOpacityEnabledRecursively(widget("g_capture_bg"), true);
  const std::string name = qm_mvss(boss, "名前", "");
  scene->showWidget(scene->page(kPage), std::string(kPage) + "出現", [this, name, chance, bossId] {
    // A counted reference of its own: the next-frame step can still use the armature if close()
    // has cleared the member meanwhile.
    kit::RefPtr<kit::armature::Armature> held = armature;
    // A missing armature or movement completes at once, so the buttons
    // always come.
    qm_armPlayThen(held.get(), "捕獲チャンス", 0, [this, name, chance] {
      qm_safeSetVisible(widget("g_stso_capture_btn_close"), true);
      qm_safeSetVisible(widget("g_stso_capture_btn_go"), true);
      std::string text = qm_strReplace(QMStrings::getString("s271"), "__name__", name);
      zdsh_setNodeText(widget("g_capture_label_0"), qm_strReplace(text, "__per__", qm_itos(chance)));
      qm_safeSetVisible(widget("g_capture_label_frame"), true);
    });
    qm_doNextFrame(
        [held, bossId] {
          // Without a thumbnail frame the bone keeps its display, and the armature is shown all
          // the same.
          if (kit::Sprite* picture = kit::Sprite::createWithSpriteFrameName(zdsh_getImgNamePetThumb(bossId, "normal")))
            qm_changeBoneDisplay(held->getBone("petdummy"), picture);
          held->setVisible(true);
        },
        scene);
  });
}


void ZDSceneHome::ImplCapture::tryCapture() {
  zdsh_playSE("SE_001");
  for (const char* name : {"g_stso_capture_btn_close", "g_stso_capture_btn_go", "g_capture_label_frame"})
    qm_safeSetVisible(widget(name), false);
  std::string userPetId;
  // The outcome is settled and stored in the user data before the first movement plays, so the
  // animation only presents it.
  const bool success = doCaptureChallenge(userPetId);
  kit::RefPtr<kit::armature::Armature> held = armature;
  qm_armPlayThen(held.get(), "捕獲中", 0, [this, held, success, userPetId] {
    qm_armPlayThen(held.get(), success ? "捕獲成功" : "捕獲失敗", 0, [this, success, userPetId] {
      zdsh_setNodeText(widget("g_capture_label_0"), QMStrings::getString(success ? "s272" : "s273"));
      qm_safeSetVisible(widget("g_capture_label_frame"), true);
      qm_safeSetVisible(widget("g_stso_capture_btn_ok"), true);
      // Only a capture has ranks to show. Success also implies that the user data existed, hence
      // no null check below.
      if (!success) return;
      qm_safeSetVisible(widget("g_capture_rank_frame"), true);
      ZDUserData* user = ZDUserData::getInstance();
      setSpriteFrame(widget("g_capture_growrank"),
                     zddh_getGrowRankImageName(user->getPetGrowRank(userPetId), "normal"));
      setSpriteFrame(widget("g_capture_kakuseirank"),
                     zddh_getKakuseiRankImageName(user->getPetKakuseiRank(userPetId), "normal"));
    });
  });
}

bool ZDSceneHome::ImplCapture::doCaptureChallenge(std::string& userPetId) {
  userPetId.clear();
  const std::string fieldId = lastClearedFieldId();
  const std::string bossId = bossOf(fieldId);
  ZDUserData* user = ZDUserData::getInstance();
  if (bossId.empty() || !user) return false;
  auto counts = user->getData()->getDictionary("numCaptureSuccess");
  const int n = qm_stoir(qm_mvss(counts, fieldId, ""), 0);
  // A uniform roll from 0 to 99: outputs above the last whole hundred are
  // drawn again.
  uint32_t output = uint32_t(engine());
  while (output > 4294967199u) output = uint32_t(engine());
  // Each value covers 42949672 outputs: 0 to 42949671 give 0, and 4294967199, the highest
  // accepted, gives 99.
  const int r = int(output / 42949672u);
  const int chance = zddh_getCaptureablePer(fieldId, scene->mstField->getFieldData(), scene->mstBoss.get());
  // Exactly as many values of r pass as the chance says: 30 succeeds for 0 to 29, 0 never and 100
  // always.
  const bool success = chance >= r + 1;
  if (success) {
    userPetId = user->addPet(bossId, "normal");
    counts[fieldId] = qm_itos(n + 1);
    user->getData()->setDictionary("numCaptureSuccess", counts);
  }
  // Success or failure, the field is used up, so one clear gives one roll. This has to follow the
  // block above, because its save also covers the new pet and the count.
  forgetClearedField();
  return success;
}

void ZDSceneHome::ImplCapture::giveUp(std::function<void()> done) {
  zdsh_playSE("SE_002");
  zdsh_MessageBoxParameter box;
  box.message = QMStrings::getString("s156");
  box.okLabel = QMStrings::getString("s024");
  box.redOk = true;
  box.cancelLabel = QMStrings::getString("s025");
  zdsh_showMessageBox(scene->widgetNameMap, box, zdsh_MessageBoxCloseCallback([this, done](bool cancelled) {
                        // Cancelling leaves the field stored and the window open, so the player
                        // can still choose to go.
                        if (cancelled) return;
                        forgetClearedField();
                        close(done);
                      }));
}

void ZDSceneHome::ImplCapture::close(std::function<void()> done) {
  scene->hideWidget(scene->page(kPage), std::string(kPage) + "消える", [this, done] {
    if (armature) armature->removeFromParent();
    armature = nullptr;
    // The widget gets another image first so that it no longer holds the background texture;
    // removing that from the cache can then free its memory.
    setSpriteFrame(widget("g_capture_bg"), "white6x6.png");
    kit::TextureCache::getInstance()->removeTextureForKey(kBackground);
    // Runs last, when the armature and the background have been let go.
    if (done) done();
  });
}

// --- the home's slot and its forwarder ----------------------------------------

void ZDSceneHome::createImplCapture() { implCapture = new ImplCapture(this); }
void ZDSceneHome::deleteImplCapture() {
  delete implCapture;
  // Null tells the forwarder below that there is no window, and makes a second delete harmless.
  implCapture = nullptr;
}
void ZDSceneHome::showCaptureChallenge(std::function<void()> done) {
  if (implCapture) implCapture->showCaptureChallenge(std::move(done));
}
