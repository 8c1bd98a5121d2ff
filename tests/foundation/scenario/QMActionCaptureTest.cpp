/*
 * Plays actions through a QMActionCapture and records, for each listener call, the scale and
 * opacity of the node handed to it plus the finished flag. The capture is a child of the target,
 * so the child count tells whether it has gone, and removing the target ends it too. The target
 * keeps its own scale and opacity while the reported node takes the animated ones. Time is counted
 * in frames of 1/60 s, with one report per running frame and a last one marked finished.
 */
#include "foundation/scenario/QMActionCapture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Node.h"
#include "tests/support/SceneTestFixture.h"

namespace {

// A target in the running scene with a capture node whose reports are kept.
class QMActionCaptureTest : public qmtest::SceneTest {
 protected:
  struct Report {
    float scale;
    int opacity;
    bool finished;
  };
  void SetUp() override {
    SceneTest::SetUp();
    target = kit::Node::create();
    scene->addChild(target);
    capture = QMActionCapture::create(target);
    ASSERT_NE(capture, nullptr);
    // The values are copied during the call, so a report keeps its frame's state after the node is
    // gone.
    capture->setListener([this](kit::Node* n, bool finished) {
      reports.push_back({n->getScale(), n->getOpacity(), finished});
    });
  }
  kit::Node* target = nullptr;
  QMActionCapture* capture = nullptr;
  std::vector<Report> reports;
};

TEST_F(QMActionCaptureTest, ListenerSeesTheAnimatedValuesThenFinishedOnce) {
  // Scale and opacity over 4 frames, the scale eased.
  const float d = 4.0f / 60.0f;
  capture->runAction(kit::Spawn::create(kit::EaseIn::create(kit::ScaleTo::create(d, 3), 2),
                                        kit::FadeTo::create(d, 55), nullptr));
  frames(8);
  ASSERT_EQ(reports.size(), 5u);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    // The ease has rate 2, so scale follows t squared while opacity stays linear. For k = 1, t is
    // 0.5: scale 1 + 2 * 0.25 = 1.5, opacity 255 - 100 = 155.
    const float t = (k + 1) / 4.0f;
    EXPECT_NEAR(reports[k].scale, 1 + 2 * t * t, 1e-3);
    EXPECT_NEAR(reports[k].opacity, 255 - 200 * t, 1);
    EXPECT_FALSE(reports[k].finished);
  }
  EXPECT_TRUE(reports[4].finished);
  EXPECT_NEAR(reports[4].scale, 3, 1e-3);
  EXPECT_EQ(reports[4].opacity, 55);
  EXPECT_EQ(target->getChildrenCount(), 0u);
  EXPECT_EQ(target->getScale(), 1);
  EXPECT_EQ(target->getOpacity(), 255);
}

TEST_F(QMActionCaptureTest, InstantActionReportsOnceRunningThenFinished) {
  capture->runAction(kit::Place::create(kit::Vec2(1, 2)));
  frames(4);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_FALSE(reports[0].finished);
  EXPECT_TRUE(reports[1].finished);
  EXPECT_EQ(target->getChildrenCount(), 0u);
}

TEST_F(QMActionCaptureTest, WithoutListenerTheCaptureStillGoes) {
  capture->setListener(nullptr);
  capture->runAction(kit::DelayTime::create(2.0f / 60.0f));
  frames(3);
  EXPECT_EQ(target->getChildrenCount(), 0u);
}

TEST_F(QMActionCaptureTest, RemovingTheTargetEndsTheReports) {
  capture->runAction(kit::ScaleTo::create(1, 2));
  frames(2);
  target->removeFromParent();
  // 90 frames are 1.5 s, past the end of the 1 s action, so a late finished report would show up
  // here too.
  frames(90);
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(QMActionCaptureTest, ListenerMayRemoveTheTargetWhileItIsCalled) {
  kit::Node* t = target;
  // The report is stored before the removal, so the listener touches nothing once the capture node
  // is gone.
  capture->setListener([this, t](kit::Node*, bool finished) {
    reports.push_back({0, 0, finished});
    t->removeFromParent();  // destroys the target and with it the capture node
  });
  capture->runAction(kit::ScaleTo::create(1, 2));
  frames(5);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].finished);
}

}  // namespace
