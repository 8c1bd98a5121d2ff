/*
 * Checks how debug switches come from two property lists: the base list says which keys exist, and
 * the override may replace their values. One test calls the static merge directly on many pairs of
 * lists, the other goes through the shared instance and its typed getters. Both write their lists
 * to the temp folder first, as text put together by two small helpers.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMEnv.h"
#include "tests/support/KitTestFixture.h"

namespace {

// The entries go in as raw XML, so a case can also pass integers, booleans and dictionaries, which
// entry does not build.
std::string plist(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
         "</dict></plist>";
}

// Nothing is escaped, so key and value must not contain characters such as & or <.
std::string entry(const std::string& key, const std::string& value) {
  return "<key>" + key + "</key><string>" + value + "</string>";
}

class QMDebugConfigTest : public qmtest::KitTest {
 protected:
  std::string base() const { return (tempDir() / "DefaultDebugConfig.plist").string(); }
  std::string over() const { return (tempDir() / "d.plist").string(); }
  // No switch outlives the test.
  void TearDown() override {
    // Both paths name a file that does not exist, which leaves the shared instance nothing to
    // read. This comes before the base class's TearDown because it still asks for the temp folder.
    QMDebugConfig::createInstance((tempDir() / "none.plist").string(), (tempDir() / "none.plist").string());
    qmtest::KitTest::TearDown();
  }
};

TEST_F(QMDebugConfigTest, OverrideAppliesToKeysOfTheBaseUnlessItSwitchesItselfOff) {
  // The key 無効 in the override turns the whole override off, itself included: a stays "1" and 無効
  // stays "0". With the value "False" the override applies as usual. If the base lacks the key, it
  // does not count and a becomes "2". Integers and booleans turn into text, while a dictionary is
  // left out.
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
    // A case without override text means no override file, so the one written by the case before
    // has to go first.
    std::filesystem::remove(over());
    if (!c.over.empty()) qmtest::writeFile(over(), plist(c.over));
    // readSwitches gives these results in either kind of build; the build matters only for the
    // shared instance tested below.
    EXPECT_EQ(QMDebugConfig::readSwitches(base(), over()), c.expected) << c.what;
  }
}

// The build's kind decides whether the property lists are read at all: a
// production build reads every switch as off, a development build (the dev
// preset) loads the base list with the override on top.
TEST_F(QMDebugConfigTest, TheBuildKindDecidesWhetherTheSwitchesLoad) {
  qmtest::writeFile(base(), plist(entry("zipデータを利用しない", "1") + entry("n", "5") + entry("s", "base")));
  qmtest::writeFile(over(), plist(entry("s", "override")));
  QMDebugConfig::createInstance(base(), over());
  ASSERT_TRUE(QMDebugConfig::isCreated());
  QMDebugConfig* config = QMDebugConfig::getInstance();
  QMEnv* env = QMEnv::getInstance();
  EXPECT_FALSE(env->isStaging());
  EXPECT_FALSE(env->checkStaging());
#ifdef QM_DEVELOPMENT_BUILD
  EXPECT_TRUE(env->isDev());
  EXPECT_TRUE(env->checkDev());
  EXPECT_FALSE(env->isProduction());
  EXPECT_FALSE(env->checkProduction());
  EXPECT_TRUE(config->getBool("zipデータを利用しない"));
  EXPECT_EQ(config->getInt("n"), 5);
  EXPECT_EQ(config->getString("s"), "override");
  // reload reads the files again.
  qmtest::writeFile(over(), plist(entry("n", "7")));
  // The new override no longer has s. A reload that built on the old values would keep "override",
  // so "base" shows that the merge starts afresh.
  config->reload();
  EXPECT_EQ(config->getInt("n"), 7);
  EXPECT_EQ(config->getString("s"), "base");
#else
  EXPECT_FALSE(env->isDev());
  EXPECT_FALSE(env->checkDev());
  EXPECT_TRUE(env->isProduction());
  EXPECT_TRUE(env->checkProduction());
  // Asking for a reload must not bring the switches in by another way: both files exist and would
  // give values.
  config->reload();
  EXPECT_FALSE(config->hasKey("zipデータを利用しない"));
  EXPECT_FALSE(config->getBool("zipデータを利用しない"));
  EXPECT_EQ(config->getString("s"), "");
  // A missing key reads as -1, which differs from a switch set to 0.
  EXPECT_EQ(config->getInt("n"), -1);
#endif
}

}  // namespace
