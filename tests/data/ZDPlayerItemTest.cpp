/*
 * Checks the free functions that work from a player item id: which kind it is, how mineral and
 * statue ids split and join, and which name, picture and battle value belong to it. Kinds, ids and
 * pictures follow from the id or rank alone. Names and battle values also need tables, passed as
 * pointers or kept process-wide, and the tests cover what comes back when such a table is null or
 * was never created.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "GameDataArchiveFixture.h"
#include "data/ZDPlayerItem.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMStrings.h"
#include "kit/Label.h"
#include "kit/Log.h"

namespace {

// One bit for each kind test, so that a single number can show several matches at once.
enum Kind : unsigned {
  kMineral = 1 << 0,
  kPickaxe = 1 << 1,
  kFork = 1 << 2,
  kSpoon = 1 << 3,
  kPet = 1 << 4,
  kField = 1 << 5,
  kScore = 1 << 6,
  kMedal = 1 << 7,
  kRareUp = 1 << 8,
  kArigataito = 1 << 9,
  kMedicine = 1 << 10,
};

// Runs the kind tests one after the other instead of stopping at the first match. A case that
// expects one bit therefore also proves that the other kinds reject the id.
unsigned kindsOf(const std::string& id) {
  unsigned kinds = 0;
  if (zddh_isPlayerItemMineral(id)) kinds |= kMineral;
  if (zddh_isPlayerItemTsuruhashi(id)) kinds |= kPickaxe;
  if (zddh_isPlayerItemFork(id)) kinds |= kFork;
  if (zddh_isPlayerItemSpoon(id)) kinds |= kSpoon;
  if (zddh_isPlayerItemPet(id)) kinds |= kPet;
  if (zddh_isPlayerItemField(id)) kinds |= kField;
  if (zddh_isPlayerItemScore(id)) kinds |= kScore;
  if (zddh_isPlayerItemGachaMedal(id)) kinds |= kMedal;
  if (zddh_isPlayerItemGachaRareUp(id)) kinds |= kRareUp;
  if (zddh_isPlayerItemArigataito(id)) kinds |= kArigataito;
  if (zddh_isPlayerItemPetMedicine(id)) kinds |= kMedicine;
  return kinds;
}

TEST(ZDPlayerItemKindTest, RangesAndSingleIds) {
  // Minerals, tools, pets and fields are number ranges, while the others are single ids compared
  // as text: 05000 is not the medal 5000, and 030 is not the score 30. The ranges use the leading
  // number, so 1051x still counts as a mineral.
  const struct {
    const char* id;
    unsigned kinds;
  } cases[] = {
      {"999", 0},           {"1000", kMineral},    {"3999", kMineral},   {"4000", 0},
      {"5000", kMedal},     {"05000", 0},          {"5010", kMedicine},  {"6000", kRareUp},
      {"6010", kRareUp},    {"6990", kArigataito}, {"6999", 0},          {"7000", kPickaxe},
      {"7999", kPickaxe},   {"8000", kFork},       {"8999", kFork},      {"9000", kSpoon},
      {"9999", kSpoon},     {"10000", kPet},       {"19999", kPet},      {"20000", 0},
      {"99999", 0},         {"100000", kField},    {"199999", kField},   {"200000", 0},
      {"30", kScore},       {"030", 0},            {"1051x", kMineral},  {"abc", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(kindsOf(c.id), c.kinds);
    // The tool test is the union of three kinds and would overlap them as a bit of its own, so it
    // is compared apart.
    EXPECT_EQ(zddh_isPlayerItemTool(c.id), (c.kinds & (kPickaxe | kFork | kSpoon)) != 0);
  }
}

TEST(ZDPlayerItemIdTest, MineralAndStatueIdsSplitAndJoin) {
  using Split = std::pair<std::string, int>;
  // The last digit is the quality and the rest the mineral id: 1051 splits into 105 and 1. Ids
  // outside the mineral range give an empty id and 0.
  EXPECT_EQ(zddh_getMineralDataFromPlayerItemId("1051"), Split("105", 1));
  EXPECT_EQ(zddh_getMineralDataFromPlayerItemId("2072"), Split("207", 2));
  EXPECT_EQ(zddh_getMineralDataFromPlayerItemId("999"), Split("", 0));
  EXPECT_EQ(zddh_getMineralDataFromPlayerItemId("4000"), Split("", 0));

  // Qualities 1 and 2 keep their digit, while 3, 7 and -1 become 0. An id joined from such a
  // quality does not split back into it.
  const struct {
    int quality;
    const char* id;
  } joins[] = {{0, "1050"}, {1, "1051"}, {2, "1052"}, {3, "1050"}, {7, "1050"}, {-1, "1050"}};
  for (const auto& j : joins) EXPECT_EQ(zddh_makePlayerItemIdFromMineralId("105", j.quality), j.id);

  // A statue id has five characters, three for the mineral and two for the level: 10502 is 105 at
  // level 2. Four or six characters give an empty id and 0.
  EXPECT_EQ(zddh_getKousekiIdAndLvFromSymbolId("10502"), Split("105", 2));
  EXPECT_EQ(zddh_getKousekiIdAndLvFromSymbolId("10500"), Split("105", 0));
  EXPECT_EQ(zddh_getKousekiIdAndLvFromSymbolId("1050"), Split("", 0));
  EXPECT_EQ(zddh_getKousekiIdAndLvFromSymbolId("105020"), Split("", 0));
}

TEST(ZDPlayerItemNameTest, MineralNameByQuality) {
  // An unknown quality gives an empty name, not the bare one, whereas joining an id turns the same
  // quality into 0.
  const struct {
    int quality;
    const char* name;
  } cases[] = {{0, "石"}, {1, "石[H]"}, {2, "石[P]"}, {3, ""}, {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(zddh_getMineralNameByQuality("石", c.quality), c.name) << c.quality;
}

TEST(ZDPlayerItemImageTest, IconsInTestOrder) {
  // 6000 and 6010 share a picture, and a mineral's picture leaves out the quality digit, so 1051
  // uses fobj105.png. 3000 lies in the mineral range but has no picture, and 010 is not taken for
  // 10.
  const struct {
    const char* id;
    const char* icon;
  } cases[] = {
      {"20", "img_ic_coin.png"},           {"10", "img_ic_dia.png"},
      {"5010", "img_ic_medicine.png"},     {"5000", "img_ic_gachamedal.png"},
      {"6000", "img_ic_rareupticket.png"}, {"6010", "img_ic_rareupticket.png"},
      {"7010", "img_ic_pickel2.png"},      {"8010", "img_ic_folk.png"},
      {"9010", "img_ic_spoon.png"},        {"100001", "img_ic_def_field_2.png"},
      {"10000", "img_ic_pet.png"},         {"30", "img_ic_score.png"},
      {"6990", "img_ic_arigataito.png"},   {"1051", "fobj105.png"},
      {"1902", "fobj190.png"},             {"2070", "fobj207.png"},
      {"3000", ""},                        {"010", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(zddh_getPlayerItemIconImageName(c.id), c.icon) << c.id;
}

TEST(ZDPlayerItemImageTest, RankAndStatueImages) {
  // Ranks run from 1 for E to 6 for S. The size "small" adds s_ before the letter; "large" and an
  // empty size both give the plain name.
  EXPECT_EQ(zddh_getGrowRankImageName(6, "small"), "img_ic_gr_s_S.png");
  EXPECT_EQ(zddh_getGrowRankImageName(1, "large"), "img_ic_gr_E.png");
  EXPECT_EQ(zddh_getKakuseiRankImageName(4, "small"), "img_ic_aw_s_B.png");
  EXPECT_EQ(zddh_getKakuseiRankImageName(5, ""), "img_ic_aw_A.png");
  for (int rank : {0, 7, -1}) {
    EXPECT_EQ(zddh_getGrowRankImageName(rank, "small"), "") << rank;
    EXPECT_EQ(zddh_getKakuseiRankImageName(rank, "big"), "") << rank;
  }

  EXPECT_EQ(zddh_getSymbolNamePrefixByLevel(1), "小さな");
  EXPECT_EQ(zddh_getSymbolNamePrefixByLevel(2), "普通の");
  EXPECT_EQ(zddh_getSymbolNamePrefixByLevel(3), "大きな");
  EXPECT_EQ(zddh_getSymbolNamePrefixByLevel(0), "");
  EXPECT_EQ(zddh_getSymbolNamePrefixByLevel(4), "");
  EXPECT_EQ(zddh_getSymbolImageName("10502"), "symbol10502.png");
  // An id that does not split gets the fallback picture symbol10000.png, while the icon and rank
  // functions return an empty name for input they do not know.
  EXPECT_EQ(zddh_getSymbolImageName("1050"), "symbol10000.png");
}

// Names and battle values read the item, mineral and tool tables, the text
// table and the tuning table.
class ZDPlayerItemTablesTest : public qmtest::GameDataArchiveTest {
 protected:
  void SetUp() override {
    GameDataArchiveTest::SetUp();
    // Tests below rely on gaps in these rows: mineral 106 has an empty name, and tool 7010 has an
    // empty Lv2.
    packTables({
        {"MstBlock.csv", "id,名前\n105,紅玉\n106,\n"},
        {"MstPlayerItem.csv", "id,名前\n5000,メダル\n5010,薬\n6000,券N\n6010,券G\n6990,感謝\n"},
        {"MstTool.csv", "id,名前,POW,Lv1,Lv2\n7010,つるはし,10,12,\n8010,フォーク,20,,\n9010,スプーン,5,6,7\n"},
    });
    // The tables are opened after packTables has put their files in the archive.
    blocks = std::make_unique<QMCSVData>("MstBlock.csv");
    items = std::make_unique<QMCSVData>("MstPlayerItem.csv");
    tools = std::make_unique<QMCSVData>("MstTool.csv");
    ASSERT_FALSE(tools->loadFailed);

  }

  std::unique_ptr<QMCSVData> blocks, items, tools;
};

TEST_F(ZDPlayerItemTablesTest, PlayerItemNames) {
  const auto plist = tempDir() / "Strings.plist";
  // Items 10 and 20 have no row in the item table; their names come from the text table, under
  // s065 and s060.
  qmtest::writeFile(plist,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>Japanese</key><dict><key>s060</key><string>コイン</string>"
                    "<key>s065</key><string>クリスタル</string></dict></dict></plist>\n");
  ASSERT_TRUE(QMStrings::loadDataFromFile(plist.string()));
  // 5000 has a row with a name, yet the result is empty, as it is for tools and pets. 1061 names a
  // mineral whose cell is empty and gives no lone "[H]"; 1071 has no row, and 1053 has no valid
  // quality.
  const struct {
    const char* id;
    const char* name;
  } cases[] = {
      {"10", "クリスタル"}, {"20", "コイン"},  {"6000", "券N"},    {"6010", "券G"},
      {"5010", "薬"},       {"6990", "感謝"},  {"5000", ""},       {"010", ""},
      {"1050", "紅玉"},     {"1051", "紅玉[H]"}, {"1052", "紅玉[P]"}, {"1053", ""},
      {"1061", ""},         {"1071", ""},      {"7010", ""},       {"10000", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zddh_getPlayerItemName(c.id, items.get(), blocks.get()), c.name) << c.id;
  }
  // A null table gives an empty name for the ids that would be looked up in it, even when the
  // other table is there.
  EXPECT_EQ(zddh_getPlayerItemName("1051", items.get(), nullptr), "");
  EXPECT_EQ(zddh_getPlayerItemName("6000", nullptr, blocks.get()), "");
  EXPECT_EQ(zddh_getMineralNameByPlayerItemId(nullptr, "1051"), "");
}

TEST_F(ZDPlayerItemTablesTest, ToolNamesAndAttackValues) {
  EXPECT_EQ(zddh_getToolName("7010", 0, tools.get()), "つるはし");
  EXPECT_EQ(zddh_getToolName("7010", 3, tools.get()), "つるはし[+3]");
  EXPECT_EQ(zddh_getToolName("7010", 3, nullptr), "");

  // Level 0 and below read POW, and level n reads the column Lvn. An empty cell (7010 at 2), an
  // absent column (7010 at 5) and an unknown tool all give 0; there is no step back to the last
  // level that has a value.
  const struct {
    const char* tool;
    int level;
    int attack;
  } cases[] = {
      {"7010", 0, 10}, {"7010", -2, 10}, {"7010", 1, 12}, {"7010", 2, 0},
      {"7010", 5, 0},  {"9010", 2, 7},   {"7999", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zddh_getToolBattleAttackVal(c.tool, c.level, tools.get()), c.attack) << c.tool << " " << c.level;
  }
  EXPECT_EQ(zddh_getToolBattleAttackVal("7010", 0, nullptr), 0);
}

TEST_F(ZDPlayerItemTablesTest, AvoidAndCriticalBonusesByToolKind) {
  const auto tuning = tempDir() / "GameParameter.csv";
  qmtest::writeFile(tuning,
                    "key,value0\nスプーン時の回避率アップ値,7\nフォーク時のクリティカルアップ値,9\n"
                    // A repeated key: the first row counts.
                    "スプーン時の回避率アップ値,70\n");
  // The bonus functions take no tuning argument but read the process-wide instance, so it has to
  // be created from this file before they are called.
  QMGameParameter::createInstance("", tuning.string(), "");

  // The avoid bonus belongs to spoons and the critical bonus to forks, each under its own key. A
  // null tool table gives 0 even though the tuning value exists.
  EXPECT_EQ(zddh_getToolBattleAvoidVal("9010", 3, tools.get()), 7);
  EXPECT_EQ(zddh_getToolBattleAvoidVal("8010", 3, tools.get()), 0);
  EXPECT_EQ(zddh_getToolBattleAvoidVal("9010", 3, nullptr), 0);
  EXPECT_EQ(zddh_getToolBattleCriticalVal("8010", 0, tools.get()), 9);
  EXPECT_EQ(zddh_getToolBattleCriticalVal("9010", 0, tools.get()), 0);
  EXPECT_EQ(zddh_getToolBattleCriticalVal("8010", 0, nullptr), 0);
}

// The tuning and text tables are process-wide and other tests fill them; a
// child process sees them before anything has created or loaded them.
TEST(ZDPlayerItemDeathTest, NeutralValuesWhileTheTuningAndTextTablesDoNotExist) {
  // The threadsafe style starts the test program afresh for the child. A plain fork would copy the
  // tables that earlier tests have already filled.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, 0 when every check held. The log is emptied first,
  // and the two bonus calls stand before the search in the chain, so the message found must come
  // from them. std::_Exit ends the child without running static destructors.
  EXPECT_EXIT(
      {
        QMCSVData tools("MstTool.csv");
        kit::logsink::clear();
        const bool neutral = zddh_getToolBattleAvoidVal("9010", 1, &tools) == 0 &&
                             zddh_getToolBattleCriticalVal("8010", 1, &tools) == 0 &&
                             kit::logsink::contains("you must call createInstance() first.") &&
                             zddh_getPlayerItemName("10", nullptr, nullptr).empty() &&
                             zddh_getPlayerItemName("20", nullptr, nullptr).empty();
        std::_Exit(neutral ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

using ZDPlayerItemLabelTest = qmtest::KitTest;

TEST_F(ZDPlayerItemLabelTest, AwakeningCountLabel) {
  // The count becomes the whole text of the label, without the [+n] form that tool names use.
  kit::Label* label = zddh_getNumKakuseiLabel(12);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getString(), "12");
  EXPECT_EQ(label->getBMFontFilePath(), "NumberFont10.fnt");
  EXPECT_EQ(label->getHorizontalAlignment(), kit::TextHAlignment::LEFT);
  EXPECT_EQ(label->getMaxLineWidth(), 0);
}

}  // namespace
