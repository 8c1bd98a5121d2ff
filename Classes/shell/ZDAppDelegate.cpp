/*
 * Carries the application from launch through its trips to the background and back. Launch
 * prepares the view and its resolution before the first scene runs, since scenes are laid out in
 * design coordinates. Leaving stops the animation and requests a save; returning undoes the pause.
 * Both transitions are announced on the game event bus if it already exists.
 */
#include "shell/ZDAppDelegate.h"

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/services/QMEnv.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMUserDataLocal.h"
#include "kit/GLView.h"
#include "kit/SimpleAudioEngine.h"
#include "shell/ZDSceneSplashScreen.h"

ZDAppDelegate::ZDAppDelegate() { (void)reserved; }

ZDAppDelegate::~ZDAppDelegate() = default;

void ZDAppDelegate::initGLContextAttrs() {
  kit::GLContextAttrs attrs;
  attrs.redBits = 8;
  attrs.greenBits = 8;
  attrs.blueBits = 8;
  attrs.alphaBits = 8;
  attrs.depthBits = 24;
  attrs.stencilBits = 8;
  kit::GLView::setGLContextAttrs(attrs);
}

// The design ratio is 540 / 960 = 0.5625. A 1080 x 2340 window (about 0.46) is narrower and gets
// SHOW_ALL; 768 x 1024 (0.75) gets FIXED_HEIGHT, as does an exact match.
kit::ResolutionPolicy ZDAppDelegate::policyForWindow(float width, float height) {
  const float ratio = width / height;
  // The casts matter: integer division would give 0.
  const float design = static_cast<float>(ZDGameCommon::SCREEN_WIDTH) / static_cast<float>(ZDGameCommon::SCREEN_HEIGHT);
  return ratio < design ? kit::ResolutionPolicy::SHOW_ALL : kit::ResolutionPolicy::FIXED_HEIGHT;
}

bool ZDAppDelegate::applicationDidFinishLaunching() {
  kit::Director* director = kit::Director::getInstance();
  // A view the host has already set is kept.
  if (!director->hasView()) director->setOpenGLView(kit::GLView::create("glview"));
  const kit::Size frame = director->getFrameSize();
  director->setDesignResolutionSize(ZDGameCommon::SCREEN_WIDTH, ZDGameCommon::SCREEN_HEIGHT,
                                    policyForWindow(frame.width, frame.height));
  if (QMEnv::getInstance()->isDev()) director->setDisplayStats(true);
  director->setAnimationInterval(1.0 / 60);
  QMAnalytics::start();
  QMPlatformUtils::setCategoryAmbient();
  QMPlatformUtils::setIconBadgeNumber(-1);
  director->runWithScene(ZDSceneSplashScreen::scene());
  return true;
}

void ZDAppDelegate::applicationDidEnterBackground() {
  // isInstanceCreated is asked first so that going to the background does not itself create the
  // bus.
  if (QMGameEvent::isInstanceCreated())
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_APPLICATION_DID_ENTER_BACKGROUND", nullptr);
  kit::Director::getInstance()->stopAnimation();
  if (QMUserDataLocal::isInstanceCreated() && ZDUserData::getInstance())
    ZDUserData::getInstance()->saveInBackground([] {});
}

void ZDAppDelegate::applicationWillEnterForeground() {
  kit::Director::getInstance()->startAnimation();
  // Music stays paused while another app is playing audio.
  if (!QMPlatformUtils::isOtherAudioPlaying()) kit::SimpleAudioEngine::getInstance()->resumeBackgroundMusic();
  QMPlatformUtils::setIconBadgeNumber(-1);
  if (QMGameEvent::isInstanceCreated())
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_APPLICATION_WILL_ENTER_FOREGROUND", nullptr);
}
