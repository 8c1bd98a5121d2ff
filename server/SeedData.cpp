// The server's own offer to every player, read from a JSON file at start:
// news (with banners and PRs) and event terms kept as notices, and the
// presents each new player finds waiting.
#include <fstream>
#include <sstream>

#include "server/Endpoints.h"
#include "server/Utf8Text.h"

namespace qmserver {

namespace {

const char* const kWelcomePresents = "welcome_present";

}  // namespace

bool seedStore(PlayerStore& store, const std::string& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  picojson::value root;
  if (!in || !picojson::parse(root, text.str()).empty() || !root.is<picojson::object>()) {
    if (error) *error = "seed file is no JSON object: " + file;
    return false;
  }
  // Its texts go into answers, which must stay JSON.
  if (!isValidUtf8(text.str())) {
    if (error) *error = "seed file is not UTF-8: " + file;
    return false;
  }
  const picojson::object& seed = root.get<picojson::object>();
  for (const char* kind : {"news", "term", "presents"}) {
    auto list = seed.find(kind);
    if (list == seed.end()) continue;
    if (!list->second.is<picojson::array>()) {
      if (error) *error = std::string("seed file: \"") + kind + "\" is no list";
      return false;
    }
    const std::string stored = std::string(kind) == "presents" ? kWelcomePresents : kind;
    // A database that holds them already (a later start) keeps its own.
    if (!store.notices(stored).empty()) continue;
    for (const picojson::value& entry : list->second.get<picojson::array>())
      if (entry.is<picojson::object>()) store.addNotice(stored, entry.serialize());
  }
  return true;
}

void giveWelcomePresents(PlayerStore& store, int64_t player) {
  for (const std::string& json : store.notices(kWelcomePresents)) {
    auto object = parseObject(json);
    if (!object) continue;
    auto textOf = [&object](const char* key) {
      auto it = object->find(key);
      return it == object->end() ? std::string() : it->second.is<std::string>() ? it->second.get<std::string>()
                                                                                 : it->second.to_str();
    };
    Present present;
    present.type = textOf("type");
    present.targetId = textOf("t_id");
    present.num = parseInteger(textOf("num")).value_or(0);
    present.title = textOf("title");
    if (present.type.empty() || present.num <= 0) continue;
    store.addPresent(player, present);
  }
}

}  // namespace qmserver
