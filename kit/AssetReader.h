#pragma once
// How loaders get the bytes of a data file: out of a password-protected
// archive when an archive path is set, from a plain file through the search
// paths otherwise. The kit's asset loaders and the game's loaders all read
// through here; what differs between them are the options.
#include <string>

#include "kit/ArchiveSettings.h"

namespace kit {

struct DataFileOptions {
  // The archive path is looked up through the search paths (true) or opened
  // as it is given (false).
  bool resolveArchivePath = true;
  // An empty plain file, or an empty archive entry, reads as missing.
  bool emptyFileIsMissing = false;
  bool emptyEntryIsMissing = false;
};

// Reads the entry of exactly this name from the archive at archivePath with
// the password. False (and `out` empty) when the path is "" or the archive
// cannot be found or opened, the entry is missing, the password does not open
// it or the entry is damaged.
bool readArchiveEntry(const std::string& archivePath, const std::string& password, const std::string& entryName,
                      std::string& out, const DataFileOptions& options = {});

// The entry `file` of the archive when archivePath is not "", else the plain
// file `file` through the search paths. False (and `out` empty) when it is
// missing or cannot be read.
bool readArchiveOrFile(const std::string& archivePath, const std::string& password, const std::string& file,
                       std::string& out, const DataFileOptions& options = {});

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
