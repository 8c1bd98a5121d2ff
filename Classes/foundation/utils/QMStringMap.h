#pragma once
// Text to text: the map the utilities read and write for rows, headers and
// dictionaries.
#include <memory_resource>
#include <string>
#include <unordered_map>

using QMStringMap = std::unordered_map<std::string, std::string>;
// The same map with its nodes in a memory resource of its owner: a row of a
// master table (see QMCSVData). A copy of one uses the default resource.
using QMTableRow = std::pmr::unordered_map<std::string, std::string>;
