/*
 * Checks a CSV table that is read either from plain files on the search path or from entries of a
 * password-protected zip, the choice being a static setting shared by the tables. The tests write
 * their files first, then set the archive if they need one, and only then build a table, because
 * the constructor loads at once. Rows are compared in file order through a helper, single cells
 * through lookups by id and column. A later load of the same object goes through reload, which
 * reads the setting again.
 */
#include "foundation/services/QMCSVData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/FileUtils.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

// Plain files live in a temp folder on the search path; archives beside them.
class QMCSVDataTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    kit::FileUtils::getInstance()->reset();
    // The temp folder is the only search path, so a bare name such as "crlf.csv" resolves to the
    // file that plainFile wrote.
    kit::FileUtils::getInstance()->setSearchPaths({tempDir().string()});
    // The archive setting is static and outlives a test, so it is reset on both sides of each one;
    // otherwise an archive left by one test would redirect the loads of the next.
    QMCSVData::setZipInfo("", "");
  }
  void TearDown() override {
    QMCSVData::setZipInfo("", "");
    kit::FileUtils::getInstance()->reset();
    KitTest::TearDown();
  }
  void plainFile(const std::string& name, const std::string& content) {
    qmtest::writeFile(tempDir() / name, content);
  }
  std::string archive(const std::vector<qmtest::ZipEntry>& entries, const std::string& password) {
    const auto zip = tempDir() / "arc" / "arc01.zip";
    // The folder has to exist before makeZip creates the archive in it.
    std::filesystem::create_directories(zip.parent_path());
    // ASSERT_TRUE can't be used in a function that returns a value, so a failed makeZip is only
    // recorded here and the test goes on with the path.
    EXPECT_TRUE(qmtest::makeZip(zip, entries, qmtest::ZipOptions(password)));
    return zip.string();
  }
  // A column of every row in file order; "-" where a row lacks it.
  static std::vector<std::string> ids(const QMCSVData& t, const std::string& column = "id") {
    std::vector<std::string> out;
    for (const auto& row : t.getDataAll()) {
      auto it = row.find(column);
      out.push_back(it == row.end() ? "-" : it->second);
    }
    return out;
  }
};

TEST_F(QMCSVDataTest, CrLfAndLoneCrGiveTheSameTable) {
  // Both files hold an empty line between the rows, as "\r\n\r\n" and as "\r\r"; it must give no
  // row in either form.
  plainFile("crlf.csv", "id,name\r\n1,a\r\n\r\n2,b\r\n");
  plainFile("cr.csv", "id,name\r1,a\r\r2,b\r");
  for (const char* name : {"crlf.csv", "cr.csv"}) {
    SCOPED_TRACE(name);
    QMCSVData table(name);
    EXPECT_FALSE(table.loadFailed);
    EXPECT_EQ(ids(table), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(table.getVal("1", "name"), "a");
    EXPECT_EQ(table.getVal("2", "name"), "b");
    EXPECT_EQ(table.getDataById("2").size(), 2u);
  }
}

TEST_F(QMCSVDataTest, RowsFollowTheHeaderAndTheLastRowOfAnIdWins) {
  // Rows with an empty id (",no id" and ",") are left out. Quotes mean nothing, so "6,quoted" in
  // quotes splits at its comma into the id "6 and the name quoted", each keeping one quote mark.
  // Both rows of id 5 stay in the list; only the lookup by id has to choose between them.
  plainFile("MstItem.csv",
            "id,name,v,v\n"
            "3,x,y,z,dropped\n"
            "4\n"
            ",no id\n"
            ",\n"
            "5,first\n"
            "\"6,quoted\"\n"
            "5,second\n");
  QMCSVData table("MstItem.csv");
  ASSERT_FALSE(table.loadFailed);
  EXPECT_EQ(ids(table), (std::vector<std::string>{"3", "4", "5", "\"6", "5"}));
  // Row 4 ends after its id, so its name is absent from the row rather than stored as an empty
  // cell.
  EXPECT_EQ(ids(table, "name"), (std::vector<std::string>{"x", "-", "first", "quoted\"", "second"}));
}

TEST_F(QMCSVDataTest, CellLookups) {
  plainFile("MstItem.csv", "id,name,v,v\n3,x,y,z,dropped\n4\n5,first\n5,second,w\n");
  QMCSVData table("MstItem.csv");
  struct Case {
    std::string id, column, expected;
  } cases[] = {
      {"3", "name", "x"},        {"3", "v", "y"},       // first of a repeated column
      {"4", "name", ""},         {"4", "id", "4"},      // short row lacks the column
      {"5", "name", "second"},   {"5", "v", "w"},       // last row of the id
      {"9", "name", ""},         {"3", "nope", ""},     // unknown id or column
      {"", "name", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + "/" + c.column);
    EXPECT_EQ(table.getVal(c.id, c.column), c.expected);
  }
  EXPECT_EQ(table.getDataById("3").count("dropped"), 0u);
  // Of the five cells of row 3, z falls under the second v and "dropped" has no header, which
  // leaves id, name and v.
  EXPECT_EQ(table.getDataById("3").size(), 3u);
  EXPECT_EQ(table.getDataById("4").size(), 1u);
  // getDataById returns a reference, so a miss must still refer to some row. Two different unknown
  // ids give the same empty row, as the addresses show.
  const auto* empty = &table.getDataById("9");
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(&table.getDataById("unknown"), empty);
}

TEST_F(QMCSVDataTest, LoadFailedTellsUnreadFilesFromEmptyOnes) {
  plainFile("header.csv", "id,name\r\n");
  plainFile("empty.csv", "");
  // The rows are empty in all three cases, so loadFailed is the only way to tell a missing file
  // from one that was read and had nothing in it.
  struct Case {
    const char* name;
    bool failed;
  } cases[] = {{"missing.csv", true}, {"header.csv", false}, {"empty.csv", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMCSVData table(c.name);
    EXPECT_EQ(table.loadFailed, c.failed);
    EXPECT_TRUE(table.getDataAll().empty());
    // The header is not kept as a row: if it were, the id "id" would be found here and give
    // "name".
    EXPECT_EQ(table.getVal("id", "name"), "");
  }
}

TEST_F(QMCSVDataTest, ReadsEntriesOfThePasswordProtectedArchive) {
  const std::string zip = archive({{"MstPet.csv", "id,名前\r\n10000,ポチ\r\n"},
                                   {"fmd/Field100001.csv", "id,v\n1,deep\n"}},
                                  "arc-password-1");
  // The same table also exists as a plain file with another name cell, so reading ポチ below proves
  // that the archive was used.
  plainFile("MstPet.csv", "id,名前\n10000,plain\n");
  QMCSVData::setZipInfo(zip, "arc-password-1");

  QMCSVData pets("MstPet.csv");
  EXPECT_FALSE(pets.loadFailed);
  EXPECT_EQ(pets.getVal("10000", "名前"), "ポチ");
  // An entry in a folder is asked for by its full name inside the archive, with the forward slash.
  QMCSVData deep("fmd/Field100001.csv");
  EXPECT_EQ(deep.getVal("1", "v"), "deep");
}

TEST_F(QMCSVDataTest, ArchiveFailuresLeaveAnEmptyFailedTableWithoutFallingBack) {
  const std::string zip = archive({{"MstPet.csv", "id,v\n1,a\n"}}, "arc-password-1");
  // This file is here to catch a fallback: with a wrong password, for instance, a load that then
  // tried the search path would find "plain" and report success.
  plainFile("MstPet.csv", "id,v\n1,plain\n");
  plainFile("MstPetOnlyPlain.csv", "id,v\n1,plain\n");
  struct Case {
    const char* what;
    std::string zip, password, file;
  } cases[] = {
      {"wrong password", zip, "arc-password-2", "MstPet.csv"},
      {"name differs in case", zip, "arc-password-1", "mstpet.csv"},
      {"entry only as a plain file", zip, "arc-password-1", "MstPetOnlyPlain.csv"},
      {"archive file absent", (tempDir() / "absent.zip").string(), "arc-password-1",
       "MstPet.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The setting must be in place before the next line, as the table loads while it is being
    // constructed.
    QMCSVData::setZipInfo(c.zip, c.password);
    QMCSVData table(c.file);
    EXPECT_TRUE(table.loadFailed);
    EXPECT_TRUE(table.getDataAll().empty());
  }
}

TEST_F(QMCSVDataTest, SettingsApplyToLaterLoadsOnly) {
  const std::string zip = archive({{"MstPet.csv", "id,v\n1,zip\n"}}, "abc");
  plainFile("MstPet.csv", "id,v\n1,plain\n");

  QMCSVData table("MstPet.csv");
  EXPECT_EQ(table.getVal("1", "v"), "plain");
  QMCSVData::setZipInfo(zip, "abc");  // a short password is fine too
  EXPECT_EQ(table.getVal("1", "v"), "plain") << "loaded tables are not reloaded";
  // reload reads the same name with the setting now in force, so one object goes from "plain" to
  // "zip".
  table.reload();
  EXPECT_EQ(table.getVal("1", "v"), "zip");

  QMCSVData::setZipInfo(zip, "wrong");
  // The rows of the good load must go as well; a table still answering "zip" would hide the
  // failure.
  table.reload();
  EXPECT_TRUE(table.loadFailed);
  EXPECT_EQ(table.getVal("1", "v"), "") << "a failed reload leaves an empty table";

  QMCSVData::setZipInfo("", "");
  // loadFailed speaks of the latest load only, so a good reload clears it again.
  table.reload();
  EXPECT_FALSE(table.loadFailed);
  EXPECT_EQ(table.getVal("1", "v"), "plain");
}

// Rows live in the table's own memory: a copy must not point into it, and
// rows found after a reload must come from the new load.
TEST_F(QMCSVDataTest, CopiedRowsOutliveTheirTable) {
  // The name is too long for the inline buffer of common std::string implementations, so its text
  // lives in separate memory, where a copy that merely pointed into the table would be likely to
  // show.
  plainFile("MstItem.csv", "id,name\n1,a name longer than a short text\n2,b\n");
  std::vector<QMCSVData::Row> copies;
  QMCSVData::Row one;
  {
    QMCSVData table("MstItem.csv");
    one = table.getDataById("1");
    copies = table.getDataAll();
    // Two things can take the rows' memory away, the reload here and the end of the scope below.
    // The copies were made before both and must outlive both.
    plainFile("MstItem.csv", "id,name\n3,c\n");
    table.reload();
    EXPECT_EQ(ids(table), (std::vector<std::string>{"3"}));
    EXPECT_EQ(table.getVal("3", "name"), "c");
  }
  EXPECT_EQ(one.at("name"), "a name longer than a short text");
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].at("name"), "a name longer than a short text");
  EXPECT_EQ(copies[1].at("id"), "2");
}

// A file whose lines mostly end in lone CRs, with an LF among them, holds far
// more rows than its LFs tell.
TEST_F(QMCSVDataTest, RowsBeyondTheLineCountEstimateAreKept) {
  // The text has 301 lines: 300 end in CR and one, that of row 150, in LF. A guess made from LFs
  // alone would be far below the 300 data rows.
  std::string text = "id,v\r";
  for (int i = 0; i < 300; ++i) text += std::to_string(i) + ",x" + std::to_string(i) + (i == 150 ? "\n" : "\r");
  plainFile("MstMixed.csv", text);
  QMCSVData table("MstMixed.csv");
  ASSERT_EQ(table.getDataAll().size(), 300u);
  // Samples the first and last rows and the two on either side of the single LF.
  for (int i : {0, 150, 151, 299}) EXPECT_EQ(table.getVal(std::to_string(i), "v"), "x" + std::to_string(i));
  // Compared by address, not by value: the lookup must lead to the stored row itself, even when
  // the list holds far more rows than estimated.
  EXPECT_EQ(&table.getDataById("299"), &table.getDataAll().back());
}

}  // namespace
