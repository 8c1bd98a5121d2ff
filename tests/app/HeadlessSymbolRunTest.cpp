// The run's statue errand: the first run builds the iron statue the sample
// minerals allow and follows the title rank-up; the second finds it built.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "HeadlessRun.h"

using namespace qmtest;

namespace {

// The iron statue's first level is worth 20,000 points, the sample's last
// title begins at 20,000: whatever the score before, the statue reaches it.
TEST(HeadlessSymbolRunTest, TheFirstRunBuildsAStatueAndRisesATitleTheSecondKeepsThem) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.firstStatus, 0) << runs.first;
  expectInOrder(runs.first, {"statues: none", "tap: build statue 小さな鉄", "title rank-up: ",
                             "title list: [名人 登録した日に獲得]", "title of honour: 名人", "statues: 小さな鉄"});
  std::smatch before, after;
  const std::regex record("score: ([0-9]+), titles: ([^\n]*), statues: ([^\n]*)");
  ASSERT_TRUE(std::regex_search(runs.first, before, record)) << runs.first;
  const std::string rest = before.suffix();
  ASSERT_TRUE(std::regex_search(rest, after, record)) << runs.first;
  EXPECT_EQ(std::stoll(after[1]) - std::stoll(before[1]), 20000);
  EXPECT_EQ(std::string(after[3]), "小さな鉄");
  EXPECT_EQ(std::string(after[2]), "見習い, 一人前, ベテラン, 名人") << "the last title is recorded";

  ASSERT_EQ(runs.secondStatus, 0) << runs.second;
  expectInOrder(runs.second, {"statues: 小さな鉄", "statues: nothing to build"});
}

}  // namespace
