#pragma once
// Ports on 127.0.0.1 for tests of network code.
#include <sys/socket.h>

namespace qmtest {

// A port of the kind (SOCK_STREAM or SOCK_DGRAM) that was free on
// 127.0.0.1 a moment ago; 0 when none could be found.
int freeLoopbackPort(int type);

}  // namespace qmtest
