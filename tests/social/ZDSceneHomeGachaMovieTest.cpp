// The presentation after a draw: the movie page and its armature, one step
// per super-rare pet advanced by a tap, and the result screens.
#include <algorithm>
#include <functional>

#include "data/ZDMstGacha.h"
#include "data/ZDMstPet.h"
#include "kit/armature/Armature.h"
#include "social/ZDGachaDraw.h"
#include "GachaSceneFixture.h"

namespace qmtest {
namespace {

// Follows the presentation from the accepted draw to the page it ends on. SetUp() leaves the
// detail page open with medals for an eleven-draw, and seedWhere() then picks a seed whose outcome
// suits the test, so the random draw becomes predictable. After that, time is moved with advance()
// and super-rare steps with taps on the movie's background. Whether a pet counts as new depends on
// petNumTotal, which some tests fill in before they draw.
class ZDSceneHomeGachaMovieTest : public GachaSceneTest {
 protected:
  void SetUp() override {
    GachaSceneTest::SetUp();
    openTerm("1");
    registerPlayer();
    user->increasePlayerItem("5000", 50);
    home = enterHome();
    openDetail(home, "1");
  }

  // Sets a seed whose draw of `count` pets passes the test.
  void seedWhere(int count, const std::function<bool(const std::vector<std::string>&)>& wanted) {
    // Tries seeds 1 to 19999 with the draw function itself and stores the first whose pet ids
    // satisfy `wanted`. It reads the master data through `home`, so the home must have been
    // entered. FAIL() leaves only this helper; the calling test goes on with whatever seed was
    // there.
    for (uint32_t seed = 1; seed < 20000; ++seed) {
      std::vector<std::string> ids;
      for (const ZDGachaPet& pet : zdgacha_drawPets(*home->mstGacha, *home->mstPet->getData(), "1", 100, count, seed))
        ids.push_back(pet.petId);
      if (!wanted(ids)) continue;
      user->getData()->setString("gacha_seed", std::to_string(seed));
      return;
    }
    FAIL() << "no seed";
  }
  // Counts only species 10002, the one these tests treat as super-rare; two copies count as 2.
  static int superRare(const std::vector<std::string>& ids) { return int(std::count(ids.begin(), ids.end(), "10002")); }

  void draw(const char* button) {
    tap(widget(home, button));
    // Gives the confirmation time to appear before it is accepted.
    advance(0.3);
    acceptDraw(home);
  }
  kit::ui::Widget* background() { return home->pageMap["ガチャ演出"]->getChildByName<kit::ui::Widget>("bg"); }
  bool movieShown() { return shown(home->pageMap["ガチャ演出"]); }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeGachaMovieTest, ASingleNewSuperRarePetHasItsStepThenItsDetailMarkedNew) {
  seedWhere(1, [](const std::vector<std::string>& ids) { return ids == std::vector<std::string>{"10002"}; });
  draw("g_home_gachadetail_btn_confirm_medal");
  ASSERT_TRUE(movieShown());
  ASSERT_NE(home->gachaArmature, nullptr);
  EXPECT_TRUE(home->gachaArmature->isVisible());
  EXPECT_EQ(home->gachaArmature->getAnimation()->getCurrentMovementID(), "シングル");

  advance(1.2);  // the movement's 60 frames
  EXPECT_EQ(home->gachaArmature->getAnimation()->getCurrentMovementID(), "激レア");
  EXPECT_EQ(text(home, "g_gachamovie_petname"), "Cさん");
  // The background takes touches only while a step waits for its tap; after the tap it is switched
  // off again, so a second tap cannot advance anything.
  EXPECT_TRUE(background()->isTouchEnabled());
  EXPECT_TRUE(shown(home->pageMap["ガチャ詳細"]));

  tap(background());
  advance(0.5);
  EXPECT_FALSE(background()->isTouchEnabled());
  EXPECT_TRUE(shown(home->pageMap["ペット詳細"]));
  EXPECT_TRUE(shown(widget(home, "g_petdetail_icon_new")));
  EXPECT_FALSE(shown(home->pageMap["ガチャ詳細"]));
  advance(1.0);
  EXPECT_FALSE(movieShown());
  // A new pet sends no GAME_EVENT_PET_GET, unlike the pet owned before in the next test, which
  // sends it once.
  EXPECT_EQ(std::count(events.begin(), events.end(), "GAME_EVENT_PET_GET"), 0);

  tap(widget(home, "g_stso_petdetail_btn_ok"));
  advance(1.0);
  EXPECT_FALSE(shown(home->pageMap["ペット詳細"]));
  // A new pet goes on to its page of the collection book, whose OK leads
  // back to the gacha.
  EXPECT_EQ(home->currentMenuName, "ペット図鑑");
  EXPECT_FALSE(shown(widget(home, "g_stso_petclc_btn_back")));
  ASSERT_TRUE(shown(widget(home, "g_stso_petclc_btn_ok")));
  tap(widget(home, "g_stso_petclc_btn_ok"));
  advance(1.0);
  EXPECT_EQ(home->currentMenuName, "ガチャ詳細");
  EXPECT_TRUE(shown(home->pageMap["ガチャ詳細"]));
}

TEST_F(ZDSceneHomeGachaMovieTest, ASinglePetOwnedBeforeHasNoStepNoNewMarkAndTheEvent) {
  // Only the total says that species 10000 was owned; no pet is in the box, and that is enough for
  // the drawn one not to be new.
  document(R"({"petNumTotal":{"10000":"1"}})");
  seedWhere(1, [](const std::vector<std::string>& ids) { return ids == std::vector<std::string>{"10000"}; });
  draw("g_home_gachadetail_btn_confirm_medal");
  advance(1.2);
  // The name frame may be hidden or merely fully transparent; either counts as no step.
  EXPECT_FALSE(shown(widget(home, "g_gachamovie_petname_frame")) &&
               widget(home, "g_gachamovie_petname_frame")->getOpacity() > 0);
  EXPECT_TRUE(shown(home->pageMap["ペット詳細"]));
  EXPECT_FALSE(shown(widget(home, "g_petdetail_icon_new")));
  advance(1.0);
  EXPECT_FALSE(movieShown());
  EXPECT_EQ(std::count(events.begin(), events.end(), "GAME_EVENT_PET_GET"), 1);
  // For a pet already known, OK leads straight back to the gacha without the collection book.
  tap(widget(home, "g_stso_petdetail_btn_ok"));
  advance(1.0);
  EXPECT_TRUE(shown(home->pageMap["ガチャ詳細"]));
}

TEST_F(ZDSceneHomeGachaMovieTest, AnElevenDrawWithTwoSuperRarePetsTakesTwoTapsThenListsTheNewOnes) {
  document(R"({"petNumTotal":{"10000":"1"}})");
  // Exactly two super-rare pets fix the number of taps, and at least one 10000 makes sure that
  // some panel must stay unmarked.
  seedWhere(11, [](const std::vector<std::string>& ids) {
    return superRare(ids) == 2 && std::count(ids.begin(), ids.end(), "10000") > 0;
  });
  draw("g_home_gachadetail_btn_confirm11_medal");
  EXPECT_EQ(home->gachaArmature->getAnimation()->getCurrentMovementID(), "11連");
  advance(2.0);
  EXPECT_EQ(text(home, "g_gachamovie_petname"), "Cさん");
  tap(background());
  advance(0.5);
  // The second step waits for its own tap.
  EXPECT_TRUE(movieShown());
  EXPECT_TRUE(background()->isTouchEnabled());
  EXPECT_NE(home->currentMenuName, "獲得ペット一覧");
  tap(background());
  advance(1.0);
  EXPECT_EQ(home->currentMenuName, "獲得ペット一覧");
  EXPECT_FALSE(movieShown());
  EXPECT_EQ(std::count(events.begin(), events.end(), "GAME_EVENT_PET_GET"), 0);

  // Every panel of a pet new to the player blinks, both of the super-rare pet among them.
  int newPanels = 0;
  // Counts pets, not species: with two 10002, five 10001 and four 10000 among the eleven, 7 panels
  // would be expected.
  for (const std::string& id : user->getUserPetIdsAll())
    if (user->getPetIdFromUserPetId(id) != "10000") ++newPanels;
  EXPECT_EQ(int(widget(home, "g_prizepetlist_newicon_frame")->getChildren().size()), newPanels);

  tap(widget(home, "g_stso_prizepetlist_btn_ok"));
  advance(1.0);
  EXPECT_EQ(home->currentMenuName, "ガチャ詳細");
}

TEST_F(ZDSceneHomeGachaMovieTest, WithoutTheDrawMovementThePresentationWaitsForATap) {
  // 10001 is not super-rare, so the wait seen below cannot come from a super-rare step.
  seedWhere(1, [](const std::vector<std::string>& ids) { return ids == std::vector<std::string>{"10001"}; });
  // Without the armature no movement can end and carry the presentation on.
  home->gachaArmature = nullptr;
  draw("g_home_gachadetail_btn_confirm_medal");
  // Well past the 1.2 seconds that suffice for a single draw elsewhere, so the page is really
  // waiting and not just slow.
  advance(3.0);
  EXPECT_TRUE(movieShown());
  EXPECT_FALSE(shown(home->pageMap["ペット詳細"]));
  tap(background());
  advance(1.0);
  EXPECT_TRUE(shown(home->pageMap["ペット詳細"]));
  EXPECT_FALSE(movieShown());
}

}  // namespace
}  // namespace qmtest
