/*
 * Collects announced servers from UDP texts. searchServer sets the listener and opens the
 * receiver, and run, which must be called repeatedly, lets the receiver pass texts to receive. The
 * list outlives the receiver, so it can still be read after the search stops.
 */
#include "foundation/network/QMSocketClient.h"

#include "foundation/QMUtils.h"

bool QMSocketClient::searchServer(int udpPort, SearchCallback callback) {
  servers.clear();
  if (!receiver) receiver = std::make_unique<QMUDPReceiver>();
  receiver->setRecvListener([this, callback](const std::string& text) { receive(text, callback); });
  return receiver->open(udpPort);
}

void QMSocketClient::run() {
  if (receiver) receiver->run();
}

void QMSocketClient::stopSearching() { receiver.reset(); }

// Drops empty texts and those that yield no JSON object. The first announcement of a server_id is
// kept, so later ones with other details change nothing and cause no callback.
void QMSocketClient::receive(const std::string& text, const SearchCallback& callback) {
  if (text.empty()) return;
  picojson::object server = qm_strToJson(text);
  if (server.empty()) return;
  const std::string id = qm_toStr(server, "server_id");
  for (const auto& known : servers) {
    if (qm_toStr(known, "server_id") == id) return;
  }
  servers.push_back(server);
  if (callback) callback(servers);
}
