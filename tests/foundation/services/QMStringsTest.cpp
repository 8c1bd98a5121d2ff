/*
 * Exercises the QMStrings text table with property lists written to a temporary folder, read as a
 * plain file and as an entry of a password-protected zip. The table is static and shared between
 * tests, so SetUp reloads it from Strings.plist before each of them and a lookup answers from the
 * latest load. A failed archive load leaves the earlier texts in place, whereas a failed plain
 * load leaves the table empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/services/QMStrings.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

// Both arguments are pasted in unescaped, so they must be well-formed XML themselves. The second
// one lands beside the Japanese dictionary, not inside it.
std::string plist(const std::string& japanese, const std::string& more = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + more +
         "<key>Japanese</key><dict>" + japanese + "</dict></dict></plist>";
}

class QMStringsTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // The English dictionary and the dictionary under s005 are there to be passed over: e001 and
    // s005 later read as empty texts. In s002 the file holds a backslash and an n, not a line
    // break.
    qmtest::writeFile(tempDir() / "Strings.plist",
                      plist("<key>s001</key><string>あと__n__回</string>"
                            "<key>s002</key><string>一行目\\n二行目</string>"
                            "<key>s003</key><string>__a__と__b__と__x__</string>"
                            "<key>s004</key><integer>4</integer>"
                            "<key>s005</key><dict><key>x</key><string>y</string></dict>",
                            "<key>English</key><dict><key>e001</key><string>no</string></dict>"));
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "Strings.plist").string()));
  }
};

// Traced for s003: __a__ is replaced first and gives __b__と__b__と__x__, then both __b__ become B
// and a line break, while __x__ has no replacement and stays.
TEST_F(QMStringsTest, TextsWithReplacementsAndLineBreaks) {
  EXPECT_EQ(QMStrings::getString("s001", {{"__n__", "3"}}), "あと3回");
  EXPECT_EQ(QMStrings::getString("s001"), "あと__n__回");
  EXPECT_EQ(QMStrings::getString("s002"), "一行目\n二行目");
  // Replacements run in key order, and a value may itself hold a later
  // placeholder or a written line break.
  EXPECT_EQ(QMStrings::getString("s003", QMStrings::Replacements{{"__b__", "B\\n"}, {"__a__", "__b__"}}), "B\nとB\nと__x__");
  EXPECT_EQ(QMStrings::getString("unknown"), "");
  EXPECT_EQ(QMStrings::getString("e001"), "");
  EXPECT_EQ(QMStrings::getString("s005"), "");
}

TEST_F(QMStringsTest, ArchiveLoadKeepsTheTextsWhenTheEntryCannotBeRead) {
  auto archive = tempDir() / "arc01.zip";
  ASSERT_TRUE(qmtest::makeZip(archive, {{"Strings.plist", plist("<key>s001</key><string>zip</string>")}},
                              qmtest::ZipOptions("pw")));
  EXPECT_FALSE(QMStrings::loadDataFromZip(archive.string(), "Strings.plist", "wrong"));
  EXPECT_EQ(QMStrings::getString("s002"), "一行目\n二行目");
  // Entry names are matched with their case, so the right password does not help here.
  EXPECT_FALSE(QMStrings::loadDataFromZip(archive.string(), "strings.plist", "pw"));
  EXPECT_TRUE(QMStrings::loadDataFromZip(archive.string(), "Strings.plist", "pw"));
  EXPECT_EQ(QMStrings::getString("s001"), "zip");
  // A successful load replaces the table whole: the archive's list has no s002, so the text from
  // SetUp is gone.
  EXPECT_EQ(QMStrings::getString("s002"), "");
}

// The start-up texts of the plain file must survive an archive entry that is
// read but holds no property list.
TEST_F(QMStringsTest, ArchiveLoadKeepsTheTextsWhenTheEntryIsNoPropertyList) {
  const std::string good = plist("<key>s001</key><string>zip</string>");
  // The case with the NUL gives its length, 13 + 1 + 15 = 29 bytes, because a string built from
  // the bare literal would end at the NUL.
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"not XML", "\x89PNG\r\n\x1a\n"},
      {"NUL inside", std::string("<plist><dict>\0</dict></plist>", 29)},
      {"empty root", "<plist version=\"1.0\"><dict/></plist>"},
      {"array root", "<plist version=\"1.0\"><array><string>x</string></array></plist>"},
      {"nested too deep", "<plist><dict><key>Japanese</key>" + std::string(2000, '<') + "</dict></plist>"},
  };
  int n = 0;
  for (const auto& c : cases) {
    auto archive = tempDir() / ("bad" + std::to_string(n++) + ".zip");
    ASSERT_TRUE(qmtest::makeZip(archive, {{"Strings.plist", c.content}}, qmtest::ZipOptions("pw")));
    EXPECT_FALSE(QMStrings::loadDataFromZip(archive.string(), "Strings.plist", "pw")) << c.what;
    EXPECT_EQ(QMStrings::getString("s002"), "一行目\n二行目") << c.what;
  }
}

TEST_F(QMStringsTest, AnEmptyLoadEmptiesThePlainTable) {
  EXPECT_FALSE(QMStrings::loadDataFromFile((tempDir() / "missing.plist").string()));
  EXPECT_EQ(QMStrings::getString("s001"), "");
  // A well-formed list whose Japanese dictionary is empty counts as a failed load too.
  qmtest::writeFile(tempDir() / "empty.plist", plist(""));
  EXPECT_FALSE(QMStrings::loadDataFromFile((tempDir() / "empty.plist").string()));
  EXPECT_TRUE(QMStrings::loadDataFromFile((tempDir() / "Strings.plist").string()));
  EXPECT_EQ(QMStrings::getString("s001", std::make_pair(std::string("__n__"), std::string("1"))), "あと1回");
}

}  // namespace
