/*
 * Fills a store that holds no players from a JSON array of player objects. The text is read whole
 * and must pass the JSON and UTF-8 checks before the first entry is looked at; then each entry is
 * checked, added with addPlayer and completed with savePlayer before the next one's turn. A failed
 * check hands its reason to the caller's string, if there is one, and ends the run with false.
 */
#include "server/SeedPlayers.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include <picojson.h>

#include "server/Endpoints.h"
#include "server/Utf8Text.h"

namespace qmserver {

namespace {

// A member as text: a string as it is, an object or number as JSON.
std::string member(const picojson::object& o, const char* key) {
  // A missing member and a null both give "", so callers need to test for emptiness alone; the
  // number 12 gives "12".
  auto it = o.find(key);
  if (it == o.end() || it->second.is<picojson::null>()) return "";
  return it->second.is<std::string>() ? it->second.get<std::string>() : it->second.serialize();
}

bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

// The members a seeded player may carry, each within the limit of what a
// player may store (FieldLimits.h).
const FieldLimit kMembers[] = {{"name", kMaxNameBytes},
                               {"score", kMaxNumberTextBytes},
                               {"qlv", kMaxNumberTextBytes},
                               {"leader_pet_id", kMaxNumberTextBytes},
                               {"leader_pet_data", kMaxPetDataBytes},
                               {"leader_tool_id", kMaxNumberTextBytes},
                               {"leader_tool_data", kMaxToolDataBytes}};

}  // namespace

bool seedPlayers(PlayerStore& store, const std::string& file, std::string* error) {
  // Checked before the file is opened, so a later start on a filled database succeeds even when
  // the file is gone.
  if (store.hasPlayers()) return true;
  std::ifstream in(file);
  if (!in) return fail(error, "players file cannot be read: " + file);
  std::stringstream text;
  text << in.rdbuf();
  picojson::value parsed;
  if (!picojson::parse(parsed, text.str()).empty() || !parsed.is<picojson::array>())
    return fail(error, "players file is not a JSON array: " + file);
  // Its texts go into answers, which must stay JSON.
  if (!isValidUtf8(text.str())) return fail(error, "players file is not UTF-8: " + file);
  for (const picojson::value& entry : parsed.get<picojson::array>()) {
    if (!entry.is<picojson::object>()) return fail(error, "players file holds a non-object");
    const picojson::object& o = entry.get<picojson::object>();
    if (member(o, "name").empty()) return fail(error, "players file holds a player without name");
    // Sizes are the bytes of the text that would be stored, so an object counts with its JSON
    // punctuation. Checking before addPlayer keeps an oversized entry out of the store.
    for (const FieldLimit& limit : kMembers) {
      if (member(o, limit.name).size() > limit.maxBytes)
        return fail(error, "players file: the " + std::string(limit.name) + " of the player \"" +
                               member(o, "name").substr(0, kMaxNameBytes) + "\" is longer than " +
                               std::to_string(limit.maxBytes) + " bytes");
    }
    Player p = store.addPlayer(member(o, "name"), 0);
    // An empty score or quest level keeps the value addPlayer returned, while the pet and tool
    // members below are overwritten even with "".
    if (!member(o, "score").empty()) p.score = member(o, "score");
    if (!member(o, "qlv").empty()) p.questLevel = member(o, "qlv");
    p.leaderPetId = member(o, "leader_pet_id");
    p.leaderPetData = member(o, "leader_pet_data");
    p.leaderToolId = member(o, "leader_tool_id");
    p.leaderToolData = member(o, "leader_tool_data");
    p.updated = dateTimeText(static_cast<int64_t>(std::time(nullptr)));
    store.savePlayer(p);
  }
  return true;
}

}  // namespace qmserver
