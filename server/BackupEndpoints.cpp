// User-data backups for a move to another device: the upload keeps the
// document (as the client sent it) under a new password, the restore gives
// it back for that password, and the consumption retires the password.
#include "server/Endpoints.h"

namespace qmserver {

namespace {

// Ten random decimal digits not yet in use; "" when none was found.
std::string newPassword(PlayerStore& store) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string hex = randomHex(10);
    if (hex.size() != 20) return "";
    std::string digits;
    for (size_t i = 0; i < hex.size(); i += 2)
      digits += static_cast<char>('0' + std::stoi(hex.substr(i, 2), nullptr, 16) % 10);
    if (!store.backup(digits)) return digits;
  }
  return "";
}

Answer upload(Call& call) {
  picojson::object o;
  const std::string d = call.value("d");
  if (d.empty()) {
    o["res_code"] = number(1);
    return jsonAnswer(o);
  }
  const std::string password = newPassword(call.store);
  if (password.empty()) {
    o["res_code"] = number(2);
    return jsonAnswer(o);
  }
  call.store.addBackup(password, Backup{call.player->number, d, false});
  o["res_code"] = number(0);
  o["password"] = text(password);
  return jsonAnswer(o);
}

Answer restore(Call& call) {
  picojson::object o;
  auto b = call.store.backup(call.value("p"));
  if (call.value("p").empty() || !b || b->consumed) {
    o["res_code"] = number(1);
    return jsonAnswer(o);
  }
  o["res_code"] = number(0);
  o["data"] = text(b->data);
  return jsonAnswer(o);
}

// [0] once the password is consumed (again for a repeat, so a client whose
// answer was lost can clear its pending request), [1] for an unknown one.
Answer consume(Call& call) {
  const std::string password = call.value("p");
  if (password.empty() || !call.store.backup(password)) return listAnswer({"1"}, false);
  call.store.consumeBackup(password);
  return listAnswer({"0"}, false);
}

}  // namespace

void addBackupEndpoints(EndpointTable& table) {
  table["/usr/odud/do"] = {"POST", true, &upload};
  // A device that restores may not be registered yet.
  table["/usr/getodud/do"] = {"POST", false, &restore, false, StoreUse::Read};
  table["/usr/consumeodud/do"] = {"POST", false, &consume};
}

}  // namespace qmserver
