/*
 * Checks how an application starts and how the director treats its view and its clock.
 * RecordingApp logs the hooks that run() calls, so their order can be compared; the other tests
 * drive Director and GLView directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Application.h"
#include "kit/Director.h"
#include "kit/GLView.h"
#include "tests/support/KitTestFixture.h"

using namespace kit;

namespace {

class RecordingApp : public Application {
 public:
  std::vector<std::string> calls;
  void initGLContextAttrs() override {
    calls.push_back("attrs");
    GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
  }
  bool applicationDidFinishLaunching() override {
    calls.push_back("launch");
    // Returning false shows that run() hands this result on rather than reporting a fixed success.
    return false;
  }
  void applicationDidEnterBackground() override { calls.push_back("background"); }
  void applicationWillEnterForeground() override { calls.push_back("foreground"); }
};

using ApplicationTest = qmtest::KitTest;

TEST_F(ApplicationTest, RunAsksForTheContextThenLaunches) {
  EXPECT_EQ(Application::getInstance(), nullptr);
  {
    // The block ends the app's life before the final check, as getInstance() must give the app
    // only while it exists.
    RecordingApp app;
    EXPECT_EQ(Application::getInstance(), &app);
    EXPECT_FALSE(app.run());  // launching's own result
    EXPECT_EQ(app.calls, (std::vector<std::string>{"attrs", "launch"}));
    EXPECT_EQ(GLView::getGLContextAttrs().depthBits, 24);
    EXPECT_EQ(GLView::getGLContextAttrs().stencilBits, 8);
    app.setAnimationInterval(1.0 / 30);
    EXPECT_DOUBLE_EQ(Director::getInstance()->getAnimationInterval(), 1.0 / 30);
  }
  EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST_F(ApplicationTest, ViewIsNoneUntilMadeAndSetsTheDirectorsWindow) {
  Director* d = Director::getInstance();
  EXPECT_FALSE(d->hasView());
  d->setDesignResolutionSize(540, 960, ResolutionPolicy::SHOW_ALL);
  EXPECT_FALSE(d->hasView());  // a design resolution makes no view

  GLView* view = GLView::create("glview");
  d->setOpenGLView(view);
  ASSERT_EQ(d->getOpenGLView(), view);
  EXPECT_EQ(view->getViewName(), "glview");
  view->setFrameSize(1080, 2160);
  view->setDesignResolutionSize(540, 960, ResolutionPolicy::FIXED_HEIGHT);
  EXPECT_EQ(view->getFrameSize(), Size(1080, 2160));
  EXPECT_EQ(d->getResolutionPolicy(), ResolutionPolicy::FIXED_HEIGHT);
  // The height sets the scale, 2160 / 960 = 2.25, and the width becomes 1080 / 2.25 = 480 instead
  // of the 540 asked for.
  EXPECT_EQ(d->getWinSize(), Size(480, 960));  // the height fills, the width follows

  d->reset();
  EXPECT_FALSE(d->hasView());
}

TEST_F(ApplicationTest, StoppedAnimationRunsNoFrames) {
  Director* d = Director::getInstance();
  d->stopAnimation();
  d->advance(1.0);
  EXPECT_EQ(d->getTotalFrames(), 0u);
  d->startAnimation();
  // Only this second counts, as 60 frames; the one passed while stopped is not made up for.
  d->advance(1.0);
  EXPECT_EQ(d->getTotalFrames(), 60u);
}

}  // namespace
