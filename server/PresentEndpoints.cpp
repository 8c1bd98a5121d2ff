// The present box: confirmation of presents taken on the device, and the
// developer's request that puts a present into it.
#include <sstream>

#include "server/Endpoints.h"

namespace qmserver {

namespace {

// Answers the sequence the client checks, then advances it.
Answer confirm(Call& call) {
  Player& p = *call.player;
  std::stringstream ids(call.value("ids"));
  std::string item;
  while (std::getline(ids, item, ',')) {
    if (auto id = parseInteger(item)) call.store.removePresent(p.number, *id);
  }
  picojson::object o;
  o["res_code"] = number(0);
  o["con_seq"] = number(p.conSeq);
  ++p.conSeq;
  call.store.savePlayer(p);
  return jsonAnswer(o);
}

Answer grant(Call& call) {
  picojson::object o;
  const auto num = parseInteger(call.value("num"));
  const std::string type = call.value("type").empty() ? "item" : call.value("type");
  if (!num || *num <= 0 || call.value("t_id").empty()) {
    o["res_code"] = number(1);
    return jsonAnswer(o);
  }
  Present present{0, type, call.value("t_id"), call.value("title"), *num};
  o["res_code"] = number(0);
  o["id"] = text(std::to_string(call.store.addPresent(call.player->number, present)));
  return jsonAnswer(o);
}

}  // namespace

void addPresentEndpoints(EndpointTable& table) {
  table["/usr/applies/do"] = {"POST", true, &confirm};
  table["/usr/appliesupd/do"] = {"GET", true, &grant, true};
}

}  // namespace qmserver
