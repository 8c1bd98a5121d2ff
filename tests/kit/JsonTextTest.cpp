#include <gtest/gtest.h>

#include "kit/AppConfig.h"
#include "kit/JsonText.h"
#include "tests/support/KitTestFixture.h"

namespace {

TEST(JsonTextTest, NumbersBeyondTheDoubleRangeAreNotJson) {
  struct Case {
    const char* text;
    bool json;
  } cases[] = {
      {"{\"a\":1}", true},       {"[1e308]", true},      {"{\"a\":1e999}", false},
      {"[-1e400]", false},       {"{\"a\":[{\"b\":1e999}]}", false},
      {"{a", false},             {"", false},
  };
  for (const auto& c : cases) {
    picojson::value v;
    EXPECT_EQ(kit::parseJsonText(c.text, v), c.json) << c.text;
    if (!c.json) {
      EXPECT_TRUE(v.is<picojson::null>()) << c.text;
    }
  }
}

class AppConfigFileTest : public qmtest::KitTest {
 protected:
  void TearDown() override {
    kit::AppConfig::resetToDefaults();
    KitTest::TearDown();
  }
};

TEST_F(AppConfigFileTest, AConfigurationWithANumberBeyondTheDoubleRangeIsRefused) {
  auto good = tempDir() / "good.json";
  qmtest::writeFile(good, "{\"version_code\":\"7\"}");
  ASSERT_TRUE(kit::AppConfig::loadFromFile(good.string()));
  auto bad = tempDir() / "bad.json";
  qmtest::writeFile(bad, "{\"version_code\":\"8\",\"purchase\":{\"delay_ms\":1e999}}");
  EXPECT_FALSE(kit::AppConfig::loadFromFile(bad.string()));
  EXPECT_EQ(kit::AppConfig::current().versionCode, "7");
}

}  // namespace
