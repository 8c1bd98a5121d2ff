#pragma once
#include <string>

namespace kit {
// Writes bytes to a temporary file beside the path, flushes it to disk,
// renames it over the path and flushes the folder: the path holds the old
// content or the new one, never a part. False (the old file untouched, no
// temporary file left) on any failure.
bool writeFileAtomically(const std::string& path, const std::string& bytes);
// Renames a file over another and flushes the folder; false on failure.
bool renameFileDurably(const std::string& from, const std::string& to);
// Flushes the folder holding the path, making renames in it durable.
void syncFolderOf(const std::string& path);
}  // namespace kit
