#pragma once
#include <cstddef>
#include <string>

namespace kit {
// Who makes the rename of an atomic write durable: the write itself, by
// flushing the folder, or the caller, who flushes the folder once after
// more renames in it (see syncFolderOf).
enum class FolderFlush { now, byCaller };
// Writes bytes to a temporary file beside the path, flushes it to disk,
// renames it over the path and flushes the folder (unless the caller will):
// the path holds the old content or the new one, never a part. False (the
// old file untouched, no temporary file left) on any failure.
bool writeFileAtomically(const std::string& path, const std::string& bytes, FolderFlush flush = FolderFlush::now);
// The same for `size` bytes at `data`.
bool writeFileAtomically(const std::string& path, const char* data, size_t size,
                         FolderFlush flush = FolderFlush::now);
// Renames a file over another and flushes the folder; false on failure.
bool renameFileDurably(const std::string& from, const std::string& to);
// Flushes the folder holding the path, making renames in it durable.
void syncFolderOf(const std::string& path);
}  // namespace kit
