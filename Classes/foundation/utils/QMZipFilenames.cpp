/*
 * Lists a zip's entry names through an archive object that lives only for the call.
 */
#include "foundation/utils/QMZipFilenames.h"

#include "kit/ZipArchive.h"

std::vector<std::string> qm_getFilenamesInZip(const std::string& zipPath) {
  kit::ZipArchive archive(zipPath);
  return archive.entryNames();
}
