/*
 * Splits an archive password into four strings and joins them in the same order, so the pieces
 * give back the original at any length.
 */
#include "kit/ArchiveSettings.h"

namespace kit {

std::array<std::string, 4> splitPasswordInFour(const std::string& password) {
  std::array<std::string, 4> pieces;
  if (password.size() <= 4) {
    pieces[1] = password;
    return pieces;
  }
  // Integer division leaves the remainder to the last piece: 10 characters give a quarter of 2 and
  // pieces of 2, 2, 2 and 4.
  const size_t quarter = password.size() / 4;
  pieces[0] = password.substr(0, quarter);
  pieces[1] = password.substr(quarter, quarter);
  pieces[2] = password.substr(2 * quarter, quarter);
  pieces[3] = password.substr(3 * quarter);
  return pieces;
}

void ArchiveSettings::setZipInfo(const std::string& archivePath, const std::string& password) {
  zipFilename = archivePath;
  auto pieces = splitPasswordInFour(password);
  zipPassword01 = std::move(pieces[0]);
  zipPassword02 = std::move(pieces[1]);
  zipPassword03 = std::move(pieces[2]);
  zipPassword04 = std::move(pieces[3]);
}

std::string ArchiveSettings::password() const {
  return zipPassword01 + zipPassword02 + zipPassword03 + zipPassword04;
}

LoaderSettings& LoaderSettings::shared() {
  static LoaderSettings settings;
  return settings;
}

}  // namespace kit
