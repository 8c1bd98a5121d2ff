/*
 * Checks that the writable path comes from the kit's file utilities and ends in one slash, whether
 * or not the path set there already had one.
 */
#include <gtest/gtest.h>

#include "foundation/QMUtils.h"
#include "kit/FileUtils.h"
#include "tests/support/KitTestFixture.h"

namespace {

class QMUtilsFileTest : public qmtest::KitTest {
 protected:
  void TearDown() override {
    // The file utilities are shared through one instance, so the path set by a test must not
    // outlive it.
    kit::FileUtils::getInstance()->reset();
    KitTest::TearDown();
  }
};

TEST_F(QMUtilsFileTest, WritablePathIsTheKitsWithItsSlash) {
  kit::FileUtils::getInstance()->setWritablePath(tempDir().string());
  EXPECT_EQ(qm_getWritablePath(), tempDir().string() + "/");
  kit::FileUtils::getInstance()->setWritablePath(tempDir().string() + "/");
  EXPECT_EQ(qm_getWritablePath(), tempDir().string() + "/");
}

}  // namespace
