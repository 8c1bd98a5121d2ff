// What the host checks before the game starts, so that a run that cannot
// work ends at once with one line naming the fault instead of a game that
// waits on a screen it can never leave.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/HeadlessGame.h"
#include "foundation/bridges/QMKeyMaterial.h"

namespace qmapp {
namespace {

namespace fs = std::filesystem;

// The files the start chain reads from the package before the data archive
// is in place: without one the splash stalls or cannot show its messages.
const char* const kPackageStartFiles[] = {"arc01.zip", "Strings.plist", "DefaultDebugConfig.plist",
                                          "Ui_SceneSplash.csb", "Ui_Common01.ExportJson"};

// Whether the file exists as a regular file and its first byte can be read.
bool readable(const fs::path& file, std::string& why) {
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    why = "is missing";
    return false;
  }
  if (!fs::is_regular_file(file, ec)) {
    why = "is not a file";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  char byte = 0;
  if (!in || (!in.read(&byte, 1) && !in.eof())) {
    why = "cannot be read";
    return false;
  }
  return true;
}

HeadlessOutcome checkPackage(const std::string& folder, std::string& message) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    message = "the package folder " + folder + " is not a folder: give the built package (build/<preset>/sample-package) "
              "with --package";
    return HeadlessOutcome::BAD_PACKAGE;
  }
  for (const char* name : kPackageStartFiles) {
    std::string why;
    if (!readable(fs::path(folder) / name, why)) {
      message = "the package folder " + folder + " lacks a usable " + name + " (it " + why +
                "): build the package again (cmake --build --preset <preset> --target sample_package)";
      return HeadlessOutcome::BAD_PACKAGE;
    }
  }
  return HeadlessOutcome::REACHED_HOME;
}

HeadlessOutcome checkKeyFile(const std::string& file, std::string& message) {
  QMKeyMaterial material;
  std::string why;
  if (QMKeyMaterial::readFile(file, material, &why)) return HeadlessOutcome::REACHED_HOME;
  message = "the key file " + file + " cannot be used (" + why + "): give the key file the server signs with, with --keys";
  return HeadlessOutcome::BAD_KEY_FILE;
}

// The run folder is created when missing; a file made and removed in it
// shows that the game can write there.
HeadlessOutcome checkRunFolder(const std::string& folder, std::string& message) {
  auto fault = [&](const std::string& why) {
    message = "the run folder " + folder + " " + why + ": make it writable or choose another with --run";
    return HeadlessOutcome::BAD_RUN_FOLDER;
  };
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fault("cannot be created (" + ec.message() + ")");
  if (!fs::is_directory(folder, ec)) return fault("is not a folder");
  std::string probe = (fs::path(folder) / ".write-check-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) return fault(std::string("cannot be written (") + std::strerror(errno) + ")");
  const bool written = write(fd, "x", 1) == 1;
  close(fd);
  unlink(probe.c_str());
  if (!written) return fault("cannot be written (the disk may be full)");
  return HeadlessOutcome::REACHED_HOME;
}

}  // namespace

HeadlessOutcome checkHeadlessOptions(const HeadlessOptions& options, std::string& message) {
  HeadlessOutcome outcome = checkPackage(options.packageFolder, message);
  if (outcome == HeadlessOutcome::REACHED_HOME) outcome = checkKeyFile(options.keyFile, message);
  if (outcome == HeadlessOutcome::REACHED_HOME) outcome = checkRunFolder(options.runFolder, message);
  return outcome;
}

}  // namespace qmapp
