#include <gtest/gtest.h>

#include <string>

#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMEnv.h"
#include "tests/support/KitTestFixture.h"

namespace {

std::string plist(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
         "</dict></plist>";
}

std::string entry(const std::string& key, const std::string& value) {
  return "<key>" + key + "</key><string>" + value + "</string>";
}

class QMDebugConfigTest : public qmtest::KitTest {
 protected:
  std::string base() const { return (tempDir() / "DefaultDebugConfig.plist").string(); }
  std::string over() const { return (tempDir() / "d.plist").string(); }
};

TEST_F(QMDebugConfigTest, OverrideAppliesToKeysOfTheBaseUnlessItSwitchesItselfOff) {
  struct Case {
    const char* what;
    std::string base, over;
    QMDebugConfig::Switches expected;
  } cases[] = {
      {"base only", entry("a", "1") + entry("b", "x"), "", {{"a", "1"}, {"b", "x"}}},
      {"override replaces", entry("a", "1"), entry("a", "0"), {{"a", "0"}}},
      {"unknown override keys dropped", entry("a", "1"), entry("z", "1"), {{"a", "1"}}},
      {"switched off", entry("a", "1") + entry("無効", "0"), entry("a", "2") + entry("無効", "1"),
       {{"a", "1"}, {"無効", "0"}}},
      {"switch-off value false", entry("a", "1") + entry("無効", "0"), entry("a", "2") + entry("無効", "False"),
       {{"a", "2"}, {"無効", "False"}}},
      {"switch-off unknown to the base", entry("a", "1"), entry("a", "2") + entry("無効", "1"), {{"a", "2"}}},
      {"other kinds as text", "<key>n</key><integer>3</integer><key>t</key><true/>"
                              "<key>d</key><dict></dict>",
       "", {{"n", "3"}, {"t", "true"}}},
  };
  for (const auto& c : cases) {
    qmtest::writeFile(base(), plist(c.base));
    std::filesystem::remove(over());
    if (!c.over.empty()) qmtest::writeFile(over(), plist(c.over));
    EXPECT_EQ(QMDebugConfig::readSwitches(base(), over()), c.expected) << c.what;
  }
}

TEST_F(QMDebugConfigTest, ProductionBuildReadsEverySwitchAsOff) {
  ASSERT_TRUE(QMEnv::getInstance()->isProduction());
  EXPECT_FALSE(QMEnv::getInstance()->isDev());
  EXPECT_FALSE(QMEnv::getInstance()->isStaging());
  qmtest::writeFile(base(), plist(entry("zipデータを利用しない", "1") + entry("n", "5")));
  QMDebugConfig::createInstance(base(), over());
  ASSERT_TRUE(QMDebugConfig::isCreated());
  QMDebugConfig* config = QMDebugConfig::getInstance();
  config->reload();
  EXPECT_FALSE(config->hasKey("zipデータを利用しない"));
  EXPECT_FALSE(config->getBool("zipデータを利用しない"));
  EXPECT_EQ(config->getString("n"), "");
  EXPECT_EQ(config->getInt("n"), -1);
}

}  // namespace
