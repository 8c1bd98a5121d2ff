/*
 * Checks the records the game builds for single pets and tools, and the parameter map that sends a
 * player's state to the server. A test loads a JSON player document through the fixture's
 * document(), then calls the builders, which receive nullptr for their pointer arguments and so
 * read that loaded player. The update map nests the pet and tool records as JSON text, so the
 * early tests fix those formats and the later ones fix which pet or tool is chosen as leader.
 * Loading has to come before the call, and table-driven cases load a fresh document per row.
 */
#include "data/ZDDataHelperRecords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_map>

#include "DataRulesFixture.h"

namespace {

using Parameters = std::unordered_map<std::string, std::string>;

// picojson keeps object members in a std::map, so the text has its keys in ascending order
// whatever order they were set in, and plain string comparison is reliable.
std::string serialized(const picojson::object& object) { return picojson::value(object).serialize(); }

class ZDDataHelperRecordsTest : public qmtest::DataRulesTest {
 protected:
  // Pets "1" to "4" of the species 10001 to 10004.
  static constexpr const char* kPets = R"("petIds":{"1":"10001","2":"10002","3":"10003","4":"10004"})";
};

TEST_F(ZDDataHelperRecordsTest, PetRecordHoldsTexts) {
  document(R"({"petIds":{"1":"10001","2":"10002"},"petExp":{"1":"120","2":"5"},"petGrowRank":{"1":"5"},)"
           R"("petKakuseiRank":{"1":"4"},"petNumKakusei":{"2":"131:2,142:1"}})");
  // Pet 1 has no petNumKakusei entry, so "k" is an empty text. Pet 2 has neither rank entry, so
  // "gr" and "kr" both fall back to "4".
  EXPECT_EQ(serialized(zddh_createPetData("1", nullptr)), R"({"e":"120","gr":"5","k":"","kr":"4"})");
  EXPECT_EQ(serialized(zddh_createPetData("2", nullptr)), R"({"e":"5","gr":"4","k":"131:2,142:1","kr":"4"})");
}

TEST_F(ZDDataHelperRecordsTest, ToolRecordOnlyForAnEnhancedTool) {
  // A level of "0", an empty level and no entry for the tool must all give the same empty record.
  document(R"({"toolLv":{"7010":"3","7020":"0","7030":""}})");
  const struct {
    const char* tool;
    const char* record;
  } cases[] = {{"7010", R"({"lv":"3"})"}, {"7020", "{}"}, {"7030", "{}"}, {"7040", "{}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    EXPECT_EQ(serialized(zddh_createToolData(c.tool, nullptr)), c.record);
  }
}

TEST_F(ZDDataHelperRecordsTest, UpdateParametersOfEveryGroup) {
  // The score is too large for 32 bits and has to arrive digit for digit. The follow list is
  // joined in document order, so "22" stays before "11".
  document(std::string("{") + kPets +
           R"(,"score":"123456789012","qlv":7,"follow":["22","11"],"friend_userPetId":"2",)"
           R"("petExp":{"2":"60"},"friend_toolId":"8010","toolLv":{"8010":"2"},)"
           R"("symbols":{"10001":"1700000000"},"titles":{"3":"1700000001"}})");
  const Parameters expected = {
      {"score", "123456789012"},
      {"qlv", "7"},
      {"follow", "22,11"},
      {"leader_pet_id", "10002"},
      {"leader_pet_data", R"({"e":"60","gr":"4","k":"","kr":"4"})"},
      {"leader_tool_id", "8010"},
      {"leader_tool_data", R"({"lv":"2"})"},
      {"data", R"({"symbols":{"10001":"1700000000"},"titles":{"3":"1700000001"}})"},
  };
  EXPECT_EQ(zddh_createUserUpdateDataForRemote(nullptr, nullptr, {}), expected);

  const Parameters withoutPetAndTool = {
      {"score", "123456789012"}, {"qlv", "7"}, {"follow", "22,11"}, {"data", expected.at("data")}};
  // The third argument names groups to leave out. Leaving out "pet" or "tool" removes both the id
  // and its data, and naming all six groups leaves an empty map.
  EXPECT_EQ(zddh_createUserUpdateDataForRemote(nullptr, nullptr, {"pet", "tool"}), withoutPetAndTool);
  EXPECT_EQ(zddh_createUserUpdateDataForRemote(nullptr, nullptr, {"score", "qlv", "follow", "pet", "tool", "data"}),
            Parameters{});
}

// The document holds neither "friend_userPetId" nor "friend_toolId".
TEST_F(ZDDataHelperRecordsTest, EmptyPlayerSendsEmptyTexts) {
  const Parameters parameters = zddh_createUserUpdateDataForRemote(nullptr, nullptr, {"score", "qlv"});
  const Parameters expected = {{"follow", ""},         {"leader_pet_id", ""},    {"leader_pet_data", ""},
                               {"leader_tool_id", ""}, {"leader_tool_data", ""}, {"data", R"({"symbols":{},"titles":{}})"}};
  EXPECT_EQ(parameters, expected);
}

TEST_F(ZDDataHelperRecordsTest, LeaderPetChoice) {
  // petSets is a flat list with three slots to a set, so set n starts at slot 3n: set 2 reads slot
  // 6. In the third case the "2" in slot 1 is no first slot, and slot 9 wins over slot 3 because
  // the later set is preferred.
  const struct {
    const char* name;
    const char* friendPet;
    int setIndex;
    const char* sets;
    const char* species;
  } cases[] = {
      {"the pet shown to friends", "4", 0, R"(["1","","","","","","","","","","","","","",""])", "10004"},
      {"the current set's first slot", "", 2, R"(["1","","","","","","3","","","","","","","",""])", "10003"},
      {"the last set with a first slot", "", 0, R"(["","2","","1","","","","","","3","","","","",""])", "10003"},
      {"a set beyond the current one", "", 4, R"(["2","","","","","","","","","","","","","",""])", "10002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    document(std::string("{") + kPets + R"(,"friend_userPetId":")" + c.friendPet +
             R"(","petSetIdx":)" + std::to_string(c.setIndex) + R"(,"petSets":)" + c.sets + "}");
    EXPECT_EQ(zddh_createUserUpdateDataForRemote(nullptr, nullptr, {}).at("leader_pet_id"), c.species);
  }

  document(std::string("{") + kPets +
           R"(,"friend_userPetId":"","petSetIdx":0,"petSets":["","","","","","","","","","","","","","",""]})");
  // With no pet in a set, the leader is the first of getUserPetIdsAll(). The expected species is
  // read from the same player, so the test does not depend on which pet that list puts first.
  const std::string first = user->getPetIdFromUserPetId(user->getUserPetIdsAll().front());
  EXPECT_EQ(zddh_createUserUpdateDataForRemote(nullptr, nullptr, {}).at("leader_pet_id"), first);
}

TEST_F(ZDDataHelperRecordsTest, LeaderToolChoice) {
  const struct {
    const char* friendTool;
    const char* toolSet;
    const char* tool;
  } cases[] = {{"9010", R"(["7010","","",""])", "9010"},
               {"", R"(["0","","8020",""])", "8020"},
               {"", R"(["0","","",""])", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    document(std::string(R"({"friend_toolId":")") + c.friendTool + R"(","toolSets":)" + c.toolSet + "}");
    const Parameters parameters = zddh_createUserUpdateDataForRemote(nullptr, nullptr, {});
    EXPECT_EQ(parameters.at("leader_tool_id"), c.tool);
    // A chosen tool without a level still sends the record "{}", while no tool at all sends an
    // empty text. A "0" in the tool set counts as an empty slot.
    EXPECT_EQ(parameters.at("leader_tool_data"), *c.tool ? "{}" : "");
  }
}

}  // namespace
