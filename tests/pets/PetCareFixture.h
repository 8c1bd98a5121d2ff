#pragma once
// Fixture for the pet-care rules: the user-data model over a real store in
// the temporary folder, and a pet master of four species read as a plain
// file. The player owns four pets:
//   "9"  species 10002 (rarity 3, base stamina 10), exp 500, in sets 2 and 4
//   "10" species 10000 (rarity 1, base stamina 30), exp 0,   in no set
//   "11" species 10001 (rarity 2, base stamina 20), exp 500, leader of set 0
//   "12" species 10003 (rarity 1, base stamina 40), exp 50,  in no set
#include <memory>
#include <string>

#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"
#include "kit/FileUtils.h"
#include "tests/support/data/UserDataStoreFixture.h"

namespace qmtest {

class PetCareRulesTest : public UserDataStoreTest {
 protected:
  void SetUp() override {
    UserDataStoreTest::SetUp();
    kit::FileUtils::getInstance()->setSearchPaths({tempDir().string()});
    QMCSVData::setZipInfo("", "");
    writeFile(tempDir() / "GameParameter.csv", "キー,value0\n");
    QMGameParameter::createInstance("", (tempDir() / "GameParameter.csv").string(), "");
    writeFile(tempDir() / "MstPet.csv",
              "id,名前,レア,スタミナ,スキル,スキル_討伐,鉱石_0\n"
              "10000,Aさん,1,30,1,101,100\n"
              "10001,Bさん,2,20,2,102,101\n"
              "10002,Cさん,3,10,3,103,102\n"
              "10003,Dさん,1,40,4,104,103\n");
    pets = std::make_unique<QMCSVData>("MstPet.csv");
    ASSERT_FALSE(pets->loadFailed);
    document(R"({"petIds":{"9":"10002","10":"10000","11":"10001","12":"10003"},)"
             R"("petExp":{"9":"500","10":"0","11":"500","12":"50"},)"
             R"("petSets":["11","","","","","","9","","","","","","9","",""],"petSetIdx":0})");
  }

  void TearDown() override {
    QMGameParameter::createInstance("", (tempDir() / "none.csv").string(), "");
    UserDataStoreTest::TearDown();
  }

  // "petSets" as the file on disk holds it, read through a new store.
  std::vector<std::string> setsOnDisk() {
    EXPECT_TRUE(openStore());
    return store->getArray("petSets");
  }

  std::unique_ptr<QMCSVData> pets;
};

}  // namespace qmtest
