// The quest errand of the run command: on the quest page the player
// delivers a normal quest, claims a finished daily quest and buys a daily
// slot with crystals from the loopback server; the quest level, the rewards
// and the crystals are printed.
#include <gtest/gtest.h>

#include "HeadlessRun.h"

using namespace qmtest;

namespace {

TEST(HeadlessQuestRunTest, ThePlayerDeliversClaimsADailyRewardAndBuysADailySlot) {
  const HeadlessRuns& runs = headlessRuns();
  ASSERT_EQ(runs.failure, "");
  // In the first run the delivery prompt after the mine's dig (the daily
  // quest "230", reaching the treasure twice, is finished by it) opens the
  // quest page; the player delivers a
  // normal quest, claims a daily reward and buys the first locked daily
  // slot with 3 of its 33 crystals.
  expectInOrder(runs.first, {"deliverable quests ", "confirm: 納品できるクエストがあります。クエスト画面へ行きますか？ -> はい",
                             "mine: the delivery prompt opened the quest page", "quests: the quest page is open",
                             "quests: quest level 0, listed はじめのおつかい (201001, deliverable), 鉱石をたくさん (200005",
                             "tap: quest はじめのおつかい", "confirm: 納品しますか？ -> 納品する", "quest reward: ", "quests: delivered はじめのおつかい",
                             "tap: daily quests", "daily quests: [採掘を1回終える ", "daily reward: ",
                             "tap: unlock daily slot 4",
                             "confirm: クリスタルを使ってデイリークエストの枠を増やしますか？ -> 増やす",
                             "daily slot 4: bought, crystals 33 -> 30"});
  // The second opens the quest page from the global menu at the quest
  // level the first run's main quests reached (their level-ups closed the
  // "201" quests), delivers one of the quests left (whether the iron
  // quest "200005" is among them hangs on the digs' yields) and finds the
  // next slot too dear.
  expectInOrder(runs.second, {"tap: quests", "quests: quest level 70, listed 鉱石をたくさん (200005",
                              "星の記念 (200004, deliverable)", "quests: delivered ", "daily slot 5: 7 crystals, 0 held",
                              "daily quests: too few crystals for a slot"});
}

}  // namespace
