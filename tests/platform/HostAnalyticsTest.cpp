/*
 * Checks the host's analytics recorder, first called directly and then reached through QMAnalytics
 * once installed. Reports become records in call order, with the start as the first one, and each
 * new record is also handed to a listener. The recorder's state is static, so the fixture resets
 * it around each test.
 */
#include <gtest/gtest.h>

#include "kit/Log.h"
#include "foundation/bridges/QMAnalytics.h"
#include "platform/HostAnalytics.h"

using qmhost::Analytics;

namespace {

class HostAnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Analytics::reset();
    // Emptied so that contains() can't match a line logged by an earlier test.
    kit::logsink::clear();
  }
  void TearDown() override { Analytics::reset(); }
};

TEST_F(HostAnalyticsTest, KeepsReportsInOrderOnceStarted) {
  Analytics::logScreen("ホーム");  // before the start: dropped
  EXPECT_FALSE(Analytics::isStarted());
  EXPECT_TRUE(Analytics::records().empty());
  EXPECT_FALSE(kit::logsink::contains("ホーム"));

  Analytics::start();
  Analytics::logScreen("ホーム");
  Analytics::logEvent("採掘", "フィールド", "100001", 1);
  Analytics::logTiming("読み込み", 1234, "ホーム", "");
  ASSERT_TRUE(Analytics::isStarted());
  const auto r = Analytics::records();
  // The start plus three reports; the screen sent before the start isn't made up for later.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].kind, Analytics::Kind::START);
  EXPECT_EQ(r[1].kind, Analytics::Kind::SCREEN);
  EXPECT_EQ(r[1].name, "ホーム");
  EXPECT_EQ(r[2].kind, Analytics::Kind::EVENT);
  EXPECT_EQ(r[2].category, "採掘");
  EXPECT_EQ(r[2].name, "フィールド");
  EXPECT_EQ(r[2].label, "100001");
  EXPECT_EQ(r[2].value, 1);
  EXPECT_EQ(r[3].kind, Analytics::Kind::TIMING);
  EXPECT_EQ(r[3].category, "読み込み");
  EXPECT_EQ(r[3].value, 1234);
  // A timing keeps its third argument as the name and its milliseconds as the value.
  EXPECT_EQ(r[3].name, "ホーム");
  // The empty last argument still gets its separator, so the line ends in "/ ".
  EXPECT_TRUE(kit::logsink::contains("analytics: timing 読み込み / 1234 ms / ホーム / "));
}

TEST_F(HostAnalyticsTest, InstalledItTakesTheGamesReportsAndTellsTheListener) {
  std::vector<std::string> heard;
  Analytics::setListener([&](const Analytics::Record& r) { heard.push_back(r.name + ":" + std::to_string(r.value)); });
  // Not installed: the game's reports go to the log only.
  QMAnalytics::install(nullptr);
  QMAnalytics::start();
  QMAnalytics::logScreen("ペット一覧");
  EXPECT_TRUE(kit::logsink::contains("screen ペット一覧"));
  EXPECT_TRUE(Analytics::records().empty());

  qmhost::installAnalytics();
  // Started again because the earlier start went out with nothing installed and never reached the
  // recorder.
  QMAnalytics::start();
  QMAnalytics::logScreen("ペット一覧");
  QMAnalytics::logEvent("ガチャ", "1", "medal:5", 1);
  QMAnalytics::logTiming("読み込み", 87, "プレイ", "");
  QMAnalytics::install(nullptr);
  // The listener holds a reference to the local heard, so it is removed before that vector goes
  // out of scope.
  Analytics::setListener({});
  const auto r = Analytics::records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].kind, Analytics::Kind::START);
  EXPECT_EQ(r[1].kind, Analytics::Kind::SCREEN);
  EXPECT_EQ(r[2].kind, Analytics::Kind::EVENT);
  EXPECT_EQ(r[2].label, "medal:5");
  EXPECT_EQ(r[3].kind, Analytics::Kind::TIMING);
  // Start and screen records carry the value 0, and the start has no name, which gives ":0".
  EXPECT_EQ(heard, (std::vector<std::string>{":0", "ペット一覧:0", "1:1", "プレイ:87"}));
}

}  // namespace
