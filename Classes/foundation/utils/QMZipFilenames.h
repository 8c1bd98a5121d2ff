#pragma once
#include <string>
#include <vector>

// The names of all entries of the archive in its directory order, read without
// a password. Stops at the first entry whose information cannot be read; an
// archive that cannot be opened gives an empty list.
std::vector<std::string> qm_getFilenamesInZip(const std::string& zipPath);
