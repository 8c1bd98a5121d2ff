#pragma once
// How the asset loaders get the bytes of a file: out of the loader family's
// password-protected archive when it has an archive path, from a plain file
// through the search paths otherwise.
#include <string>

#include "kit/ArchiveSettings.h"

namespace kit {

// Reads the entry of exactly this name from the family's archive. The archive
// path is resolved through the file utilities. False (and `out` empty) when
// the family has no archive, the archive cannot be opened, the entry is
// missing or the password does not open it.
bool readArchiveEntry(const ArchiveSettings& settings, const std::string& entryName, std::string& out);

// The archive entry of that exact name when the family uses an archive, else
// the plain file.
bool readAsset(const ArchiveSettings& settings, const std::string& file, std::string& out);

// The part of a path after its last "/" (the whole path without one).
std::string lastPathComponent(const std::string& path);
// The path up to and including its last "/" ("" without one).
std::string directoryOfPath(const std::string& path);

}  // namespace kit
