// Prints the data-archive password built from a key file, for packing the
// sample archive at build time:
//
//   qm_archive_password KEY_FILE
#include <iostream>

#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMSecretKeys.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qm_archive_password KEY_FILE\n";
    return 2;
  }
  QMKeyMaterial keys;
  std::string error;
  if (!QMKeyMaterial::readFile(argv[1], keys, &error)) {
    std::cerr << "qm_archive_password: " << error << "\n";
    return 1;
  }
  const std::string password = qm_makeSecretKeyForZipEncryption(keys.keyArray2, keys.xorKey);
  if (password.empty()) return 1;
  std::cout << password << "\n";
  return 0;
}
