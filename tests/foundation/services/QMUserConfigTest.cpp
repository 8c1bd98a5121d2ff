/*
 * Exercises QMUserConfig, which lays a user file over a file of defaults and writes the merged
 * result back. Each test writes the files it needs, builds the single instance with load() or
 * createInstance, changes values through the setters and calls save(), then checks the file's text
 * or loads again. The defaults decide which keys are read at all, and without them the user file
 * is neither read nor overwritten. Because the instance is replaced on each load, the values
 * compared afterwards come from disk and not from memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unordered_map>

#include "foundation/services/QMUserConfig.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

// The keys stand in alphabetical order without spaces, the form in which a saved file is compared
// below.
const char* const kDefaults =
    "{\"bgm\":true,\"bgm_volume\":80,\"homepr_read\":[],\"last_field_type\":\"normal\",\"se\":true}";

class QMUserConfigTest : public qmtest::KitTest {
 protected:
  // No user file is written here, so a test starts from the defaults alone unless it adds one.
  void SetUp() override {
    KitTest::SetUp();
    qmtest::writeFile(defaultsPath(), kDefaults);
  }
  std::string defaultsPath() const { return (tempDir() / "DefaultUserConfig.json").string(); }
  std::string userPath() const { return (tempDir() / "UserConfig.json").string(); }
  // Builds a new instance on each call, so use the returned pointer and not one from an earlier
  // load. With the archive path and password empty, the defaults path names a plain file.
  QMUserConfig* load() {
    QMUserConfig::createInstance(defaultsPath(), userPath(), "", "");
    return QMUserConfig::getInstance();
  }
};

TEST_F(QMUserConfigTest, UserFileOverridesOnlyKeysTheDefaultsHold) {
  // Neither "stray" nor the empty key is in the defaults, so both are dropped on load and are
  // missing from the file saved below.
  qmtest::writeFile(userPath(), "{\"bgm\":false,\"stray\":1,\"\":2}");
  QMUserConfig* config = load();
  EXPECT_FALSE(config->getBool("bgm"));
  EXPECT_EQ(config->getInt("bgm_volume"), 80);
  EXPECT_EQ(config->getInt("stray"), 0);
  config->save();
  EXPECT_EQ(qmtest::readFile(userPath()),
            "{\"bgm\":false,\"bgm_volume\":80,\"homepr_read\":[],\"last_field_type\":\"normal\",\"se\":true}");
}

TEST_F(QMUserConfigTest, ValuesKeepTheirKindThroughSaveAndLoad) {
  QMUserConfig* config = load();
  // 2^53 + 1 is the first whole number a double cannot hold: it would come back as
  // 9007199254740992. The saved file therefore carries it as a quoted text, while a plain int
  // stays a number.
  const int64_t big = (int64_t(1) << 53) + 1;
  config->setInt64("last_field_type", big);
  config->setInt("bgm_volume", 35);
  config->setArray("homepr_read", {"p1", "p2"});
  config->setBool("se", false);
  config->save();
  const std::string saved = qmtest::readFile(userPath());
  EXPECT_NE(saved.find("\"bgm_volume\":35"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"last_field_type\":\"9007199254740993\""), std::string::npos) << saved;
  config = load();
  EXPECT_EQ(config->getInt64("last_field_type"), big);
  EXPECT_EQ(config->getInt("bgm_volume"), 35);
  EXPECT_EQ(config->getArray("homepr_read"), (std::vector<std::string>{"p1", "p2"}));
  EXPECT_FALSE(config->getBool("se"));
}

TEST_F(QMUserConfigTest, ADictionaryIsSavedAsAnObjectOfTextsAndReplacedWhole) {
  qmtest::writeFile(defaultsPath(), "{\"bgm\":true,\"field_ranks\":{\"100101\":\"1\"}}");
  QMUserConfig* config = load();
  EXPECT_EQ(config->getDictionary("field_ranks"), (std::unordered_map<std::string, std::string>{{"100101", "1"}}));
  config->setDictionary("field_ranks", {{"100101", "3"}, {"200000", "10"}});
  // A key the defaults lack is written, but never read back.
  config->setDictionary("stray", {{"a", "b"}});
  config->save();
  const std::string saved = qmtest::readFile(userPath());
  EXPECT_NE(saved.find("\"200000\":\"10\""), std::string::npos) << "the values stay texts: " << saved;
  EXPECT_NE(saved.find("\"stray\":{\"a\":\"b\"}"), std::string::npos) << saved;

  config = load();
  EXPECT_EQ(config->getDictionary("field_ranks"),
            (std::unordered_map<std::string, std::string>{{"100101", "3"}, {"200000", "10"}}));
  EXPECT_TRUE(config->getDictionary("stray").empty());
  EXPECT_TRUE(config->getBool("bgm"));

  // A new dictionary replaces the old one, entries left out included.
  config->setDictionary("field_ranks", {{"200000", "11"}});
  config->save();
  EXPECT_EQ(load()->getDictionary("field_ranks"), (std::unordered_map<std::string, std::string>{{"200000", "11"}}));
  config = load();
  // An empty dictionary is a value of its own: it is saved as {} and hides the entry 100101 that
  // the defaults hold, instead of letting it show through again.
  config->setDictionary("field_ranks", {});
  config->save();
  EXPECT_TRUE(load()->getDictionary("field_ranks").empty());
  EXPECT_NE(qmtest::readFile(userPath()).find("\"field_ranks\":{}"), std::string::npos);
}

TEST_F(QMUserConfigTest, MissingKeysReadAsNeutralValues) {
  QMUserConfig* config = load();
  EXPECT_EQ(config->getString("nowhere"), "undefined");
  EXPECT_FALSE(config->getBool("nowhere"));
  EXPECT_EQ(config->getInt("nowhere"), 0);
  EXPECT_EQ(config->getInt64("nowhere"), 0);
  // The key exists but holds a text, and a value of another kind reads like a missing one.
  EXPECT_TRUE(config->getArray("last_field_type").empty());
  EXPECT_TRUE(config->getDictionary("nowhere").empty());
}

TEST_F(QMUserConfigTest, UnusableFilesFallBackToWhatIsLeft) {
  // The last two members are the values expected after the load. Where the defaults are unusable
  // they are false and 0, even though the user file says true and 5; where the user file is the
  // broken one, the defaults' true and 80 remain.
  struct Case {
    const char* what;
    bool defaults;
    std::string defaultsText;
    std::string userText;
    bool bgm;
    int volume;
  } cases[] = {
      {"no defaults: user file ignored", false, "", "{\"bgm\":true,\"bgm_volume\":5}", false, 0},
      {"defaults not an object", true, "[1]", "{\"bgm\":true}", false, 0},
      {"user not JSON", true, kDefaults, "{bgm", true, 80},
      {"user an array", true, kDefaults, "[false]", true, 80},
      {"defaults cut at a NUL byte", true, std::string(kDefaults) + std::string(1, '\0') + "junk", "", true, 80},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(defaultsPath());
    std::filesystem::remove(userPath());
    if (c.defaults) qmtest::writeFile(defaultsPath(), c.defaultsText);
    // An empty text means that the case has no user file, not that the file is empty.
    if (!c.userText.empty()) qmtest::writeFile(userPath(), c.userText);
    QMUserConfig* config = load();
    EXPECT_EQ(config->getBool("bgm"), c.bgm) << c.what;
    EXPECT_EQ(config->getInt("bgm_volume"), c.volume) << c.what;
  }
}

TEST_F(QMUserConfigTest, DefaultsComeFromTheArchive) {
  auto archive = tempDir() / "arc01.zip";
  ASSERT_TRUE(qmtest::makeZip(archive, {{"DefaultUserConfig.json", "{\"se_volume\":60}"}},
                              qmtest::ZipOptions("pw")));
  // With an archive path given, the first argument is the name of an entry in the archive and no
  // longer a path on disk.
  QMUserConfig::createInstance("DefaultUserConfig.json", userPath(), archive.string(), "pw");
  EXPECT_EQ(QMUserConfig::getInstance()->getInt("se_volume"), 60);
  QMUserConfig::createInstance("DefaultUserConfig.json", userPath(), archive.string(), "wrong");
  EXPECT_EQ(QMUserConfig::getInstance()->getInt("se_volume"), 0);
}

TEST_F(QMUserConfigTest, SaveToAnUnwritablePathKeepsTheOldFile) {
  QMUserConfig* config = load();
  config->save();
  const std::string before = qmtest::readFile(userPath());
  // A folder with something inside stands where the user file should go, so a file cannot be moved
  // over it and the save has to fail.
  std::filesystem::create_directories(tempDir() / "blocked" / "UserConfig.json" / "inner");
  QMUserConfig::createInstance(defaultsPath(), (tempDir() / "blocked" / "UserConfig.json").string(), "", "");
  QMUserConfig::getInstance()->setBool("bgm", false);
  QMUserConfig::getInstance()->save();
  EXPECT_TRUE(std::filesystem::is_directory(tempDir() / "blocked" / "UserConfig.json"));
  EXPECT_EQ(qmtest::readFile(userPath()), before);
  // No temporary file is left beside the user file either.
  size_t files = 0;
  // Counts the direct children of the folder, so the one entry expected is the blocking folder
  // itself.
  for (auto& e : std::filesystem::directory_iterator(tempDir() / "blocked")) (void)e, ++files;
  EXPECT_EQ(files, 1u);
}

}  // namespace

namespace {

TEST_F(QMUserConfigTest, SaveWithoutLoadedDefaultsKeepsThePlayersFile) {
  const std::string players = "{\"bgm\":false,\"bgm_volume\":5}";
  struct Case {
    const char* what;
    bool defaults;
    std::string defaultsText;
  } cases[] = {
      {"defaults missing", false, ""},
      {"defaults empty", true, ""},
      {"defaults not an object", true, "[1]"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(defaultsPath());
    // Written anew for each case, so that a file changed by one case cannot hide the result of the
    // next.
    qmtest::writeFile(userPath(), players);
    if (c.defaults) qmtest::writeFile(defaultsPath(), c.defaultsText);
    QMUserConfig* config = load();
    // Even with a value set, the save must leave the file alone: the instance never took in the
    // player's values, so writing it would replace them with "se" alone.
    config->setBool("se", true);
    config->save();
    EXPECT_EQ(qmtest::readFile(userPath()), players) << c.what;
  }
  // Once the defaults are back, the player's values are read again.
  qmtest::writeFile(defaultsPath(), kDefaults);
  QMUserConfig* config = load();
  EXPECT_FALSE(config->getBool("bgm"));
  EXPECT_EQ(config->getInt("bgm_volume"), 5);
}

}  // namespace
