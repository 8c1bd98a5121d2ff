/*
 * Pins down where a pager indicator puts its dots and its highlight, and when create() refuses to
 * build one. The fixture puts an "on" and an "off" picture into the scene; the tests hand both to
 * create() and read positions and textures back. A plain setIndex() is checked at once, an
 * animated one again after advance() has run the scene.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/ui/QMSimplePagerIcon.h"
#include "kit/Sprite.h"
#include "tests/support/SceneTestFixture.h"

using namespace kit;

namespace {

class QMSimplePagerIconTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    on = Sprite::create("dot_on.png", Rect(0, 0, 8, 8));
    off = Sprite::create("dot_off.png", Rect(8, 0, 8, 8));
    scene->addChild(on);
    scene->addChild(off);
  }
  Sprite* on = nullptr;
  Sprite* off = nullptr;
};

TEST_F(QMSimplePagerIconTest, DotsAreCentredAndTheHighlightFollowsTheClampedIndex) {
  auto* row = QMSimplePagerIcon::create(on, off, 5, 20, QMSimplePagerIcon::HORIZONTAL);
  ASSERT_NE(row, nullptr);
  scene->addChild(row);
  std::vector<float> xs;
  for (Sprite* icon : row->getIcons()) xs.push_back(icon->getPositionX());
  // The row is centred on its own origin: dot i of n sits at (i - (n - 1) / 2) * gap, so dot 0 of
  // 5 is at (0 - 2) * 20 = -40.
  EXPECT_EQ(xs, (std::vector<float>{-40, -20, 0, 20, 40}));
  EXPECT_EQ(row->getIcons()[0]->getTexture()->getName(), "dot_off.png");
  EXPECT_EQ(row->getHighlight()->getTextureRect(), Rect(0, 0, 8, 8));
  EXPECT_EQ(row->getHighlight()->getLocalZOrder(), 1);
  EXPECT_EQ(row->getHighlight()->getPosition(), Vec2(-40, 0));

  row->setIndex(7, false);
  EXPECT_EQ(row->getIndex(), 4);
  EXPECT_EQ(row->getHighlight()->getPosition(), Vec2(40, 0));
  row->setIndex(-3, true);
  EXPECT_EQ(row->getIndex(), 0);
  // The index is already 0, but the animated highlight stays at the old place until the scene
  // runs.
  EXPECT_EQ(row->getHighlight()->getPosition(), Vec2(40, 0));
  advance(0.3);
  EXPECT_EQ(row->getHighlight()->getPosition(), Vec2(-40, 0));

  auto* column = QMSimplePagerIcon::create(on, off, 3, 20, QMSimplePagerIcon::VERTICAL);
  // A column counts downwards, so dot 0 of 3 has the highest y.
  EXPECT_EQ(column->getIcons()[0]->getPosition(), Vec2(0, 20));
  EXPECT_EQ(column->getIcons()[2]->getPosition(), Vec2(0, -20));
}

TEST_F(QMSimplePagerIconTest, MissingPicturesOrNoDotsGiveNoIndicator) {
  EXPECT_EQ(QMSimplePagerIcon::create(nullptr, off, 3, 20, QMSimplePagerIcon::HORIZONTAL), nullptr);
  EXPECT_EQ(QMSimplePagerIcon::create(on, nullptr, 3, 20, QMSimplePagerIcon::HORIZONTAL), nullptr);
  EXPECT_EQ(QMSimplePagerIcon::create(on, off, 0, 20, QMSimplePagerIcon::HORIZONTAL), nullptr);
  EXPECT_EQ(QMSimplePagerIcon::create(on, off, -2, 20, QMSimplePagerIcon::HORIZONTAL), nullptr);
  auto* one = QMSimplePagerIcon::create(on, off, 1, 20, QMSimplePagerIcon::HORIZONTAL);
  ASSERT_NE(one, nullptr);
  // With a single dot, index 3 clamps to 0 and the highlight stays at the centre.
  one->setIndex(3, false);
  EXPECT_EQ(one->getHighlight()->getPosition(), Vec2(0, 0));
}

}  // namespace
