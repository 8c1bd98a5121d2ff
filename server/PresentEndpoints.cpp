// The present box: confirmation of presents taken on the device, and the
// developer's request that puts a present into it.
#include <sstream>

#include "server/Endpoints.h"

namespace qmserver {

namespace {

// Taking one present ("id"): the answer carries it under "applies" once and
// the box lets it go; a second take of the same present gets an answer
// without "applies".
Answer take(Call& call) {
  picojson::object o;
  o["res_code"] = number(0);
  const auto id = parseInteger(call.value("id"));
  if (!id) return jsonAnswer(o);
  const std::optional<Present> present = call.store.present(call.player->number, *id);
  if (!present) return jsonAnswer(o);
  picojson::object applies;
  applies["id"] = text(std::to_string(present->id));
  applies["type"] = text(present->type);
  applies["t_id"] = text(present->targetId);
  applies["title"] = text(present->title);
  applies["num"] = text(std::to_string(present->num));
  o["applies"] = picojson::value(applies);
  call.store.removePresent(call.player->number, *id);
  return jsonAnswer(o);
}

// The confirmation of the presents taken ("ids"), answering the sequence
// the client checks (checkSequence; one behind confirms nothing); a single
// "id" is a take.
Answer confirm(Call& call) {
  if (call.value("ids").empty() && !call.value("id").empty()) return take(call);
  Player& p = *call.player;
  const Sequence sequence = checkSequence(call);
  std::stringstream ids(sequence.accepted ? call.value("ids") : "");
  std::string item;
  while (std::getline(ids, item, ',')) {
    if (auto id = parseInteger(item)) call.store.removePresent(p.number, *id);
  }
  picojson::object o;
  o["res_code"] = number(0);
  o["con_seq"] = number(sequence.answer);
  return jsonAnswer(o);
}

Answer grant(Call& call) {
  picojson::object o;
  if (!withinLimits(call, {{"type", kMaxPresentTextBytes}, {"t_id", kMaxPresentTextBytes}, {"title", kMaxPresentTextBytes}}))
    return badRequest();
  const auto num = parseInteger(call.value("num"));
  const std::string type = call.value("type").empty() ? "item" : call.value("type");
  if (!num || *num <= 0 || *num > kMaxPresentNum || call.value("t_id").empty()) {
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
