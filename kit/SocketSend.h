#pragma once
#include <cstddef>

namespace kit {
// Sends every byte to the connected socket, going on after partial sends and
// interruptions, without raising SIGPIPE; false on an error (the connection
// is gone, or a send time-out passed).
bool sendAllToSocket(int socket, const char* data, size_t size);
}  // namespace kit
