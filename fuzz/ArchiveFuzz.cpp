// The archive reader over any bytes: the directory, every entry's look-up
// and read, with and without a password.
#include "fuzz/FuzzInput.h"
#include "kit/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qmfuzz::writeInput("input.zip", qmfuzz::bytes(data, size));
  kit::ZipArchive archive(path);
  if (archive.isOpen()) {
    std::vector<unsigned char> out;
    int read = 0;
    for (const std::string& name : archive.entryNames()) {
      if (++read > 16) break;
      archive.hasEntry(name);
      archive.readEntry(name, "", out);
      archive.readEntry(name, "fuzz-Pass-01", out);
    }
  }
  qmfuzz::resetAll();
  return 0;
}
