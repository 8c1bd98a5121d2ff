/*
 * Pins the compiled-in game constants and the helpers that work out paths, deployment settings and
 * archive keys. The plain tests read static tables and guard their sizes, order and agreement with
 * each other, since other code indexes them directly. The fixture-based tests change process-wide
 * state, namely the file search settings, the app configuration and the key material, and put it
 * back afterwards. There, configuration has to be loaded before the values that depend on it are
 * read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ZDGameCommon.h"
#include "foundation/bridges/QMAppConfig.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "kit/FileUtils.h"
#include "tests/support/KitTestFixture.h"

namespace {

// Copies the set in its own order so that it compares with a plain list. The at() call throws for
// a field that is not in the table, so this is only for listed fields.
std::vector<std::string> minerals(const std::string& field) {
  const auto& set = ZDGameCommon::FIELD_KOUSEKI_DATA.at(field);
  return {set.begin(), set.end()};
}

TEST(ZDGameCommonTest, FieldMineralsOfTheListedFields) {
  struct Case {
    const char* field;
    std::vector<std::string> expected;
  };
  // Fields 200000 and 300044 are listed with an empty set, which is a different state from not
  // being listed at all.
  const Case cases[] = {
      {"100001", {"100"}},
      {"100102", {"100", "101", "200"}},
      {"100301", {"100", "102", "200", "201", "202"}},
      {"101403", {"105", "108", "111", "112", "113", "114", "190", "201", "202", "203", "204", "205"}},
      {"300014",
       {"100", "101", "102", "103", "104", "105", "106", "107", "108", "109", "110", "200", "201",
        "202", "203", "204"}},
      {"200000", {}},
      {"300044", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(minerals(c.field), c.expected);
  }
}

TEST(ZDGameCommonTest, TheAllMineralsFieldHoldsOresAndJewelsInTextOrder) {
  auto all = minerals("99999");
  // The 22 ores 100 to 121 fill positions 0 to 21 and the 8 jewels 200 to 207 follow, which makes
  // 30. The size is asserted first because the lines below index into the list.
  ASSERT_EQ(all.size(), 30u);
  EXPECT_EQ(all.front(), "100");
  EXPECT_EQ(all[21], "121");
  EXPECT_EQ(all[22], "200");
  EXPECT_EQ(all.back(), "207");
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
}

TEST(ZDGameCommonTest, FieldsWithoutGivenMineralsAreLeftToTheFiles) {
  for (const char* field : {"100103", "100201", "101504", "999998"}) {
    EXPECT_EQ(ZDGameCommon::FIELD_KOUSEKI_DATA.count(field), 0u) << field;
  }
}

TEST(ZDGameCommonTest, RankLettersCoverOneToSixOnly) {
  EXPECT_EQ(ZDGameCommon::RANK_ID_STR_MAP.size(), 6u);
  EXPECT_EQ(ZDGameCommon::RANK_ID_STR_MAP.at(ZDGameCommon::DEFAULT_PET_GROW_RANK), "B");
  EXPECT_EQ(ZDGameCommon::RANK_ID_STR_MAP.count(0), 0u);
  EXPECT_EQ(ZDGameCommon::RANK_ID_STR_MAP.count(7), 0u);
}

TEST(ZDGameCommonTest, PetTablesReachTheMaximumLevel) {
  // Going from level 1 to the maximum takes one step fewer than there are levels, so the
  // experience table is one shorter than the stamina table, which has an entry per level.
  EXPECT_EQ(ZDGameCommon::PET_EXP_TABLE.size(), size_t(ZDGameCommon::MAX_PET_LEVEL - 1));
  EXPECT_EQ(ZDGameCommon::PET_EXP_TABLE.back(), 37480);
  EXPECT_TRUE(std::is_sorted(ZDGameCommon::PET_EXP_TABLE.begin(), ZDGameCommon::PET_EXP_TABLE.end()));
  EXPECT_EQ(ZDGameCommon::PET_STAMINA_TABLE.size(), size_t(ZDGameCommon::MAX_PET_LEVEL));
}

TEST(ZDGameCommonTest, InAppProductListsRunInParallel) {
  // The lists are matched by position: index 2 is "dia12", 12 and "1,200" across them. A product
  // added to one list needs an entry at the same position in the others.
  ASSERT_EQ(ZDGameCommon::INAPP_PRODUCT_IDS.size(), 6u);
  EXPECT_EQ(ZDGameCommon::INAPP_NUM_DIA.size(), 6u);
  EXPECT_EQ(ZDGameCommon::INAPP_PRICE_DIA.size(), 6u);
  EXPECT_EQ(ZDGameCommon::INAPP_PRODUCT_IDS[2], "dia12");
  EXPECT_EQ(ZDGameCommon::INAPP_NUM_DIA[2], 12);
  EXPECT_EQ(ZDGameCommon::INAPP_PRICE_DIA[2], "1,200");
}

TEST(ZDGameCommonTest, DarknessRowsStartLitAndEndAtTheLastFloor) {
  const auto& first = ZDGameCommon::DARKNESS_DATA.at("暗さ1");
  EXPECT_EQ(first.back(), (std::vector<int>{1, 7, 7}));
  // Every list must open with the same row and keep three numbers in each row. Calling front()
  // also relies on no list being empty.
  for (const auto& [key, rows] : ZDGameCommon::DARKNESS_DATA) {
    SCOPED_TRACE(key);
    EXPECT_EQ(rows.front(), (std::vector<int>{20, 1, 1}));
    for (const auto& row : rows) EXPECT_EQ(row.size(), 3u);
  }
  EXPECT_EQ(ZDGameCommon::DARKNESS_DATA.at("暗さ6").size(), 7u);
}

TEST(ZDGameCommonTest, UserFlagsAreTheTwentyFourKnownNames) {
  EXPECT_EQ(ZDGameCommon::USER_FLAGS.size(), 24u);
  EXPECT_EQ(ZDGameCommon::USER_FLAGS.count("tutorial_field_clear_100001"), 1u);
  EXPECT_EQ(ZDGameCommon::USER_FLAGS.count("facebook_message_01"), 1u);
  EXPECT_EQ(ZDGameCommon::USER_FLAGS.count("tutorial_unknown"), 0u);
}

TEST(ZDGameCommonTest, DevelopmentPathsSitBesideTheSourceFolder) {
  const std::string resources = zd_getResourcesDirPath();
  ASSERT_EQ(resources.front(), '/');
  const std::string suffix = "/Classes/../Resources/";
  // Without this check, a shorter path would make the unsigned subtraction below wrap around.
  ASSERT_GE(resources.size(), suffix.size());
  EXPECT_EQ(resources.substr(resources.size() - suffix.size()), suffix);
  // Cutting off "/../Resources/" leaves the path ending in "/Classes", from which the other
  // folders are derived.
  const std::string dir = resources.substr(0, resources.size() - std::string("/../Resources/").size());
  EXPECT_EQ(zd_getFilesDirPath(), dir + "/../Files/");
  // rfind() with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(zd_getLayoutEditorPublishDirPath().rfind(dir + "/../Files/", 0), 0u);
}

class ZDGameCommonPathTest : public qmtest::KitTest {
 protected:
  // Both objects outlive a single test, so paths or settings left in them would leak into the next
  // one.
  void TearDown() override {
    kit::FileUtils::getInstance()->reset();
    QMAppConfig::resetToDefaults();
    KitTest::TearDown();
  }
};

TEST_F(ZDGameCommonPathTest, ArchivePathPrefersTheWritableCopyOverThePackage) {
  auto* files = kit::FileUtils::getInstance();
  // The path is given without a trailing slash, and the directory helpers below must still put one
  // in before "arc/" and "fmd/".
  files->setWritablePath((tempDir() / "writable").string());
  const std::string package = (tempDir() / "package").string() + "/";
  qmtest::writeFile(package + "arc01.zip", "packaged");
  files->setSearchPaths({package});

  EXPECT_EQ(zd_getArchiveDir(), (tempDir() / "writable").string() + "/arc/");
  EXPECT_EQ(zd_getFieldMineralDataDir(), (tempDir() / "writable").string() + "/fmd/");
  // The order matters here: the first lookup runs while only the package holds the archive, and
  // the same call must switch to the writable copy once that exists.
  EXPECT_EQ(zd_getArchiveFilepath("arc01.zip"), package + "arc01.zip");
  qmtest::writeFile(zd_getArchiveDir() + "arc01.zip", "copied");
  EXPECT_EQ(zd_getArchiveFilepath("arc01.zip"), zd_getArchiveDir() + "arc01.zip");
}

TEST_F(ZDGameCommonPathTest, DeploymentSettingsComeFromTheAppConfiguration) {
  EXPECT_EQ(ZDGameCommon::API_DOMAIN(), "");
  const auto config = tempDir() / "app-config.json";
  qmtest::writeFile(config,
                    R"({"api_domain": "api.test.invalid", "store_url": "https://store.test.invalid/app",)"
                    R"( "apple_app_id": 123456789})");
  ASSERT_TRUE(QMAppConfig::loadFromFile(config.string()));
  EXPECT_EQ(ZDGameCommon::API_DOMAIN(), "api.test.invalid");
  EXPECT_EQ(ZDGameCommon::STORE_URL(), "https://store.test.invalid/app");
  // The configuration holds this id as a JSON number, but callers receive it as text.
  EXPECT_EQ(ZDGameCommon::APPLE_APP_ID(), "123456789");
}

TEST_F(ZDGameCommonPathTest, KeyMaterialComesFromTheDeploymentKeyFile) {
  EXPECT_TRUE(ZDGameCommon::KEY_ARRAY_2().empty());
  EXPECT_EQ(zd_getArchivePassword(), "");
  ASSERT_TRUE(QMAppConfig::loadFromFile((qmtest::fixturesDir() / "keys" / "TEST-ONLY-app-config.json").string()));
  // Loading the configuration only makes the key file known. The key material has to be reloaded
  // after it, and the sizes then show that each table was read in full.
  QMKeyMaterial::reloadDeployment();
  EXPECT_EQ(ZDGameCommon::KEY_ARRAY_2().size(), 60u);
  EXPECT_EQ(ZDGameCommon::XOR_KEY().size(), 748u);
  EXPECT_EQ(ZDGameCommon::STORE_KEY_TABLE().size(), 392u);
  EXPECT_EQ(zd_getArchivePassword().size(), 20u);
  QMAppConfig::resetToDefaults();
  // TearDown() resets the configuration but not the key material, so the keys are reloaded here,
  // after the reset, to leave none for later tests.
  QMKeyMaterial::reloadDeployment();
}

}  // namespace
