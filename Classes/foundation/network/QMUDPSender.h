#pragma once
// Single UDP datagrams: the text's bytes up to its first NUL.
#include <string>

class QMUDPSender {
 public:
  // To the IPv4 address (dotted text) and port; nothing for another address.
  static void send(const std::string& address, int port, const std::string& text);
  // The same on a socket with broadcasting enabled, to the broadcast address
  // (a parameter for tests on one machine, which pass a loopback address).
  // Nothing when the socket cannot be made.
  static void broadCast(int port, const std::string& text, const std::string& address = "255.255.255.255");

 private:
  static void sendDatagram(const std::string& address, int port, const std::string& text, bool broadcast);
};
