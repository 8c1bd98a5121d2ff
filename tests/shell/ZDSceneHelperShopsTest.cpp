/*
 * Checks the crystal shop and the coin shop against a loopback server: the rows they list, the
 * message boxes on the way, and the balances after an exchange. Tests that reach the server
 * register the player first, then open a shop, tap a row and wait for the answer with waitUntil.
 * The local balance is read from `user` and the server's from its player store. Purchase events
 * are counted by a listener, so a test sees that a purchase was started without carrying it out.
 */
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"
#include "shell/ZDSceneHelperShops.h"
#include "tests/support/shell/LoopbackSceneFixture.h"

namespace qmtest {
namespace {

using kit::ui::ListView;
using kit::ui::Text;

class ZDSceneHelperShopsTest : public LoopbackSceneTest {
 protected:
  void SetUp() override {
    LoopbackSceneTest::SetUp();
    // The expectations below rely on each of these texts being its own id, so a box that reads
    // "s126" shows which text was chosen.
    loadIdTexts({"s013", "s024", "s025", "s126", "s127", "s128", "s003", "s151"});
    ASSERT_NE(loadCommonLayout(), nullptr);
    QMGameEvent::getInstance()->addListener("GAME_EVENT_START_PURCHASE", "ShopsTest",
                                            [this](void*) { purchasesStarted++; });
  }

  // A player the server knows, with crystals on both sides.
  void registerOnServer(int dia) { registerWithCrystals(dia, "shop"); }

  ListView* list(const char* name) { return dynamic_cast<ListView*>(widgets[name]); }
  static std::string text(kit::Node* row, const char* child) {
    if (auto* t = row->getChildByName<Text>(child)) return t->getString();
    if (auto* b = row->getChildByName<kit::ui::TextBMFont>(child)) return b->getString();
    return "<none>";
  }
  kit::ui::Widget* box(bool large = false) { return widgets[large ? "g_message_box_large" : "g_message_box"]; }
  std::string boxText(bool large = false) { return text(box(large), "label"); }
  // Works on the small box. The 0.3 s afterwards lets the tap's follow-up, such as another window
  // opening, settle before the next check.
  void tapBox(const char* button) {
    tap(box()->getChildByName<kit::ui::Widget>(button));
    advance(0.3);
  }

  int purchasesStarted = 0;
};

TEST_F(ZDSceneHelperShopsTest, TheCrystalShopListsTheStoreProductsAndEmptiesOnClose) {
  zdsh_showDiaPurchaseMenu(widgets);
  EXPECT_TRUE(widgets["g_home_buydia"]->isVisible());
  EXPECT_FALSE(widgets["g_stso_debug_buydia_500"]->isVisible());
  ListView* rows = list("g_home_buydia_list");
  ASSERT_EQ(rows->getItems().size(), 6u);
  // The notice is the saving against buying single crystals at 120: 12 of them would cost 1,440,
  // so a price of 1,200 saves 240. Three for 360 save nothing, so that row's notice is hidden.
  struct Row {
    const char* name;
    const char* price;
    const char* notice;  // "" when hidden
  } expected[] = {{"クリスタル1個", "\\120", ""},          {"クリスタル3個", "\\360", ""},
                  {"クリスタル12個", "\\1,200", "\\240お得！"}, {"クリスタル30個", "\\3,000", "\\600お得！"},
                  {"クリスタル50個", "\\4,800", "\\1,200お得！"}, {"クリスタル110個", "\\9,800", "\\3,400お得！"}};
  for (size_t i = 0; i < 6; ++i) {
    kit::Node* row = rows->getItem(i);
    EXPECT_EQ(text(row, "name"), expected[i].name);
    EXPECT_EQ(text(row, "price"), expected[i].price);
    kit::Node* notice = row->getChildByName("notice");
    EXPECT_EQ(notice->isVisible(), *expected[i].notice != '\0') << i;
    if (*expected[i].notice) {
      EXPECT_EQ(text(row, "notice"), expected[i].notice);
    }
  }
  sent.clear();
  // Touch down and up are sent directly, with no time advanced, so the list can be checked before
  // the hide animation ends.
  touchDown(centreOf(widgets["g_stso_home_mine_buydia_close"]));
  touchUp(centreOf(widgets["g_stso_home_mine_buydia_close"]));
  EXPECT_EQ(sent, std::vector<std::string>({"GAME_EVENT_BTN_CANCEL"}));
  EXPECT_EQ(rows->getItems().size(), 6u);  // until the hide animation ends
  advance(0.3);
  EXPECT_TRUE(rows->getItems().empty());
  EXPECT_FALSE(widgets["g_home_buydia"]->isVisible());
}

TEST_F(ZDSceneHelperShopsTest, ACrystalRowRefreshesTheCrystalsAndStartsThePurchase) {
  registerOnServer(7);
  // The local count is made to differ from the server's 7, so that reading 7 later proves the
  // refresh took place.
  user->setDia(2);
  zdsh_showDiaPurchaseMenu(widgets);
  tap(list("g_home_buydia_list")->getItem(2));
  EXPECT_TRUE(widgets["g_home_con"]->isVisible());
  ASSERT_TRUE(waitUntil([&] { return purchasesStarted > 0; }));
  EXPECT_EQ(user->getDia(), 7);

  // During maintenance: the titled box with the end time, and no purchase.
  server->switches().set(qmserver::Fault::Maintenance);
  tap(list("g_home_buydia_list")->getItem(0));
  ASSERT_TRUE(waitUntil([&] { return box(true)->isVisible(); }));
  EXPECT_EQ(text(box(true), "title"), "s003");
  // Still 1 from the first tap: the row tapped during maintenance started no purchase.
  EXPECT_EQ(purchasesStarted, 1);
}

TEST_F(ZDSceneHelperShopsTest, TheCoinShopListsItsOffers) {
  zdsh_showBuyCoin(widgets, nullptr);
  ListView* rows = list("g_buycoin_list");
  ASSERT_EQ(rows->getItems().size(), 6u);
  kit::Node* first = rows->getItem(0);
  EXPECT_EQ(text(first, "name"), "コイン200個");
  EXPECT_EQ(text(first, "num"), "x1");
  EXPECT_EQ(text(first, "bnum"), "200");
  EXPECT_FALSE(first->getChildByName("notice")->isVisible());
  kit::Node* last = rows->getItem(5);
  EXPECT_EQ(text(last, "notice"), "10000コインお得！");
  EXPECT_TRUE(last->getChildByName("notice")->isVisible());
  EXPECT_FLOAT_EQ(first->getChildByName("img")->getScaleX(), 0.33f);
}

TEST_F(ZDSceneHelperShopsTest, TooFewCrystalsTellTheMissingCountAndOpenTheCrystalShop) {
  registerOnServer(15);
  zdsh_showBuyCoin(widgets, nullptr);
  tap(list("g_buycoin_list")->getItem(4));  // 7000 coins for 20 crystals
  advance(0.3);
  ASSERT_TRUE(box()->isVisible());
  // The row costs 20 and the player has 15, so the text begins with the missing 5, followed by the
  // text s128.
  EXPECT_EQ(boxText(), "5s128");
  // The crystal shop must wait for the OK in the box and not open behind it.
  EXPECT_FALSE(widgets["g_home_buydia"]->isVisible());
  tapBox("stso_btn_ok");
  EXPECT_TRUE(widgets["g_home_buydia"]->isVisible());
  EXPECT_EQ(user->getCoin(), 0);
}

TEST_F(ZDSceneHelperShopsTest, AConfirmedExchangeSpendsOnTheServerAndAddsTheCoins) {
  registerOnServer(1);
  int bought = 0;
  zdsh_showBuyCoin(widgets, [&] { bought++; });
  tap(list("g_buycoin_list")->getItem(0));
  advance(0.3);
  ASSERT_TRUE(box()->isVisible());
  EXPECT_EQ(boxText(), "s126");
  // Cancelling comes first, to show that both balances stay as they were until the exchange is
  // confirmed.
  tapBox("stso_btn_cancel");
  EXPECT_EQ(user->getDia(), 1);
  EXPECT_EQ(user->getCoin(), 0);

  tap(list("g_buycoin_list")->getItem(0));
  advance(0.3);
  tapBox("stso_btn_ok_red");
  ASSERT_TRUE(waitUntil([&] { return bought > 0; }));
  EXPECT_EQ(user->getCoin(), 200);
  EXPECT_EQ(user->getDia(), 0);
  // The server's own record is checked as well, since a local balance of 0 would not prove that
  // the crystal was spent there.
  server->withStore([&](qmserver::PlayerStore& store) {
    EXPECT_EQ(store.playerByUuid(user->getUserIdentifier())->dia, 0);
  });
  advance(0.3);
  EXPECT_EQ(boxText(), "s127");
  // Checked again after more time has passed, so a callback that ran twice would be caught.
  EXPECT_EQ(bought, 1);
}

TEST_F(ZDSceneHelperShopsTest, CoinsBoughtReachTheUserDataAfterTheSceneHasGone) {
  registerOnServer(3);
  // Stands for the scene's lifetime: the shop gets a token from it, and destroying it tells the
  // shop that the scene has gone.
  auto life = std::make_unique<ZDSceneLiveness>();
  int bought = 0;
  zdsh_showBuyCoin(widgets, [&] { bought++; }, life->token());
  tap(list("g_buycoin_list")->getItem(1));  // 700 coins for 3 crystals
  advance(0.3);
  // The delay keeps the answer on its way while `life` is destroyed below. Without it the answer
  // could arrive first and the test would prove nothing.
  server->switches().setDelayMillis(200);
  server->switches().set(qmserver::Fault::Delay, {"/dia/dec/do"});
  tapBox("stso_btn_ok_red");
  life.reset();
  ASSERT_TRUE(waitUntil([&] { return user->getCoin() == 700; }));
  EXPECT_EQ(user->getDia(), 0);
  // The coins belong to the player and are credited regardless, but the callback belongs to the
  // scene and must not run once its token has expired.
  EXPECT_EQ(bought, 0);
}

}  // namespace
}  // namespace qmtest
