#pragma once
// The game server's endpoints: one handler per request path, given the
// request as read by the server (signature already checked) and the
// player it names, answering a body that the server then signs.
#include <picojson.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/DebugTime.h"
#include "server/FieldLimits.h"
#include "server/FollowList.h"
#include "server/PlayerStore.h"
#include "server/RequestPath.h"
#include "server/ServerSwitches.h"

namespace qmserver {

struct Call {
  const RequestPath& path;
  const Fields& form;  // the decoded body of a POST
  PlayerStore& store;
  Player* player;  // the player of "/uid/", for endpoints that need one
  int64_t now;     // Unix seconds
  const ServerSwitches& switches;
  bool shortenData;  // the WrongDataLength fault applies

  // A piece of a GET path or a field of a POST body; "" when missing.
  std::string value(const std::string& key) const;
  bool has(const std::string& key) const;
};

struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
};

using EndpointFunction = Answer (*)(Call&);

// What an endpoint does with the store. A writer runs in one write
// transaction on the store's one writer, waiting for it a few seconds at
// most; a reader on a read connection of its own, which never waits on
// the writes (its Call's store is opened for reading only, so a write
// there fails the request; an in-memory database, which has no read
// connections, reads on the writer, where a write would not fail); None
// never touches the store (its Call has no player and its store must not be
// used).
enum class StoreUse { None, Read, Write };

struct Endpoint {
  const char* method;  // "GET" or "POST"
  bool needsPlayer;
  EndpointFunction run;
  bool testModeOnly = false;  // served only by a server in test mode
  StoreUse store = StoreUse::Write;
};

using EndpointTable = std::map<std::string, Endpoint>;

void addAccountEndpoints(EndpointTable& table);
void addCrystalEndpoints(EndpointTable& table);
void addSyncEndpoint(EndpointTable& table);
void addBackupEndpoints(EndpointTable& table);
void addPresentEndpoints(EndpointTable& table);
void addFriendEndpoints(EndpointTable& table);

// --- the seed file (see ServerOptions::seedFile)
// Stores the file's news and terms (when the store holds none) and its
// presents for new players; false with a reason when the file is unusable.
bool seedStore(PlayerStore& store, const std::string& file, std::string* error);
// Adds the seeded presents to a new player's present box.
void giveWelcomePresents(PlayerStore& store, int64_t player);

// --- answer helpers
// "[a,b,c]"; with `shorten` the last element is left out.
Answer listAnswer(std::vector<std::string> elements, bool shorten);
Answer jsonAnswer(const picojson::object& object);
Answer badRequest();
// The maintenance answer, "res_code" first as the client's list readers
// expect: {"res_code":510,"data":{"maintenanceStart":..,"maintenanceEnd":..}}.
std::string maintenanceBody(const std::string& start, const std::string& end);

// --- value helpers
// A whole decimal number (optional sign) that fits 64 bits, nothing else.
std::optional<int64_t> parseInteger(const std::string& text);
// A whole decimal number that does not fit 64 bits.
bool isOutOfRangeInteger(const std::string& text);
// Local time as "YYYY-MM-DD HH:MM:SS", and the day key "%y%m%d".
std::string dateTimeText(int64_t unixSeconds);
std::string dayKey(int64_t unixSeconds);
picojson::value text(const std::string& s);
picojson::value number(int64_t n);
// A JSON object parsed from text; nothing when it is not an object.
std::optional<picojson::object> parseObject(const std::string& json);
// Crystals are kept between 0 and this.
constexpr int64_t kMaxDia = 999999;

// The connection sequence of a request whose answer's "con_seq" the client
// checks against its own. A request's "/seq/" that is not below the last one
// seen for the player, and not past what the client can reach from it, is
// accepted: it is the answer's con_seq and becomes the last one seen
// (stored). A lower one (a replayed or rolled-back client), one past that
// reach, or none is not: the answer carries the last one seen, which
// differs, and the request changes nothing.
//
// The client keeps its sequence in an int (kMaxSequence at most) and
// advances it by one after each accepted answer and each gacha draw, which
// it may make without the server (medal draws: some 20,000 at most with
// the 99,999 medals it can hold); kMaxSequenceStep past the last one seen
// is far beyond that, so a sequence from further on comes from no honest
// client, and storing it would refuse the player's own requests from then
// on.
constexpr int64_t kMaxSequence = 2147483647;
constexpr int64_t kMaxSequenceStep = 1000000;
struct Sequence {
  int64_t answer = 0;
  bool accepted = false;
};
Sequence checkSequence(Call& call);

// Another player as the friend lists, look-ups and visitor lists show them.
picojson::object publicRecord(const Profile& player);
// Whether the profile fields the request carries are within their limits
// (see FieldLimits.h).
bool profileFieldsFit(const Call& call);
// The player's profile fields that the update requests carry (the follow
// list as followList keeps it).
void applyProfileFields(const Call& call, Player& player);
picojson::array friendList(PlayerStore& store, const Player& player);
picojson::array friendRequestList(PlayerStore& store, const Player& player);
// Who took the player's pet along, and on which day, over the last three
// days of the clock.
picojson::array companionList(PlayerStore& store, const Player& player, int64_t now);

}  // namespace qmserver
