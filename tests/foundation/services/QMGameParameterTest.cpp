/*
 * Checks a table of parameters that are looked up by key and value index and read as number, text,
 * boolean or point. Most tests share one plain file written by the fixture, whose odd rows try the
 * rules for what is stored. The last test makes its own tables in an archive and changes that
 * archive between loads of the shared instance.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/services/QMGameParameter.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

// The rows #x and the one without a key can't be found later. 真偽 holds texts close to zero, 重複
// comes twice, 短い行 ends early and 長い行 runs past the header. Line ends are CR LF down to 小数 and
// plain LF after it.
const char* const kTable =
    "キー,value0,value1,value2,value3,value0,備考\r\n"
    "覚醒率分母,100,,,,999,remark\r\n"
    "#x,5\r\n"
    ",6\r\n"
    "小数,1.5,-2.25\r\n"
    "真偽,false,0,00, 0\n"
    "重複,first\n"
    "重複,second\n"
    "短い行,1\n"
    "長い行,0,1,2,3,4,5,6\n";

class QMGameParameterTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    qmtest::writeFile(tempDir() / "GameParameter.csv", kTable);
    // The arguments are archive, table and password, as in ArchiveTableAndReload; here the table
    // is a plain file given by its full path.
    QMGameParameter::createInstance("", (tempDir() / "GameParameter.csv").string(), "");
    p = QMGameParameter::getInstance();
  }
  QMGameParameter* p = nullptr;
};

TEST_F(QMGameParameterTest, CellsReadByKind) {
  EXPECT_EQ(p->getInt("覚醒率分母", 0), 100);
  // The cell holds 1.5, and reading it as an integer drops the fraction.
  EXPECT_EQ(p->getInt("小数", 0), 1);
  EXPECT_FLOAT_EQ(p->getFloat("小数", 0), 1.5f);
  // A point takes x from index 0 and y from index 1 of the same row.
  EXPECT_EQ(p->getPt("小数"), kit::Vec2(1.5f, -2.25f));
  // The cell exists but is empty, so the text is "" and not "undefined"; as a number it reads 0
  // and as a boolean false.
  EXPECT_EQ(p->getString("覚醒率分母", 1), "");
  EXPECT_EQ(p->getInt("覚醒率分母", 1), 0);
  EXPECT_FALSE(p->getBool("覚醒率分母", 1));
}

TEST_F(QMGameParameterTest, BooleansAreFalseOnlyForEmptyAndZero) {
  struct Case {
    unsigned index;
    bool expected;
  } cases[] = {{0, true}, {1, false}, {2, true}, {3, true}};
  // The cells are compared as text: "0" is false, while "false", "00" and " 0" with its leading
  // blank are all true.
  for (const auto& c : cases) EXPECT_EQ(p->getBool("真偽", c.index), c.expected) << c.index;
}

TEST_F(QMGameParameterTest, MissingKeysColumnsAndIndexesGiveDefaults) {
  // A missing cell reads "undefined" only as text. By the rule for booleans that word would be
  // true, so getBool has to notice the missing cell itself. Index 6 gives empty text, unlike 4 and
  // 5.
  struct Case {
    const char* key;
    unsigned index;
    const char* text;
  } cases[] = {
      {"#x", 0, "undefined"},      {"", 0, "undefined"},       {"nothing", 0, "undefined"},
      {"短い行", 1, "undefined"},  {"覚醒率分母", 6, ""},       {"覚醒率分母", 4, "undefined"},
      {"長い行", 5, "undefined"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p->getString(c.key, c.index), c.text) << c.key << " " << c.index;
    EXPECT_EQ(p->getInt(c.key, c.index), 0) << c.key;
    EXPECT_FLOAT_EQ(p->getFloat(c.key, c.index), 0.0f) << c.key;
    EXPECT_FALSE(p->getBool(c.key, c.index)) << c.key;
  }
  EXPECT_EQ(p->getPt("nothing"), kit::Vec2(0, 0));
  // The row has a value0 but no value1, so only y falls back to 0.
  EXPECT_EQ(p->getPt("短い行"), kit::Vec2(1, 0));
}

TEST_F(QMGameParameterTest, HeaderAndRowRulesDecideWhatIsStored) {
  // The first of two "value0" columns counts, the first row of a key wins,
  // and cells beyond the header are dropped.
  EXPECT_EQ(p->getString("覚醒率分母", 0), "100");
  EXPECT_EQ(p->getString("重複", 0), "first");
  EXPECT_EQ(p->getString("長い行", 2), "2");
}

TEST_F(QMGameParameterTest, ArchiveTableAndReload) {
  auto archive = tempDir() / "arc01.zip";
  // The key column is headed k here and キー in the other table: it is found by its place, not by
  // its name.
  ASSERT_TRUE(qmtest::makeZip(archive, {{"GameParameter.csv", "k,value0\na,7\n"}}, qmtest::ZipOptions("pw")));
  QMGameParameter::createInstance(archive.string(), "GameParameter.csv", "pw");
  QMGameParameter* zipped = QMGameParameter::getInstance();
  EXPECT_EQ(zipped->getInt("a", 0), 7);
  // The old archive is removed first, so the new one is written from nothing and holds only the
  // row with 8.
  std::filesystem::remove(archive);
  ASSERT_TRUE(qmtest::makeZip(archive, {{"GameParameter.csv", "k,value0\na,8\n"}}, qmtest::ZipOptions("pw")));
  zipped->reload();
  EXPECT_EQ(zipped->getInt("a", 0), 8);
  std::filesystem::remove(archive);
  // A reload that can't read its archive drops the earlier rows, so the key is unknown afterwards
  // instead of still giving 8.
  zipped->reload();
  EXPECT_EQ(zipped->getString("a", 0), "undefined");
  QMGameParameter::createInstance(archive.string(), "GameParameter.csv", "pw");
  // Creating the instance without a readable archive still gives an object, one that answers with
  // defaults.
  EXPECT_EQ(QMGameParameter::getInstance()->getInt("a", 0), 0);
}

}  // namespace
