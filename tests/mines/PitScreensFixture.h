#pragma once
// Fixture for the pit corner and its target list: the home of the sample
// game data with a small block table (ores 101 and 100, a strengthening
// stone, a jewel) and pit table of its own, a player owning a few targets
// with the pit tutorials done, the texts as their ids (the count "s232" as
// "__n__回"), the settings in a temporary file, and the recorder of the
// button events.
#include <string>
#include <vector>

#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "kit/physics/PhysicsBody.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "mines/ZDPitScreenState.h"
#include "platform/HostJavaSide.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {

class PitScreensTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    extraEntries.push_back({"MstBlock.csv", "id,名前,価値\n101,鉄鉱石,1.5\n100,銅鉱石,1\n190,強化石,1\n200,ルビー,5\n"});
    // "1000": b = 10 at E, 20 at D, 500 coins to D; "1010": b = 1 at E and
    // no cost to D; "1011": b = 0 at E; "1001" at S costs nothing more.
    extraEntries.push_back({"MstPit.csv",
                            "id,E取得,D取得,C取得,B取得,A取得,S取得,E_lvup_coin,D_lvup_coin,C_lvup_coin,B_lvup_coin,"
                            "A_lvup_coin,S_lvup_coin\n"
                            "1000,10,20,30,40,50,60,0,500,800,1000,2000,4000\n"
                            "1001,3,4,5,6,7,8,0,100,100,100,100,100\n"
                            "1002,1,2,3,4,5,6,0,100,100,100,100,100\n"
                            "1010,1,2,3,4,5,6,0,,100,100,100,100\n"
                            "1011,0,2,3,4,5,6,0,100,100,100,100,100\n"
                            "1012,2,2,3,4,5,6,0,100,100,100,100,100\n"
                            "1900,5,5,5,5,5,5,0,1,1,1,1,1\n"
                            "2000,5,5,5,5,5,5,0,1,1,1,1,1\n"});
    HomeSceneTest::SetUp();
    loadIdTexts({"s060", "s142", "s228", "s229", "s234", "s235", "s013"}, {{"s232", "__n__回"}});
    QMUserConfig::createInstance((sampleGameDir() / "DefaultUserConfig.json").string(),
                                 (tempDir() / "UserConfig.json").string(), "", "");
    for (const char* name : {"GAME_EVENT_BTN_OK", "GAME_EVENT_BTN_CANCEL", "GAME_EVENT_KOUSEKI_DESTROYED",
                             "GAME_EVENT_GET_KOUSEKI", "GAME_EVENT_GET_REWARD"})
      QMGameEvent::getInstance()->addListener(name, "PitScreensTest", [this, name](void*) { events.push_back(name); });
    document(R"({"items":{"1000":"5","1010":"3","1011":"1","1001":"2"},"score":0,"coin":0,"num_pit_avl":10,)"
             R"("flags":{"tutorial_pit_finished":"1","tutorial_pit02_finished":"1",)"
             R"("tutorial_pit_select_finished":"1"}})");
    qmhost::clearRecordedCalls();
  }

  // Enters the home and lets its entry's touch filter go.
  void enter() {
    home = enterHome();
    ASSERT_NE(home, nullptr);
    home->pitRandom.seed(1);
    advance(1);
  }

  void tapPit() { home->tapHandlers.at("pit").second(); }
  void openList() { home->tapHandlers.at("pit_select").second(); }

  kit::Node* widget(const std::string& name) const { return zdsh_widget(home->widgetNameMap, name); }
  std::string widgetText(const std::string& name) const {
    auto* label = dynamic_cast<kit::ui::Text*>(widget(name));
    return label ? label->getString() : "(no text " + name + ")";
  }
  static std::string textOf(kit::Node* node) {
    auto* label = dynamic_cast<kit::ui::Text*>(node);
    return label ? label->getString() : "(no text)";
  }
  static std::string imageOf(kit::Node* node) {
    auto* image = dynamic_cast<kit::ui::ImageView*>(node);
    return image ? image->getTextureFile() : "(no image)";
  }
  int pitUses(const std::string& id) const {
    return qm_stoir(qm_mvss(user->getData()->getDictionary("pit_num_used"), id, "-1"), -1);
  }
  int64_t homeScoreText() const { return qm_stoi64r(widgetText("g_stso_home_score"), -1); }

  std::vector<std::string> events;
  ZDSceneHome* home = nullptr;
};

}  // namespace qmtest
