#pragma once
// The sample players a database starts with (see ServerOptions::playersFile).
#include <string>

#include "server/PlayerStore.h"

namespace qmserver {

// Adds the file's players when the store holds none; true when there was
// nothing to do or all were added, false with a reason when the file cannot
// be read or is not an array of player objects with a "name".
bool seedPlayers(PlayerStore& store, const std::string& file, std::string* error);

}  // namespace qmserver
