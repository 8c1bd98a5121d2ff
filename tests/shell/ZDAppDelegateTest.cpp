// The application object: the view's fit rule, launching, and the
// background and foreground callbacks.
#include <gmock/gmock.h>

#include "data/ZDUserData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMUserDataLocal.h"
#include "kit/Director.h"
#include "kit/GLView.h"
#include "kit/Scene.h"
#include "kit/SimpleAudioEngine.h"
#include "platform/HostJavaSide.h"
#include "shell/ZDAppDelegate.h"
#include "tests/support/data/UserDataStoreFixture.h"
#include "tests/support/foundation/AnalyticsRecorder.h"

using namespace qmtest;

namespace {

// One window size in pixels and the resolution policy that policyForWindow() must pick for it.
struct WindowCase {
  float width, height;
  kit::ResolutionPolicy policy;
};

class AppWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(AppWindowTest, FitsInsideOnlyWhenNarrowerThanTheDesign) {
  EXPECT_EQ(ZDAppDelegate::policyForWindow(GetParam().width, GetParam().height), GetParam().policy);
}

// The cases sit around the ratio 1080/1920 = 0.5625. That ratio itself, also as 540x960, and the
// wider 1200/1920 = 0.625 give FIXED_HEIGHT. The narrower 1080/2160 = 0.5 gives SHOW_ALL, and so
// does 1079/1920, a single pixel below the bound.
INSTANTIATE_TEST_SUITE_P(Windows, AppWindowTest,
                         ::testing::Values(WindowCase{1080, 1920, kit::ResolutionPolicy::FIXED_HEIGHT},
                                           WindowCase{540, 960, kit::ResolutionPolicy::FIXED_HEIGHT},
                                           WindowCase{1080, 2160, kit::ResolutionPolicy::SHOW_ALL},
                                           WindowCase{1200, 1920, kit::ResolutionPolicy::FIXED_HEIGHT},
                                           WindowCase{1079, 1920, kit::ResolutionPolicy::SHOW_ALL}));

class AppDelegateTest : public UserDataStoreTest {
 protected:
  // The director is a singleton, so the scene that run() started would live on into the next test.
  // It is reset first, while the base fixture is still set up.
  void TearDown() override {
    kit::Director::getInstance()->reset();
    UserDataStoreTest::TearDown();
  }
  // Counts the recorded setIconBadgeNumber calls whose sole argument is "-1"; calls with another
  // number are left out.
  size_t badgeClears() const {
    size_t n = 0;
    for (const auto& call : qmhost::recordedCalls("QMPlatformUtils", "setIconBadgeNumber"))
      if (call.args == std::vector<std::string>{"-1"}) ++n;
    return n;
  }
  // Call this before the callbacks under test, since earlier events are not collected. Each
  // listener captures its own name, so events holds the names in the order they were sent.
  void listen() {
    QMGameEvent::createInstance();
    for (const char* name : {"GAME_EVENT_APPLICATION_DID_ENTER_BACKGROUND", "GAME_EVENT_APPLICATION_WILL_ENTER_FOREGROUND"})
      QMGameEvent::getInstance()->addListener(name, "test", [this, name](void*) { events.push_back(name); });
  }
  std::vector<std::string> events;
};

TEST_F(AppDelegateTest, LaunchingSetsTheViewUpAndRunsTheSplashScene) {
  AnalyticsRecorder analytics(false);
  ZDAppDelegate app;
  // The frame size has to be set before run(), which picks the policy from it: 1080x2160 is
  // narrower than the design, hence SHOW_ALL below.
  kit::Director::getInstance()->setFrameSize(kit::Size(1080, 2160));
  ASSERT_TRUE(app.run());
  const kit::GLContextAttrs attrs = kit::GLView::getGLContextAttrs();
  EXPECT_EQ(std::vector<int>({attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits, attrs.depthBits,
                              attrs.stencilBits}),
            std::vector<int>({8, 8, 8, 8, 24, 8}));
  kit::Director* director = kit::Director::getInstance();
  EXPECT_TRUE(director->hasView());
  EXPECT_EQ(director->getResolutionPolicy(), kit::ResolutionPolicy::SHOW_ALL);
  EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
  EXPECT_EQ(analytics.of(AnalyticsRecorder::Kind::START).size(), 1u);
  EXPECT_EQ(badgeClears(), 1u);
  ASSERT_NE(director->getRunningScene(), nullptr);
  EXPECT_EQ(director->getRunningScene()->getChildren().front()->getName(), "ZDSceneSplashScreen");
}

TEST_F(AppDelegateTest, BackgroundSavesAndSendsAndForegroundClearsTheBadge) {
  listen();
  user->setName("まえ");  // unsaved
  ZDAppDelegate app;
  // The test itself never saves, so the name read back below can have reached the file through
  // this callback alone.
  app.applicationDidEnterBackground();
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_APPLICATION_DID_ENTER_BACKGROUND"});
  ASSERT_TRUE(openStore());  // a new store over the saved file
  EXPECT_EQ(user->getName(), "まえ");

  // The music is started and then stopped so that the check after the foreground callback proves a
  // restart; music still playing would pass without one.
  kit::SimpleAudioEngine::getInstance()->reset();
  kit::SimpleAudioEngine::getInstance()->playBackgroundMusic("BGM_001.aac", true);
  kit::SimpleAudioEngine::getInstance()->stopBackgroundMusic();
  app.applicationWillEnterForeground();
  EXPECT_TRUE(kit::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
  // The count covers both callbacks, so going to the background must not add a clear of its own.
  EXPECT_EQ(badgeClears(), 1u);
  EXPECT_EQ(events.back(), "GAME_EVENT_APPLICATION_WILL_ENTER_FOREGROUND");
}

}  // namespace
