// Prints the data-archive password built from a key file, for packing the
// sample archive at build time:
//
//   qm_archive_password KEY_FILE
#include <cstring>
#include <iostream>

#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMSecretKeys.h"

namespace {

// Loads the key material named on the command line, derives the password from it and writes that
// alone to standard output. Errors go to standard error with a non-zero status, so a build step
// can capture the output without picking up a message.
const char* const kUsage =
    "usage: qm_archive_password KEY_FILE\n"
    "       qm_archive_password -h | --help\n"
    "\n"
    "Prints the password of the data archive (arc01.zip) that the key file's material makes, as the\n"
    "game builds it, on one line; the build packs the sample archive with it.\n"
    "\n"
    "Exit status:\n"
    "  0  the password was printed\n"
    "  1  the key file cannot be read, is not key material, or makes no password\n"
    "  2  wrong arguments\n";

}  // namespace

int main(int argc, char** argv) {
  // Tested before the argument count, because a lone -h would otherwise be opened as a key file.
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 2) {
    std::cerr << kUsage;
    return 2;
  }
  QMKeyMaterial keys;
  std::string error;
  if (!QMKeyMaterial::readFile(argv[1], keys, &error)) {
    std::cerr << "qm_archive_password: the key file " << argv[1] << " cannot be used: " << error << "\n";
    return 1;
  }
  // Only keyArray2 and xorKey enter the derivation. An empty result counts as failure, so a blank
  // line is never printed with status 0.
  const std::string password = qm_makeSecretKeyForZipEncryption(keys.keyArray2, keys.xorKey);
  if (password.empty()) {
    std::cerr << "qm_archive_password: the key file " << argv[1] << " makes no archive password\n";
    return 1;
  }
  std::cout << password << "\n";
  return 0;
}
