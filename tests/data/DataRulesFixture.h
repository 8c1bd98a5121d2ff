#pragma once
// Fixture for the game's rules: the user-data model over a real store, master
// tables and the tuning table written as plain files into the temporary
// folder (which is on the search path), and a text table with the texts the
// rules fill in.
#include <memory>
#include <string>

#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMStrings.h"
#include "kit/FileUtils.h"
#include "tests/support/data/UserDataStoreFixture.h"

namespace qmtest {

class DataRulesTest : public UserDataStoreTest {
 protected:
  void SetUp() override {
    UserDataStoreTest::SetUp();
    kit::FileUtils::getInstance()->setSearchPaths({tempDir().string()});
    QMCSVData::setZipInfo("", "");
    writeFile(tempDir() / "Strings.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
              "<key>Japanese</key><dict>"
              "<key>s260</key><string>__name__ 覚醒__num__</string>"
              "<key>s275</key><string>__name__+__num__</string>"
              "</dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "Strings.plist").string()));
    tuning("");
  }

  void TearDown() override {
    QMGameParameter::createInstance("", (tempDir() / "none.csv").string(), "");
    UserDataStoreTest::TearDown();
  }

  // A master table of the given content, read from a plain file.
  std::unique_ptr<QMCSVData> table(const std::string& name, const std::string& content) {
    writeFile(tempDir() / name, content);
    auto data = std::make_unique<QMCSVData>(name);
    EXPECT_FALSE(data->loadFailed) << name;
    return data;
  }

  // The tuning table with these rows ("key,value0" lines) after its header.
  void tuning(const std::string& rows) {
    writeFile(tempDir() / "GameParameter.csv", "キー,value0,value1,value2,value3,value4,value5\n" + rows);
    QMGameParameter::createInstance("", (tempDir() / "GameParameter.csv").string(), "");
  }
};

}  // namespace qmtest
