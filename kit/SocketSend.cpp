/*
 * Calls send() in a loop, moving data forward by the bytes taken each time; size 0 succeeds
 * without a send.
 */
#include "kit/SocketSend.h"

#include <sys/socket.h>

#include <cerrno>

namespace kit {

bool sendAllToSocket(int socket, const char* data, size_t size) {
  while (size > 0) {
    ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

}  // namespace kit
