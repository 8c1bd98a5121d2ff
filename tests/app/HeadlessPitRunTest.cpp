// The pit in the run command's road: the first run switches the pit's
// reminder on, digs the pit from 10 digs down to 4, finds the reminder set
// with the host and raises the target's rank with coins; the second run finds
// the pit as the first left it.
#include <gmock/gmock.h>

#include <regex>
#include <string>

#include "HeadlessRun.h"

using namespace qmtest;

namespace {

TEST(HeadlessPitRunTest, TheFirstRunDigsThePitDownAndRaisesTheTargetsRank) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.firstStatus, 0) << runs.first;
  expectInOrder(runs.first, {"scene: ZDSceneHome", "settings: pit notice on",
                             "pit: 10 digs left, target 銅鉱石", "pit dig: +", "9 digs left", "pit dig: +",
                             "4 digs left", "pit reminder: at ", "pit targets: [銅鉱石, 鉄鉱石, locked",
                             "pit rank detail: a dig yields 2〜6 → 3〜9, for 100 coins", "tap: rank up",
                             "pit rank: E -> D, coins ", "pit: 4 digs left, target 銅鉱石", "rank D)",
                             "every global-menu button answered"});
  // Six digs, each adding its yield to the score ("価値" 1 for 銅鉱石).
  std::regex dig("pit dig: \\+([0-9]+) 銅鉱石, score ([0-9]+) -> ([0-9]+), ([0-9]+) digs left");
  int digs = 0;
  for (auto it = std::sregex_iterator(runs.first.begin(), runs.first.end(), dig); it != std::sregex_iterator(); ++it) {
    const int count = std::stoi((*it)[1]);
    EXPECT_GE(count, 2);
    EXPECT_LE(count, 5);
    EXPECT_EQ(std::stoll((*it)[3]) - std::stoll((*it)[2]), count);
    EXPECT_EQ(std::stoi((*it)[4]), 9 - digs);
    ++digs;
  }
  EXPECT_EQ(digs, 6);
  std::smatch coins;
  ASSERT_TRUE(std::regex_search(runs.first, coins, std::regex("pit rank: E -> D, coins ([0-9]+) -> ([0-9]+)")));
  EXPECT_EQ(std::stoi(coins[1]) - std::stoi(coins[2]), 100);
}

TEST(HeadlessPitRunTest, TheSecondRunFindsThePitAsTheFirstLeftIt) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  ASSERT_EQ(runs.secondStatus, 0) << runs.second;
  expectInOrder(runs.second, {"scene: ZDSceneHome", "settings: pit notice on", "pit: 4 digs left, target 銅鉱石",
                              "rank D)", "pit reminder: none set",
                              "pit rank detail: a dig yields 3〜9 → 4〜12, for 300 coins"});
  EXPECT_EQ(runs.second.find("pit dig: "), std::string::npos);
}

}  // namespace
