/*
 * Checks that a configuration holding a number too large for a double is refused as a whole and
 * the one loaded before stays current.
 */
#include <gtest/gtest.h>

#include "foundation/bridges/QMAppConfig.h"
#include "tests/support/KitTestFixture.h"

namespace {

class AppConfigFileTest : public qmtest::KitTest {
 protected:
  void TearDown() override {
    QMAppConfig::resetToDefaults();
    KitTest::TearDown();
  }
};

TEST_F(AppConfigFileTest, AConfigurationWithANumberBeyondTheDoubleRangeIsRefused) {
  auto good = tempDir() / "good.json";
  qmtest::writeFile(good, "{\"version_code\":\"7\"}");
  ASSERT_TRUE(QMAppConfig::loadFromFile(good.string()));
  auto bad = tempDir() / "bad.json";
  // 1e999 is past the double limit of about 1.8e308; version 8 must not get through.
  qmtest::writeFile(bad, "{\"version_code\":\"8\",\"purchase\":{\"delay_ms\":1e999}}");
  EXPECT_FALSE(QMAppConfig::loadFromFile(bad.string()));
  EXPECT_EQ(QMAppConfig::current().versionCode, "7");
}

}  // namespace
