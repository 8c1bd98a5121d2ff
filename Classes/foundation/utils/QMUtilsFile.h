#pragma once
// The kit's writable folder as the game names it.
#include <string>

// The kit's writable folder, ending in "/".
std::string qm_getWritablePath();
