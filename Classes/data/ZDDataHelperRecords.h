#pragma once
// The summary of the player that the user-update requests carry to the
// server, where other players see it: score, quest level, followed players,
// the leader pet and leader tool with their data, titles and statues.
#include <picojson.h>

#include <set>
#include <string>
#include <unordered_map>

class QMCSVData;

// The pet record {"e": experience, "gr": grow rank, "k": awakening record,
// "kr": awakening rank}, every member a text. The table is not read.
picojson::object zddh_createPetData(const std::string& userPetId, const QMCSVData* petTable);
// The tool record {"lv": level} for an enhanced tool, else {}. The table is
// not read.
picojson::object zddh_createToolData(const std::string& toolId, const QMCSVData* toolTable);
// The update parameters of the groups "score", "qlv", "follow", "pet",
// "tool" and "data" that the exclusion set does not name.
std::unordered_map<std::string, std::string> zddh_createUserUpdateDataForRemote(
    const QMCSVData* petTable, const QMCSVData* toolTable, const std::set<std::string>& excludedGroups);
