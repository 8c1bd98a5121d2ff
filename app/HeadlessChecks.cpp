// What the host checks before the game starts, so that a run that cannot
// work ends at once with one line naming the fault instead of a game that
// waits on a screen it can never leave.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/statvfs.h>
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

// What rebuilds the package: scripts/run builds it on each run.
std::string buildPackageAgain(const HeadlessOptions& options) {
  return options.hints == HeadlessHints::RUN_COMMAND
             ? "run scripts/run again, which builds it (or delete build/release to build everything anew)"
             : "build the package again (cmake --build --preset <preset> --target sample_package)";
}

HeadlessOutcome checkPackage(const HeadlessOptions& options, std::string& message) {
  const std::string& folder = options.packageFolder;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    message = "the package folder " + folder + " is not a folder: " +
              (options.hints == HeadlessHints::RUN_COMMAND
                   ? buildPackageAgain(options)
                   : "give the built package (build/<preset>/sample-package) with --package");
    return HeadlessOutcome::BAD_PACKAGE;
  }
  for (const char* name : kPackageStartFiles) {
    std::string why;
    if (!readable(fs::path(folder) / name, why)) {
      message = "the package folder " + folder + " lacks a usable " + name + " (it " + why + "): " +
                buildPackageAgain(options);
      return HeadlessOutcome::BAD_PACKAGE;
    }
  }
  return HeadlessOutcome::REACHED_HOME;
}

HeadlessOutcome checkKeyFile(const HeadlessOptions& options, std::string& message) {
  QMKeyMaterial material;
  std::string why;
  if (QMKeyMaterial::readFile(options.keyFile, material, &why)) return HeadlessOutcome::REACHED_HOME;
  message = "the key file " + options.keyFile + " cannot be used (" + why + "): " +
            (options.hints == HeadlessHints::RUN_COMMAND
                 ? "scripts/run gives the game and the server the repository's sample key file: restore it "
                   "(git checkout -- " + options.keyFile + ")"
                 : "give the key file the server signs with, with --keys");
  return HeadlessOutcome::BAD_KEY_FILE;
}

// The run folder is created when missing; a file made and removed in it
// shows that the game can write there. Each fault says why: a file in the
// folder's place or above it, a read-only file system, a full disk.
HeadlessOutcome checkRunFolder(const HeadlessOptions& options, std::string& message) {
  const std::string& folder = options.runFolder;
  const bool runCommand = options.hints == HeadlessHints::RUN_COMMAND;
  const std::string what = (runCommand ? "the game folder " : "the run folder ") + folder;
  auto fault = [&](const std::string& why, const std::string& remedy) {
    message = what + " " + why + ": " + remedy + " or " + anotherRunFolder(options.hints);
    return HeadlessOutcome::BAD_RUN_FOLDER;
  };
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    // The nearest part of the path that exists tells a file in the way
    // from a folder that cannot be written.
    const std::string why = ec.message();
    fs::path part = fs::absolute(folder, ec);
    while (!part.empty() && part != part.root_path() && !fs::exists(part, ec)) part = part.parent_path();
    if (fs::exists(part, ec) && !fs::is_directory(part, ec)) {
      if (part == fs::absolute(folder, ec)) return fault("is a file, not a folder", "move that file away");
      return fault("cannot be created: " + part.string() + " is a file, not a folder", "move that file away");
    }
    return fault("cannot be created (" + why + ")" + lowFreeSpace(part.string()), "make its folder writable");
  }
  if (!fs::is_directory(folder, ec)) return fault("is a file, not a folder", "move that file away");
  std::string probe = (fs::path(folder) / ".write-check-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) {
    const std::string why = std::strerror(errno);
    return fault("cannot be written (" + why + ")" + lowFreeSpace(folder), "make it writable");
  }
  const bool written = write(fd, "x", 1) == 1 && fsync(fd) == 0;
  const std::string why = std::strerror(errno);
  close(fd);
  unlink(probe.c_str());
  if (!written) {
    const std::string space = lowFreeSpace(folder);
    return space.empty() ? fault("cannot be written (" + why + ")", "make it writable")
                         : fault("cannot be written: its disk is full" + space, "free some disk space there");
  }
  return HeadlessOutcome::REACHED_HOME;
}

}  // namespace

std::string anotherRunFolder(HeadlessHints hints) {
  return hints == HeadlessHints::RUN_COMMAND ? "give scripts/run another RUN_FOLDER" : "choose another with --run";
}

std::string lowFreeSpace(const std::string& path) {
  struct statvfs space {};
  if (path.empty() || statvfs(path.c_str(), &space) != 0) return "";
  const unsigned long long freeKb =
      static_cast<unsigned long long>(space.f_bavail) * space.f_frsize / 1024;
  if (freeKb >= 1024) return "";
  return " (only " + std::to_string(freeKb) + " KB are free there)";
}

HeadlessOutcome checkHeadlessOptions(const HeadlessOptions& options, std::string& message) {
  HeadlessOutcome outcome = checkPackage(options, message);
  if (outcome == HeadlessOutcome::REACHED_HOME) outcome = checkKeyFile(options, message);
  if (outcome == HeadlessOutcome::REACHED_HOME) outcome = checkRunFolder(options, message);
  return outcome;
}

}  // namespace qmapp
