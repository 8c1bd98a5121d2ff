#pragma once
// Looks for servers on the local network by listening for the announcements
// that QMSocketServer::notify broadcasts, and collects each server once.
#include <picojson.h>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/network/QMUDPReceiver.h"

class QMSocketClient {
 public:
  using SearchCallback = std::function<void(const std::vector<picojson::object>& servers)>;

  // Starts a new list and listens at the UDP port; the callback gets the
  // whole list each time a server is heard of for the first time. The result
  // is the receiver's open (false when it is already open: the search goes on
  // with the new list and callback).
  bool searchServer(int udpPort, SearchCallback callback);
  // Hands at most one received announcement to the search.
  void run();
  void stopSearching();
  const std::vector<picojson::object>& getServers() const { return servers; }

 private:
  void receive(const std::string& text, const SearchCallback& callback);

  std::unique_ptr<QMUDPReceiver> receiver;
  std::vector<picojson::object> servers;
};
