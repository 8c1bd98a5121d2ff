/*
 * The helper rules are called directly through static methods and their results compared with
 * fixed expectations. Time is passed in as a number, so friend states and minutes left do not
 * depend on the machine's clock. Remote records are string maps that completeRemoteRecord extends
 * in place, after which petDataOf turns them into a PetData. The NPC helpers need the pet table
 * and a seed text, and the seed is kept in the user data that the fixture provides.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "social/ZDHelperRules.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {
namespace {

using TextMap = ZDHelperRules::TextMap;

class ZDHelperRulesTest : public HomeSceneTest {};

TEST_F(ZDHelperRulesTest, FriendStatesOnAVirtualClock) {
  const int64_t now = 1773144000;
  const std::string fresh = qm_getDateStrByFormat(now - 60, "%Y-%m-%d %H:%M:%S");
  // A day has 86400 seconds, so this update time is one second older than a day, while the fresh
  // one is a minute old.
  const std::string stale = qm_getDateStrByFormat(now - 86401, "%Y-%m-%d %H:%M:%S");
  struct Case {
    const char* name;
    std::string lastHelp;  // seconds before now, "" for never
    std::string updated;
    std::string state;
    int minutes;
  };
  // The wait is 3600 seconds and the minutes are rounded up: 3570 s ago leaves 30 s, shown as 1,
  // and 10 s ago leaves 3590 s, shown as 60. A help 600 s ahead leaves 4200 s, which is 70.
  // Staleness changes the state but not the minutes.
  const std::vector<Case> cases = {
      {"never taken", "", fresh, "", 0},
      {"taken 59 min 30 s ago", qm_i64tos(now - 3570), fresh, "interval", 1},
      {"taken exactly an hour ago", qm_i64tos(now - 3600), fresh, "", 0},
      {"taken in the future", qm_i64tos(now + 600), fresh, "interval", 70},
      {"stale wins over the interval", qm_i64tos(now - 10), stale, "timeover", 60},
      {"an unreadable update time is stale", "", "yesterday", "timeover", 0},
  };
  for (const Case& c : cases) {
    TextMap lastHelp;
    // The map holds the absolute second of the last help under the friend's id; an empty case
    // value means no entry at all.
    if (!c.lastHelp.empty()) lastHelp["7"] = c.lastHelp;
    const TextMap record = {{"updated", c.updated}};
    EXPECT_EQ(ZDHelperRules::friendState("7", record, lastHelp, now), c.state) << c.name;
    EXPECT_EQ(ZDHelperRules::minutesLeft("7", lastHelp, now), c.minutes) << c.name;
  }
}

TEST_F(ZDHelperRulesTest, RemoteRecordsAreCheckedBeforeUse) {
  const TextMap good = {{"user_id", "12"},
                        {"name", "あかね"},
                        {"leader_pet_id", "10001"},
                        {"leader_pet_data", R"({"e":"500","gr":"5","kr":"3","k":"301:1"})"},
                        {"leader_tool_id", "8010"},
                        {"leader_tool_data", R"({"lv":"2"})"}};
  TextMap record = good;
  ASSERT_TRUE(ZDHelperRules::completeRemoteRecord(record));
  EXPECT_EQ(record["leaderPetGrowRank"], "5");
  EXPECT_EQ(record["leaderPetKakuseiRank"], "3");
  EXPECT_EQ(record["leaderPetKakuseiDataStr"], "301:1");
  EXPECT_EQ(record["leaderToolLv"], "2");
  // The level is not in the received data; it is worked out from the experience "e" of 500.
  EXPECT_GT(qm_stoir(record["leaderPetLv"], 0), 1);
  const PetData pet = ZDHelperRules::petDataOf(record);
  EXPECT_EQ(pet.leaderToolId, "8010");
  EXPECT_EQ(pet.leaderToolLv, 2);
  EXPECT_EQ(pet.kakusei.at("301"), 1);

  struct Case {
    const char* key;
    const char* value;
  };
  for (const Case& c : std::vector<Case>{{"user_id", ""}, {"name", ""}, {"leader_pet_id", ""}, {"leader_pet_data", ""},
                                         {"user_id", "../12"}, {"user_id", "1 2"}, {"leader_pet_id", "10001.png"}}) {
    // Every case starts from a fresh copy, because completeRemoteRecord writes into the record it
    // is given.
    TextMap bad = good;
    bad[c.key] = c.value;
    EXPECT_FALSE(ZDHelperRules::completeRemoteRecord(bad)) << c.key << "=" << c.value;
  }
  TextMap odd = good;
  // A malformed tool id does not reject the record as a malformed pet or user id does; it is
  // blanked instead.
  odd["leader_tool_id"] = "8010/../x";
  ASSERT_TRUE(ZDHelperRules::completeRemoteRecord(odd));
  EXPECT_EQ(odd["leader_tool_id"], "") << "no tool";
}

TEST_F(ZDHelperRulesTest, TheSeedNamesTheVisitorListAndTheNpcHelpers) {
  EXPECT_EQ(ZDHelperRules::visitorListId("5489"), 2);
  QMCSVData pets("MstPet.csv");  // the sample's NPC pets 10004 and 10005
  const std::vector<PetData> first = ZDHelperRules::npcHelpers(&pets, "1773144000");
  const std::vector<PetData> again = ZDHelperRules::npcHelpers(&pets, "1773144000");
  ASSERT_EQ(first.size(), 8u);
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].leaderPetId, again[i].leaderPetId);
    EXPECT_TRUE(first[i].leaderPetId == "10004" || first[i].leaderPetId == "10005");
    EXPECT_EQ(first[i].leaderPetGrowRank, 4);
    EXPECT_TRUE(first[i].leaderToolId.empty());
    EXPECT_TRUE(first[i].userId.empty());
  }
  // A seed is created once and kept.
  user->getData()->setString("helper_seed", "");
  // With the stored seed empty, 42 is taken and saved, so the next call ignores 43.
  EXPECT_EQ(ZDHelperRules::seedText(42), "42");
  EXPECT_EQ(ZDHelperRules::seedText(43), "42");
}

TEST_F(ZDHelperRulesTest, VisitorsNeverIncludeTheOwnAccountOrFriends) {
  // 1001 is passed as the own account and 7 is a friend, which leaves 8.
  const std::vector<TextMap> visitors = {{{"user_id", "1001"}}, {{"user_id", "7"}}, {{"user_id", "8"}}};
  std::unordered_map<std::string, TextMap> friends = {{"7", {{"user_id", "7"}}}};
  const std::vector<TextMap> offered = ZDHelperRules::visitorsOffered(visitors, "1001", friends);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].at("user_id"), "8");
}

}  // namespace
}  // namespace qmtest
