#pragma once
// Fixture for feeding and levelling pets in the home scene: the pet screens'
// fixture with masters of jewels, effects and daily quests of our own and
// tuning multipliers that make each rule visible in the figures.
//   jewels 201 to 209 (9 kinds) give 10 experience, 203 gives 65;
//   species 10000 likes 201; high quality x2, perfect x3, favourite x1.5;
//   effects: 10000 has 111 from level 1, and from level 10 141 in its place,
//   121 and 131 (which never awakens); 10001 has 121 and 131 throughout.
#include <string>

#include "PetScreensFixture.h"
#include "foundation/services/QMGameParameter.h"
#include "platform/HostJavaSide.h"

namespace qmtest {

class PetFeedTest : public PetScreensTest {
 protected:
  void SetUp() override {
    PetScreensTest::SetUp();
    std::string jewels = "id,名前,ペット経験値\n";
    for (int id = 201; id <= 209; ++id) jewels += std::to_string(id) + ",宝石" + std::to_string(id) + "," +
                                                  (id == 203 ? "65" : "10") + "\n";
    std::string days;
    for (int day = 1; day <= 31; ++day) days += (day > 1 ? ":" : "") + std::to_string(day);
    archive = packArchive(
        {{"SceneHomeUi_001.ExportJson", homeLayout()},
         {"MstPet.csv", "id,名前,レア,スタミナ,スキル,スキル_討伐,鉱石_0,効果1-1,効果1-10,効果2-1,効果2-10,効果3-10\n"
                        "10000,Aさん,1,30,1,101,201,111,141,0,121,131\n"
                        "10001,Bさん,2,20,2,102,202,121,121,131,131,0\n"
                        "10002,Cさん,3,10,3,103,202,111,111,0,0,0\n"
                        "10003,Dさん,1,40,4,104,202,141,141,0,0,0\n"
                        "14000,Eさん,1,5,1,101,201,0,0,0,0,0\n"},
         {"MstKouka.csv", "id,名称,非覚醒\n111,早掘り,\n121,探知,\n131,幸運,1\n141,頑丈,\n"},
         {"MstActiveSkill.csv", "id,名称,効果\n1,技A,効果A\n"},
         {"MstBlock.csv", jewels},
         {"MstPlayerItem.csv", "id,名前\n5010,くすり\n"},
         {"MstQuestDaily.csv", "id,出現枠,日付,曜日\n160,1," + days + ",\n"}});
    QMCSVData::setZipInfo(archive, password());
    writeTuning("");
    kit::Texture2D* texture = kit::Texture2D::create("feed_marks.png", kit::Size(8, 1));
    int x = 0;
    for (const char* name : {"img_ic_hunger_01.png", "img_ic_hunger_02.png", "img_ic_hunger_03.png",
                             "img_gauge_red.png", "img_gauge_yellow.png", "img_gauge_green.png"})
      kit::SpriteFrameCache::getInstance()->addSpriteFrame(
          kit::SpriteFrame::create(texture, kit::Rect(float(x++), 0, 1, 1)), name);
    qmhost::installJavaSide();
    qmhost::clearRecordedCalls();
    ZDSceneHome::serverTimestamp = static_cast<int32_t>(now());
    writeFile(tempDir() / "FeedTexts.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key><dict>"
              "<key>s232</key><string>あと__n__回</string><key>s094</key><string>NEW</string>"
              "<key>s251</key><string>__name__が空腹</string><key>s234</key><string>えさ</string>"
              "<key>s048</key><string>s048</string><key>s252</key><string>s252</string>"
              "<key>s020</key><string>s020</string><key>s024</key><string>s024</string><key>s025</key><string>s025</string>"
              "<key>s274</key><string>覚醒__n__</string><key>s275</key><string>__name__+__num__</string>"
              "</dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "FeedTexts.plist").string()));
  }
  void TearDown() override {
    QMGameParameter::createInstance("", (tempDir() / "none.csv").string(), "");
    PetScreensTest::TearDown();
  }

  // The multipliers and the given extra rows ("key,value0,...\n").
  void writeTuning(const std::string& extra) {
    writeFile(tempDir() / "GameParameter.csv",
              "キー,value0,value1,value2,value3,value4,value5\n"
              "HQのえさやり経験値倍率,2\nPQのえさやり経験値倍率,3\n好物のえさやり経験値倍率,1.5\n" +
                  extra);
    QMGameParameter::createInstance("", (tempDir() / "GameParameter.csv").string(), "");
  }
};

}  // namespace qmtest
