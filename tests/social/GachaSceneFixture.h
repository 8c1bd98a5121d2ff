#pragma once
// Fixture for the gacha's screens: the home scene fixture with the sample
// home layout (its gacha pages) completed by the pet pages of
// tests/fixtures/pets/PetPages.json, gacha and pet masters of our own, three
// promotion pictures of gacha "1" and one of "2", the sprite frames the
// pages use, the home's terms set per test, and a recorder of the gacha's
// events.
#include <string>
#include <vector>

#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "home/ZDSceneHome.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/ui/Text.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {

class GachaSceneTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    extraEntries = {
        {"SceneHomeUi_001.ExportJson", homeLayoutWithPages(fixturesDir() / "pets" / "PetPages.json")},
        {"MstGacha.csv", "id,名前,gacha_item_id,上昇券識別番号,開始,終了\n"
                         "1,G1,1,r1,2026-01-01 00:00:00,2026-02-01 00:00:00\n2,G2,2,r1,,\n3,G3,3,r1,,\n"},
        {"MstGachaItem.csv", "id,gacha_item_id,item_id,rare,ratio\n"
                             "1,1,10002,3,10\n2,1,10001,2,30\n3,1,10000,1,40\n4,1,10003,1,20\n"
                             "5,2,10002,3,1\n6,2,10001,2,1\n7,2,10000,1,1\n8,3,10009,1,1\n"},
        {"MstPet.csv", "id,名前,レア,スタミナ\n10000,Aさん,1,30\n10001,Bさん,2,20\n10002,Cさん,3,10\n10003,Dさん,1,40\n"},
        {"gachapr_1_0.png", readFile(sampleGameDir() / "gachapr_1_0.png")},
        {"gachapr_1_1.png", readFile(sampleGameDir() / "gachapr_1_1.png")},
        {"gachapr_1_2.png", readFile(sampleGameDir() / "gachapr_1_2.png")},
        {"gachapr_2_0.png", readFile(sampleGameDir() / "gachapr_1_0.png")},
    };
    HomeSceneTest::SetUp();
    loadIdTexts({"s001", "s013", "s014", "s019", "s023", "s030", "s033", "s034", "s035", "s046", "s068", "s069",
                 "s070", "s111", "s112", "s113", "s114", "s115", "s118", "s149", "s174", "s224", "s225", "s255"});
    kit::Texture2D* texture = kit::Texture2D::create("gacha_marks.png", kit::Size(16, 1));
    int x = 0;
    for (const char* name : {"img_ic_page_on.png", "img_ic_page.png", "img_ic_new.png", "white6x6.png"})
      kit::SpriteFrameCache::getInstance()->addSpriteFrame(
          kit::SpriteFrame::create(texture, kit::Rect(float(x++), 0, 1, 1)), name);
    for (const char* name : {"GAME_EVENT_GACHA_BEGAN", "GAME_EVENT_PET_GET"})
      QMGameEvent::getInstance()->addListener(name, "GachaSceneTest", [this, name](void*) { events.push_back(name); });
    ZDSceneHome::termData.clear();
  }

  void TearDown() override {
    ZDSceneHome::termData.clear();
    HomeSceneTest::TearDown();
  }

  // A server date-time `offset` seconds from now.
  std::string at(int64_t offset) const {
    return qm_getDateStrByFormat(time_t(now() + offset), "%Y-%m-%d %H:%M:%S");
  }
  // The gacha in term from an hour ago for `seconds` more.
  void openTerm(const std::string& gachaId, int64_t seconds = 86400 * 30) {
    ZDSceneHome::termData["gacha"][gachaId] = {
        {"start_time", at(-3600)}, {"end_time", at(seconds)}, {"explain", "explain " + gachaId}};
  }

  int64_t serverDia() {
    int64_t dia = -1;
    server->withStore([&](qmserver::PlayerStore& store) {
      if (auto player = store.playerByUuid(user->getUserIdentifier())) dia = player->dia;
    });
    return dia;
  }

  template <class T = kit::ui::Widget>
  static T* widget(ZDSceneHome* home, const std::string& name) {
    return zdsh_widgetAs<T>(home->widgetNameMap, name);
  }
  static std::string text(ZDSceneHome* home, const std::string& name) {
    if (auto* label = widget<kit::ui::Text>(home, name)) return label->getString();
    return "(no text " + name + ")";
  }
  static bool shown(kit::Node* node) { return node && node->isVisible(); }
  static bool bright(kit::ui::Widget* button) { return button && button->isBright() && button->isTouchEnabled(); }

  // The large box (with a title) when it is shown, its text, and its buttons.
  static kit::ui::Widget* largeBox(ZDSceneHome* home) {
    kit::ui::Widget* b = zdsh_widget(home->widgetNameMap, "g_message_box_large");
    return b && b->isVisible() ? b : nullptr;
  }
  static std::string largeBoxText(ZDSceneHome* home) {
    auto* label = largeBox(home) ? largeBox(home)->getChildByName<kit::ui::Text>("label") : nullptr;
    return label ? label->getString() : "";
  }
  void closeLargeBox(ZDSceneHome* home, bool cancel = false) {
    tap(largeBox(home)->getChildByName<kit::ui::Button>(cancel ? "stso_btn_cancel" : "stso_btn_ok"));
    advance(0.3);
  }
  // Accepts the draw's confirmation (its red OK).
  void acceptDraw(ZDSceneHome* home) {
    ASSERT_EQ(boxText(home), "s115");
    tap(box(home)->getChildByName<kit::ui::Button>("stso_btn_ok_red"));
    advance(0.3);
  }

  // Opens the detail page of the gacha as the global menu's button does.
  void openDetail(ZDSceneHome* home, const std::string& gachaId) {
    advance(0.5);
    home->drawGachaDetailPage(gachaId, false);
    home->showMenu("ガチャ詳細");
    advance(0.5);
  }

  std::vector<std::string> events;
};

}  // namespace qmtest
