#pragma once
// File utilities of the kit: the writable folder, search paths that resolve
// relative names, existence tests, whole-file reads and writes, folder and file
// operations, and the read of one entry of a (password-protected) zip archive,
// out of archives kept open with the index of their entries.
// Main thread only.
#include <string>
#include <vector>

namespace kit {

class FileUtils {
 public:
  static FileUtils* getInstance();

  // Back to the state at start: writable path = the current folder, one
  // search path "" (names relative to the current folder), no archive kept
  // open.
  void reset();

  // --- writable folder (always ends in "/")
  const std::string& getWritablePath() const { return writablePath_; }
  void setWritablePath(const std::string& path);

  // --- search paths and resolution. A search path is a folder prefix; ""
  // stands for the current folder. Paths given without a trailing "/" get one.
  void setSearchPaths(const std::vector<std::string>& paths);
  void addSearchPath(const std::string& path, bool front = false);
  const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
  // An absolute path comes back as it is. A relative name is looked up under
  // each search path in order; the first existing file or folder wins. ""
  // when nothing is found.
  std::string fullPathForFilename(const std::string& filename) const;
  static bool isAbsolutePath(const std::string& path);

  // --- existence (relative names go through the search paths)
  bool isFileExist(const std::string& path) const;
  bool isDirectoryExist(const std::string& path) const;

  // --- whole-file reads (relative names go through the search paths)
  // False when the file is missing or cannot be read; `out` is then empty.
  bool readFile(const std::string& path, std::string& out) const;
  // "" / empty when the file is missing or cannot be read.
  std::string getStringFromFile(const std::string& path) const;
  std::vector<unsigned char> getDataFromFile(const std::string& path) const;

  // --- writes and folder operations (paths taken as given)
  // Replaces the file's content; false when it cannot be written.
  bool writeStringToFile(const std::string& content, const std::string& path) const;
  bool writeDataToFile(const std::vector<unsigned char>& data, const std::string& path) const;
  // Creates the folder and any missing parents; true when it exists afterwards.
  bool createDirectory(const std::string& path) const;
  // Removes the folder with everything in it; true when it is gone afterwards.
  bool removeDirectory(const std::string& path) const;
  // Removes one file (not a folder); false when there was none or it stays.
  bool removeFile(const std::string& path) const;
  // Renames or moves a file, replacing an existing target.
  bool renameFile(const std::string& oldPath, const std::string& newPath) const;

  // --- archive read
  // Reads the entry of exactly `entryName` (case-sensitive) from the archive
  // at `zipPath` (a full path), decrypting it with `password` when it is
  // encrypted. Returns a new buffer of *size bytes that the caller frees with
  // delete[] (an empty entry gives a non-null buffer and size 0), or null with
  // *size 0 when the archive path is empty or cannot be opened, the entry is
  // missing, the password is wrong, the entry is damaged or larger than
  // ZipArchive::maxEntrySize(), or its buffer cannot be allocated.
  unsigned char* getFileDataFromZip(const std::string& zipPath, const std::string& entryName,
                                    size_t* size, const std::string& password = "") const;
  // The same into a vector or a text; false (and `out` empty) on any of the
  // failures above.
  bool readFileFromZip(const std::string& zipPath, const std::string& entryName,
                       const std::string& password, std::vector<unsigned char>& out) const;
  bool readFileFromZip(const std::string& zipPath, const std::string& entryName,
                       const std::string& password, std::string& out) const;
  // Whether the archive at `zipPath` (a full path) opens and has an entry of
  // exactly this name.
  bool isEntryInZip(const std::string& zipPath, const std::string& entryName) const;
  // Archives are kept open with the index of their entries between reads
  // (see ZipArchive::readShared); a changed file is noticed by its size and
  // times, and whoever replaces an archive calls this as well.
  static void forgetOpenArchives();

 private:
  FileUtils();
  std::string resolve(const std::string& path) const;

  std::string writablePath_;
  std::vector<std::string> searchPaths_;
};

}  // namespace kit
