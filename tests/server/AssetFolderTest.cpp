// The asset folder the server is told to serve: a folder it cannot serve
// stops the start with a line that names the folder, says why and what to
// give instead.
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "ServerTestFixture.h"
#include "server/AssetFolder.h"
#include "tests/support/KitTestFixture.h"

using namespace qmtest;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

class AssetFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeTempDir("qmassetfolder"); }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(dir);
  }

  // The start's error for a server told to serve the folder; "" when it
  // started.
  std::string startError(const fs::path& folder) {
    qmserver::ServerOptions options;
    options.keyFile = testKeyFile();
    options.assetFolder = folder.string();
    qmserver::GameServer server(options);
    std::string error;
    if (server.start(&error)) {
      server.stop();
      return "";
    }
    return error;
  }

  fs::path dir;
};

TEST_F(AssetFolderTest, AFolderThatCannotBeServedStopsTheStartSayingWhy) {
  struct Case {
    const char* what;
    const char* name;
    std::function<void(const fs::path&)> prepare;
    const char* reason;
  } cases[] = {
      {"a missing folder", "nowhere", nullptr, "it does not exist"},
      {"a folder under a file", "file/assets", [](const fs::path& d) { writeFile(d / "file", "x"); },
       "it does not exist (a part of its path is a file, not a folder)"},
      {"a file", "file", [](const fs::path& d) { writeFile(d / "file", "x"); }, "it is a file, not a folder"},
      {"a link to nothing", "link", [](const fs::path& d) { fs::create_symlink(d / "gone", d / "link"); },
       "it does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.prepare) c.prepare(dir);
    const std::string error = startError(dir / c.name);
    EXPECT_EQ(error.rfind("asset folder " + (dir / c.name).string() + " cannot be served: ", 0), 0u) << error;
    EXPECT_THAT(error, HasSubstr(c.reason));
    EXPECT_THAT(error, HasSubstr(": give the folder of the remote asset manifest"));
  }
  fs::create_directories(dir / "assets");
  EXPECT_EQ(startError(dir / "assets"), "");
}

// The superuser may search any folder, so only another user sees this one.
TEST_F(AssetFolderTest, AFolderThatCannotBeSearchedIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser searches every folder";
  fs::create_directories(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::none);
  EXPECT_THAT(startError(dir / "locked"), HasSubstr("cannot be served: it cannot be read (Permission denied)"));
}

}  // namespace
