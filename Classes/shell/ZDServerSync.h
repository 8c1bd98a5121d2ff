#pragma once
// The sync request "/usr/sync/do": it brings the server's view of the player
// back (crystal counts, news, event terms, follows, friends, requests,
// companions, presents, login-day count, invite data, the server's time) and
// tells when the app or the downloaded game data is too old. It shows
// nothing; callers handle the connecting overlay.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/ZDServerRequest.h"

// The helper pet and tool that the player offers to others, by id and as
// JSON; "pd" and "td" are sent only when not "".
struct zdsh_getNewsRemoteOption {
  std::string p;
  std::string pd;
  std::string t;
  std::string td;
};

struct zdsh_NewsRemoteData {
  using TextMap = std::unordered_map<std::string, std::string>;
  ZDGameCommon::ERROR_CODE code = ZDGameCommon::ERROR_CODE_INVALID_RESPONSE;
  int dia = -1;
  int diaPart = -1;
  std::string maintenanceStart;
  std::string maintenanceEnd;
  std::vector<TextMap> news;
  // type -> master id -> record
  std::unordered_map<std::string, std::unordered_map<std::string, TextMap>> term;
  std::unordered_map<std::string, TextMap> follow;
  std::unordered_map<std::string, TextMap> friends;
  std::vector<TextMap> requests;
  std::vector<TextMap> otomo;
  std::vector<TextMap> applies;
  int login = 1;
  bool ei = false;
  TextMap eiData;
  // The answer's "Timestamp" header (decimal Unix seconds); there on every outcome.
  std::string timestamp;
};

// Reads the version of the locally installed game data into `version`;
// false when there is no local manifest to read. Until one is set the
// game-data minimum is not checked.
using zdsh_GameDataVersionReader = std::function<bool(std::string& version)>;
void zdsh_setGameDataVersionReader(zdsh_GameDataVersionReader reader);

// Whether `installed` is below `minimum`: both compared as dot-separated
// integers, component by component (a missing component counts as 0), or as
// texts when either is not of that form. A minimum of "" or "null" is none.
bool zdsh_isVersionBelow(const std::string& installed, const std::string& minimum);

// The request's parameters ("q", "s", "f", "p", "pd", "t", "td", "data").
zdsh_ParamMap zdsh_makeNewsRemoteParams(const zdsh_getNewsRemoteOption& option);
// Reads one answer into the record; a failure sets code and leaves the rest
// as filled so far.
zdsh_NewsRemoteData zdsh_readNewsRemoteAnswer(const zdsh_HttpAnswer& answer);

// Sends the request; onDone runs exactly once with the record.
void zdsh_getNewsRemote(std::function<void(zdsh_NewsRemoteData)> onDone,
                        const zdsh_getNewsRemoteOption& option = {});
