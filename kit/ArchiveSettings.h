#pragma once
// Where the kit's asset loaders read from. Each loader family has its own
// settings: an archive path (empty: plain files through the search paths) and
// the archive password, kept in four pieces that are joined only when an
// entry is read. The reader switches change how layouts and armatures are read.
#include <array>
#include <string>

namespace kit {

// The password in four pieces: longer than 4 characters, each of the first
// three pieces holds length / 4 characters and the fourth the rest; 4
// characters or fewer go whole into the second piece.
std::array<std::string, 4> splitPasswordInFour(const std::string& password);

struct ArchiveSettings {
  std::string zipFilename;
  std::string zipPassword01;
  std::string zipPassword02;
  std::string zipPassword03;
  std::string zipPassword04;

  // Replaces the archive path and the password (split in four).
  void setZipInfo(const std::string& archivePath, const std::string& password);
  // The four pieces joined in order.
  std::string password() const;
  bool usesArchive() const { return !zipFilename.empty(); }
  void clear() { *this = ArchiveSettings(); }
};

struct LoaderSettings {
  // Archive settings per loader family.
  ArchiveSettings image;         // images read from a file (set through setZipInfo)
  ArchiveSettings sprite;        // sprites created from a file (pieces filled directly)
  ArchiveSettings armature;      // armature data (pieces filled directly)
  ArchiveSettings binaryLayout;  // ".csb" layouts (set through setZipInfo)
  ArchiveSettings timeline;      // timeline animations of ".csb" layouts (setZipInfo)

  struct TextureSkip {
    // The atlases a file lists are not loaded while it is read.
    bool qmIsSkipLoadingTextures = false;
  };
  struct ParentAnchorOffset {
    // Offsets by the parent's anchor point also under panel-layout parents.
    bool qmEnableModefied = false;
  };
  TextureSkip layoutReader;              // JSON layouts
  TextureSkip armatureReader;            // armature files ("config_file_path")
  ParentAnchorOffset binaryLayoutReader; // children of ".csb" layouts
  ParentAnchorOffset timelineReader;     // move frames of layout animations

  static LoaderSettings& shared();
  // Every archive path and password empty, every switch off.
  void reset() { *this = LoaderSettings(); }
};

}  // namespace kit
