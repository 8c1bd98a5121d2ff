#pragma once
// Text to text: the map the utilities read and write for rows, headers and
// dictionaries.
#include <string>
#include <unordered_map>

#include "foundation/utils/QMTableRow.h"

using QMStringMap = std::unordered_map<std::string, std::string>;
