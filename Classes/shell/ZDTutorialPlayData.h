#pragma once
// The fixed loadout of the tutorial fields, written into the play hand-over
// record before the dig opens.
#include <string>

void zdsh_createPlayDataForTutorial(const std::string& fieldId);
