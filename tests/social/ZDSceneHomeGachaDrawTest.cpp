// A draw from the gacha detail page: the pet-box check, the confirmation,
// the payment in medals or through the loopback server in crystals, and
// what the user data keeps of it.
#include "data/ZDMstGacha.h"
#include "data/ZDMstPet.h"
#include "server/GameServer.h"
#include "social/ZDGachaDraw.h"
#include "tests/support/foundation/AnalyticsRecorder.h"
#include "GachaSceneFixture.h"

namespace qmtest {
namespace {

// Drives each draw through the confirmation box, from a button or from showGachaDrawConfirm(), and
// compares the shared user data, the recorded events and the server's crystal balance with what
// that draw should cost and give. A crystal draw finishes only when the server has answered, so
// those tests wait on the pet count, or on a new box, before they check anything else. Seed, items
// and rare-up draws must be in place before the draw, because a completed draw replaces the seed
// with the current time.
class ZDSceneHomeGachaDrawTest : public GachaSceneTest {
 protected:
  void SetUp() override {
    GachaSceneTest::SetUp();
    openTerm("1");
  }

  // A player owning `count` pets of species 10000.
  void ownPets(int count) {
    std::string ids;
    // User pet ids count up from 100, so ownPets(2) builds "100":"10000","101":"10000". The comma
    // goes before each entry but the first, and a count of 0 leaves the object empty.
    for (int i = 0; i < count; ++i) ids += (i ? "," : "") + std::string("\"") + std::to_string(100 + i) + "\":\"10000\"";
    document("{\"petIds\":{" + ids + "},\"petNumTotal\":{\"10000\":\"" + std::to_string(count) + "\"}}");
  }
  // Counts single pets, not species, so an eleven-draw adds 11 even when some pets are alike.
  size_t petCount() { return user->getUserPetIdsAll().size(); }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeGachaDrawTest, AMedalElevenDrawWith50MedalsLeavesNoneAndDimsBothButtons) {
  registerPlayer();
  // 50 medals are the exact price of eleven draws, so nothing may remain afterwards.
  user->increasePlayerItem("5000", 50);
  user->getData()->setString("gacha_seed", "1234");
  home = enterHome();
  AnalyticsRecorder analytics;
  openDetail(home, "1");
  // Worked out before the draw with seed 1234, since the draw itself overwrites gacha_seed.
  const std::vector<ZDGachaPet> expected =
      zdgacha_drawPets(*home->mstGacha, *home->mstPet->getData(), "1", 100, 11, 1234);
  tap(widget(home, "g_home_gachadetail_btn_confirm11_medal"));
  advance(0.3);
  acceptDraw(home);
  // Comparing the whole list also proves that the event came once and that no other was sent.
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_GACHA_BEGAN"});
  EXPECT_EQ(analytics.screens().front(), "ガチャ詳細");
  EXPECT_EQ(analytics.events(), std::vector<std::string>{"ガチャ/1/medal:50/1"});
  EXPECT_EQ(user->getNumPlayerItem("5000"), 0);
  ASSERT_EQ(petCount(), 11u);
  EXPECT_EQ(user->getGachaSeed(), now());
  EXPECT_TRUE(shown(home->pageMap["ガチャ演出"]));
  // Through the presentation (a tap for each super-rare pet) to the prize
  // list; the detail page is redrawn on the way.
  advance(2.0);
  // At most eleven pets can be super-rare, so eleven taps are enough. The page name normally ends
  // the loop sooner, and the bound keeps a stuck presentation from hanging the test.
  for (int i = 0; i < 11 && home->currentMenuName != "獲得ペット一覧"; ++i) {
    tap(home->pageMap["ガチャ演出"]->getChildByName<kit::ui::Widget>("bg"));
    advance(0.5);
  }
  EXPECT_EQ(home->currentMenuName, "獲得ペット一覧");
  EXPECT_FALSE(bright(widget(home, "g_home_gachadetail_btn_confirm_medal")));
  EXPECT_FALSE(bright(widget(home, "g_home_gachadetail_btn_confirm11_medal")));
  // Saved once, with the pets drawn from the seed.
  ASSERT_TRUE(openStore());
  std::vector<std::string> drawn;
  for (const std::string& id : user->getUserPetIdsAll()) drawn.push_back(user->getPetIdFromUserPetId(id));
  std::vector<std::string> wanted;
  for (const ZDGachaPet& pet : expected) wanted.push_back(pet.petId);
  // Sorting both lists makes the comparison ignore order but not number: a species drawn twice
  // must also be kept twice.
  std::sort(drawn.begin(), drawn.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(drawn, wanted);
  EXPECT_EQ(user->getNumPlayerItem("5000"), 0);
}

TEST_F(ZDSceneHomeGachaDrawTest, ACancelledConfirmationDrawsNothing) {
  registerPlayer();
  // 5 medals pay for one draw, so the button is lit and only the cancel can keep them.
  user->increasePlayerItem("5000", 5);
  home = enterHome();
  openDetail(home, "1");
  tap(widget(home, "g_home_gachadetail_btn_confirm_medal"));
  advance(0.3);
  ASSERT_EQ(boxText(home), "s115");
  closeBox(home, true);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(user->getNumPlayerItem("5000"), 5);
  EXPECT_EQ(petCount(), 0u);
}

TEST_F(ZDSceneHomeGachaDrawTest, AFullPetBoxLeadsToThePetListAnd99PetsMayStillDraw) {
  registerPlayer();
  user->increasePlayerItem("5000", 50);
  // With 100 pets the draw is turned away before the s115 confirmation and before any event; the
  // notice uses the large box instead.
  ownPets(100);
  home = enterHome();
  openDetail(home, "1");
  tap(widget(home, "g_home_gachadetail_btn_confirm11_medal"));
  advance(0.3);
  ASSERT_NE(largeBox(home), nullptr);
  EXPECT_EQ(largeBoxText(home), "s118");
  closeLargeBox(home);
  advance(1.0);
  EXPECT_EQ(home->currentMenuName, "ペット画面");
  EXPECT_EQ(home->menuHistory, (std::vector<std::string>{"パーティ編成", "ペット画面"}));
  EXPECT_FALSE(home->isMenuSwitching);
  EXPECT_TRUE(events.empty());

  ownPets(99);
  // The pet list is the current page by now, so the confirmation is called directly instead of
  // through a button. The limit looks at the pets owned before the draw, not at the sum: 99 pass,
  // and 99 + 11 = 110 are kept.
  home->showGachaDrawConfirm("1", "medal", 50, false);
  advance(0.3);
  acceptDraw(home);
  EXPECT_EQ(petCount(), 110u);
}

TEST_F(ZDSceneHomeGachaDrawTest, ACrystalDrawSpendsOnTheServerThenKeepsThePet) {
  seedServerPlayer(30);
  user->getData()->setString("gacha_seed", "77");
  // Two rare-up draws are left beforehand; the single draw must use up one of them, leaving 1.
  user->increaseQuantityGachaRareUpNormal("1", "r1", 2);
  home = enterHome();
  openDetail(home, "1");
  tap(widget(home, "g_home_gachadetail_btn_confirm_dia"));
  advance(0.3);
  acceptDraw(home);
  ASSERT_TRUE(waitUntil([&] { return petCount() == 1; }));
  // The price of 3 has to show on both sides, 30 - 3 = 27, so client and server stay in step.
  EXPECT_EQ(serverDia(), 27);
  EXPECT_EQ(user->getDia(), 27);
  EXPECT_EQ(user->getQuantityGachaRareUpNormal("1", "r1"), 1);
  EXPECT_EQ(user->getGachaSeed(), now());
  EXPECT_TRUE(shown(home->pageMap["ガチャ演出"]));
}

TEST_F(ZDSceneHomeGachaDrawTest, MedalAndCrystalDrawsOfOneSessionEachLeaveTheNextCrystalSpendingAccepted) {
  // Exactly enough for the five draws below: three crystal draws cost 3 * 3 = 9 and two medal
  // draws 2 * 5 = 10, so both balances end at 0.
  seedServerPlayer(9);
  user->increasePlayerItem("5000", 10);
  home = enterHome();
  openDetail(home, "1");
  // `pets` is the total owned after the draw, not the number drawn. A failed ASSERT in here leaves
  // only the lambda, so the later draws still run.
  auto draw = [&](const char* currency, int price, size_t pets) {
    SCOPED_TRACE(std::string(currency) + " draw to " + std::to_string(pets) + " pets");
    // Taken anew for each draw: a medal draw moves the sequence by 1 and a crystal draw by 3.
    const int before = user->getConnectionSequence();
    home->showGachaDrawConfirm("1", currency, price, false);
    advance(0.3);
    acceptDraw(home);
    ASSERT_TRUE(waitUntil([&] { return petCount() == pets; }));
    EXPECT_FALSE(boxShown(home));
    // The draw's own step comes on top of the crystal requests' steps.
    EXPECT_EQ(user->getConnectionSequence(), before + (std::string(currency) == "dia" ? 3 : 1));
  };
  draw("medal", 5, 1);
  draw("dia", 3, 2);
  draw("dia", 3, 3);
  draw("medal", 5, 4);
  draw("dia", 3, 5);
  EXPECT_EQ(serverDia(), 0);
  EXPECT_EQ(user->getDia(), 0);
  EXPECT_EQ(user->getNumPlayerItem("5000"), 0);
}

TEST_F(ZDSceneHomeGachaDrawTest, AClientRolledBackBehindTheServersSequenceIsRefusedAndSpendsNothing) {
  seedServerPlayer(30);
  home = enterHome();
  openDetail(home, "1");
  home->showGachaDrawConfirm("1", "dia", 3, false);
  advance(0.3);
  acceptDraw(home);
  ASSERT_TRUE(waitUntil([&] { return petCount() == 1; }));
  ASSERT_EQ(serverDia(), 27);

  // The user data of before the draw comes back (a restored copy, say).
  user->getData()->setInt("connection_seq", 5);
  user->saveInBackground([] {});
  home->showGachaDrawConfirm("1", "dia", 3, false);
  advance(0.3);
  acceptDraw(home);
  // The confirmation is itself a box with s115, so waiting for just any box could succeed before
  // the server's refusal has arrived.
  ASSERT_TRUE(waitUntil([&] { return boxShown(home) && boxText(home) != "s115"; }));
  EXPECT_EQ(boxText(home), "s013");
  EXPECT_EQ(petCount(), 1u);
  EXPECT_EQ(serverDia(), 27);
}

TEST_F(ZDSceneHomeGachaDrawTest, ARefusedSpendingChangesNothingAndTheNextDrawGivesTheSamePet) {
  seedServerPlayer(30);
  user->getData()->setString("gacha_seed", "77");
  user->increaseQuantityGachaRareUpGreat("1", "r1", 2);
  home = enterHome();
  openDetail(home, "1");
  server->switches().setRefuseSpending(true);
  // Kept from before both attempts, so the last check only demands that the sequence has moved
  // forward overall.
  const int sequence = user->getConnectionSequence();
  tap(widget(home, "g_home_gachadetail_btn_confirm_dia"));
  advance(0.3);
  acceptDraw(home);
  ASSERT_TRUE(waitUntil([&] { return boxShown(home) && boxText(home) != "s115"; }));
  EXPECT_EQ(petCount(), 0u);
  // An unchanged seed is what makes the retry give the same pet; had the refusal replaced it, the
  // player could reroll.
  EXPECT_EQ(user->getGachaSeed(), 77);
  EXPECT_EQ(user->getQuantityGachaRareUpGreat("1", "r1"), 2);
  EXPECT_EQ(serverDia(), 30);
  EXPECT_FALSE(shown(home->pageMap["ガチャ演出"]));
  closeBox(home);

  // Accepted next time: the pet is the one the refused draw would have given.
  server->switches().setRefuseSpending(false);
  // Has to be computed before the second draw, while 77 is still the stored seed.
  const std::string wanted = zdgacha_drawPets(*home->mstGacha, *home->mstPet->getData(), "1", 300, 1, 77)[0].petId;
  tap(widget(home, "g_home_gachadetail_btn_confirm_dia"));
  advance(0.3);
  acceptDraw(home);
  ASSERT_TRUE(waitUntil([&] { return petCount() == 1; }));
  EXPECT_EQ(user->getPetIdFromUserPetId(user->getUserPetIdsAll()[0]), wanted);
  EXPECT_GT(user->getConnectionSequence(), sequence);
}

TEST_F(ZDSceneHomeGachaDrawTest, PaidPetsAreKeptWhenTheAnswerComesAfterTheHomeWasReplaced) {
  seedServerPlayer(30);
  home = enterHome();
  openDetail(home, "1");
  // Holds back the answer to the spending request, so that the home can be replaced while the
  // payment is still under way.
  server->switches().setDelayMillis(300);
  server->switches().set(qmserver::Fault::Delay, {"/dia/dec/do", -1});
  tap(widget(home, "g_home_gachadetail_btn_confirm11_dia"));
  advance(0.3);
  acceptDraw(home);
  // From here on the test reads only the user data and the server, never `home`, whose scene has
  // been replaced.
  kit::Director::getInstance()->replaceScene(kit::Scene::create());
  frames(2);
  ASSERT_TRUE(waitUntil([&] { return petCount() == 11; }));
  // The eleven-draw costs 30 crystals, the whole balance.
  EXPECT_EQ(serverDia(), 0);
  ASSERT_TRUE(openStore());
  EXPECT_EQ(petCount(), 11u);
  EXPECT_EQ(user->getGachaSeed(), now());
}

}  // namespace
}  // namespace qmtest
