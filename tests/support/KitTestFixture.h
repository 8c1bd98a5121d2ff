#pragma once
// Common fixture: a fresh director, an empty log and a temporary folder that
// is removed afterwards; the file utilities start afresh with that folder as
// their writable path; the kit's shared HTTP client, console, audio engine
// record and asset caches start and end afresh. A test that ends with work
// still awaited by the director's scheduler (a request in flight) fails in
// the tear-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qmtest {

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Steps n frames of 1/60 s.
  void frames(int n);
  // Steps frames of 1/60 s until `seconds` of virtual time have passed.
  void advance(double seconds);
  const std::filesystem::path& tempDir() const { return temp_; }

 private:
  std::filesystem::path temp_;
};

// A new empty folder under the system's temporary folder.
std::filesystem::path makeTempDir(const std::string& prefix = "qmtest");
// Writes text to a file, creating folders as needed.
void writeFile(const std::filesystem::path& path, const std::string& content);
std::string readFile(const std::filesystem::path& path);
// The source tree: QM_SOURCE_DIR where it is set, else the tree the test
// program was built from.
std::filesystem::path sourceDir();
// Folder of the committed test fixtures: QM_FIXTURES where it is set, else
// tests/fixtures of the source tree.
std::filesystem::path fixturesDir();

}  // namespace qmtest
