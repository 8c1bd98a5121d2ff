#pragma once
// Fixture for the pet screens of the home scene: the loopback scene fixture
// with the home layout of sample/game/ whose pet pages are replaced and
// completed by the pages (and animations) of tests/fixtures/pets/PetPages.json,
// masters of our own packed beside it, sprite frames for the marks and dots,
// and the pets of the rules fixture's player.
#include <picojson.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/ZDPlayData.h"
#include "data/ZDUserData.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMUserConfig.h"
#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "kit/Scene.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Text.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {

class PetScreensTest : public LoopbackSceneTest {
 protected:
  void SetUp() override {
    LoopbackSceneTest::SetUp();
    std::string texts;
    for (const char* id : {"s013", "s020", "s085", "s086", "s087", "s088", "s089", "s090", "s091", "s092", "s147"})
      texts += std::string("<key>") + id + "</key><string>" + id + "</string>";
    texts += "<key>s284</key><string>HP __hp__</string><key>s262</key><string>No.__n__</string>"
             "<key>s067</key><string>next</string><key>s274</key><string>覚醒__n__</string>"
             "<key>s275</key><string>__name__+__num__</string>";
    writeFile(tempDir() / "PetTexts.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key><dict>" +
                  texts + "</dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "PetTexts.plist").string()));
    writeFile(tempDir() / "DefaultUserConfig.json",
              R"({"se":true,"se_volume":100,"petlist_list_order":"created_desc","petdetail_disp_type":"detail",)"
              R"("petdetail_feed_quality_type":"normal"})");
    QMUserConfig::createInstance((tempDir() / "DefaultUserConfig.json").string(),
                                 (tempDir() / "UserConfig.json").string(), "", "");
    archive = packArchive({{"SceneHomeUi_001.ExportJson", homeLayout()},
                           {"MstPet.csv", "id,名前,レア,スタミナ,スキル,スキル_討伐,鉱石_0,イラストレータ,効果1-1,効果2-1\n"
                                          "10000,Aさん,1,30,1,101,100,,111,0\n"
                                          "10001,Bさん,2,20,2,102,101,絵師B,121,131\n"
                                          "10002,Cさん,3,10,3,103,102,,111,0\n"
                                          "10003,Dさん,1,40,4,104,103,,141,0\n"
                                          "14000,Eさん,1,5,1,101,100,,0,0\n"},
                           {"MstKouka.csv", "id,名称\n111,早掘り\n121,探知\n131,幸運\n141,頑丈\n"},
                           {"MstActiveSkill.csv", "id,名称,効果\n1,技A,効果A\n2,技B,効果B\n4,技D,効果D\n"
                                                  "101,討伐A,討伐効果A\n102,討伐B,討伐効果B\n104,討伐D,討伐効果D\n"},
                           {"MstBlock.csv", "id,名前\n100,石\n101,銅\n102,銀\n103,金\n"}});
    QMCSVData::setZipInfo(archive, password());
    kit::Texture2D* texture = kit::Texture2D::create("pet_marks.png", kit::Size(64, 1));
    int x = 0;
    for (const char* name : {"img_ic_page_on.png", "img_ic_page.png", "img_ic_ptm1.png", "img_ic_ptm2.png",
                             "img_ic_ptm3.png", "img_ic_ptm4.png", "img_ic_ptm5.png", "img_ic_tick.png",
                             "img_ic_helper.png", "img_ic_petrare0.png", "img_ic_petrare1.png", "img_ic_petrare2.png",
                             "white6x6.png"})
      kit::SpriteFrameCache::getInstance()->addSpriteFrame(
          kit::SpriteFrame::create(texture, kit::Rect(float(x++), 0, 1, 1)), name);
    for (const char* name : {"GAME_EVENT_BTN_OK", "GAME_EVENT_BTN_CANCEL", "GAME_EVENT_SHOW_PET_DETAIL"})
      QMGameEvent::getInstance()->addListener(name, "PetScreensTest", [this, name](void*) { events.push_back(name); });
    ZDSceneHome::bootTimestamp = -1;
    ZDPlayData::getInstance()->isBackFromPlay = false;
    // The rules fixture's player: "9" (10002) in sets 2 and 4, "10" (10000),
    // "11" (10001) leading set 0, "12" (10003).
    document(R"({"petIds":{"9":"10002","10":"10000","11":"10001","12":"10003"},)"
             R"("petExp":{"9":"500","10":"0","11":"500","12":"50"},)"
             R"("petSets":["11","","","","","","9","","","","","","9","",""],"petSetIdx":0})");
  }

  // A new home scene on screen (entered), and its layer.
  // The home's refresh from the server is taken as done for this visit,
  // so that it does not run on entering.
  ZDSceneHome* enterHome() {
    kit::Scene* next = ZDSceneHome::scene();
    for (kit::Node* child : next->getChildren())
      if (auto* home = dynamic_cast<ZDSceneHome*>(child)) home->isNewsShown = true;
    kit::Director::getInstance()->replaceScene(next);
    frames(1);
    for (kit::Node* child : next->getChildren())
      if (auto* home = dynamic_cast<ZDSceneHome*>(child)) return home;
    return nullptr;
  }

  // The sample home layout with the fixture's pet pages in place of the
  // sample's pages of the same names.
  static std::string homeLayout() { return homeLayoutWithPages(fixturesDir() / "pets" / "PetPages.json"); }

  template <class T = kit::ui::Widget>
  static T* widget(ZDSceneHome* home, const std::string& name) {
    return zdsh_widgetAs<T>(home->widgetNameMap, name);
  }
  static std::string text(ZDSceneHome* home, const std::string& name) {
    if (auto* label = widget<kit::ui::Text>(home, name)) return label->getString();
    return "(no text " + name + ")";
  }
  static std::string childText(kit::Node* node, const std::string& name) {
    auto* label = node ? node->getChildByName<kit::ui::Text>(name) : nullptr;
    return label ? label->getString() : "(no text " + name + ")";
  }
  static bool shown(kit::Node* node) { return node && node->isVisible(); }

  // "petSets" and "petSetIdx" as the file on disk holds them.
  std::vector<std::string> setsOnDisk() {
    EXPECT_TRUE(openStore());
    return store->getArray("petSets");
  }
  int currentSetOnDisk() {
    EXPECT_TRUE(openStore());
    return store->getInt("petSetIdx");
  }

  std::string archive;
  std::vector<std::string> events;
};

}  // namespace qmtest
