/*
 * Sends one datagram per call through a socket that is made and closed within the call, so calls
 * share no state. Both public methods go through sendDatagram(), and failures are dropped
 * silently.
 */
#include "foundation/network/QMUDPSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

void QMUDPSender::send(const std::string& address, int port, const std::string& text) {
  sendDatagram(address, port, text, false);
}

void QMUDPSender::broadCast(int port, const std::string& text, const std::string& address) {
  sendDatagram(address, port, text, true);
}

void QMUDPSender::sendDatagram(const std::string& address, int port, const std::string& text, bool broadcast) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port));
  if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  int on = 1;
  // The system refuses to send to a broadcast address without SO_BROADCAST, so nothing is sent if
  // it cannot be set.
  if (!broadcast || ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0) {
    ::sendto(fd, text.c_str(), strlen(text.c_str()), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
  }
  ::close(fd);
}
