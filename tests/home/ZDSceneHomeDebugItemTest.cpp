/*
 * Tests the developer window that grants coins, items and minerals to the player, from the list on
 * screen to the presents in the test server's store. The fixture supplies a small window layout
 * and an item master, registers a player and opens the home. A test types amounts into rows and
 * taps OK, which sends one request after another for the rows with a non-zero amount. The outcome
 * is read from the server's request count, the stored presents and the recorded message boxes.
 */
#include <string>
#include <vector>

#include "foundation/ui/QMUIWindow.h"
#include "kit/ui/Layout.h"
#include "kit/ui/ListView.h"
#include "kit/ui/TextField.h"
#include "platform/HostJavaSide.h"
#include "server/PlayerStore.h"
#include "shell/ZDSceneNodes.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

class ZDSceneHomeDebugItemTest : public HomeSceneTest {
 protected:
  void SetUp() override {
#ifndef QM_HOME_DEVELOPER_TOOLS
    // The skip returns from SetUp and keeps the test body from running, so home may stay null
    // here.
    GTEST_SKIP() << "a production build has no debug item window";
#endif
    // Filled in before the base SetUp runs, so that the layout and the item master are there when
    // the home opens.
    extraEntries = {
        {"Ui_DebugItemUpdate.csb",
         "QCSB" + std::string(R"({"widget":{"class":"Layout","name":"root","size":[540,960],"children":[)"
                              R"({"class":"Layout","name":"window","size":[540,960],"children":[)"
                              R"({"class":"ListView","name":"g_debug_itemupdate_list","size":[500,600],)"
                              R"("children":[{"class":"Layout","name":"model_list_item","size":[500,40],"children":[)"
                              R"({"class":"Text","name":"name"},{"class":"TextField","name":"num"}]}]},)"
                              R"({"class":"Button","name":"g_debug_itemupdate_btn_ok","position":[100,100],"size":[80,60]},)"
                              R"({"class":"Button","name":"g_debug_itemupdate_btn_cancel","position":[300,100],"size":[80,60]}]}]}})")},
        // A thank-you item without a "type" column, and a ticket with one.
        {"MstPlayerItem.csv", "id,名前,type\n7,おくすり,\n5000,ガチャメダル,medal\n"},
    };
    HomeSceneTest::SetUp();
    // Keeps a copy of the player: its uuid registers the device, and its number finds the presents
    // later.
    server->withStore([&](qmserver::PlayerStore& store) { player = store.addPlayer("dev", 0); });
    registerPlayer(player.uuid, 0);
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.5);
    auto* holder = kit::ui::Layout::create();
    holder->setName("g_common_frame_debug");
    home->addChild(holder, 20);
    // The holder is entered in the name map as well as added as a child, because being a child
    // alone does not make it known to lookups by name.
    home->widgetNameMap["g_common_frame_debug"] = holder;
  }
  kit::ui::ListView* list() {
    return dynamic_cast<kit::ui::ListView*>(zdsh_findNode(home->windowNodeNameMap, "g_debug_itemupdate_list"));
  }
  std::string cell(size_t row, const char* name) {
    return static_cast<kit::ui::Text*>(list()->getItems().at(row)->getChildByName(name))->getString();
  }
  void setAmount(size_t row, const std::string& amount) {
    // Typed into the row's amount field.
    auto* field = dynamic_cast<kit::ui::TextField*>(list()->getItems().at(row)->getChildByName("num"));
    // A failed assertion leaves this helper only. The calling test goes on, with the failure
    // recorded.
    ASSERT_NE(field, nullptr);
    field->setString(amount);
  }
  kit::ui::Widget* button(const char* name) {
    return dynamic_cast<kit::ui::Widget*>(zdsh_findNode(home->windowNodeNameMap, name));
  }
  std::vector<qmserver::Present> presents() {
    std::vector<qmserver::Present> all;
    // The list is copied out, so the checks can run after the access to the store has ended.
    server->withStore([&](qmserver::PlayerStore& s) {
all = s.presents(player.number);
    });
    return all;
  }
  std::vector<std::string> alerts() {
    std::vector<std::string> texts;
    // The first recorded argument is the message text.
    for (const auto& call : qmhost::recordedCalls("QMAlertDialog", "createMessageBox")) texts.push_back(call.args.at(0));
    return texts;
  }
  bool windowShown() { return home->getUi("Ui_DebugItemUpdate")->getVirtualRender()->isVisible(); }

  ZDSceneHome* home = nullptr;
  qmserver::Player player;
};

TEST_F(ZDSceneHomeDebugItemTest, ListsCoinsItemsAndEachMineralInThreeQualities) {
  home->showDebugItemUpdate();
  advance(0.5);
  ASSERT_NE(list(), nullptr);
  ASSERT_TRUE(windowShown());
  // Coins, the two player items, then the three minerals of the block
  // master (100, 101, 200) for qualities 0, 1 and 2.
  ASSERT_EQ(list()->getItems().size(), 3u + 9u);
  // The rows start with the coins and then follow the item master, so the tests can address them
  // by index.
  EXPECT_EQ(cell(0, "name"), "コイン");
  EXPECT_EQ(cell(1, "name"), "おくすり");
  EXPECT_EQ(cell(2, "name"), "ガチャメダル");
  // A row left at 0 is not sent, so an untouched row grants nothing.
  for (size_t i = 0; i < list()->getItems().size(); ++i) EXPECT_EQ(cell(i, "num"), "0") << i;

  // Reopening refills the list rather than adding to it.
  tap(button("g_debug_itemupdate_btn_cancel"));
  advance(0.5);
  EXPECT_FALSE(windowShown());
  home->showDebugItemUpdate();
  advance(0.5);
  EXPECT_EQ(list()->getItems().size(), 12u);
}

TEST_F(ZDSceneHomeDebugItemTest, OkAsksTheServerForEachNonZeroRowInOrder) {
  home->showDebugItemUpdate();
  advance(0.5);
  setAmount(0, "3");    // coins
  setAmount(1, "2");    // the item without a type
  setAmount(2, "abc");  // no number: left out
  // Rows 0 to 2 are the coins and the two items, and the nine mineral rows take 3 to 11.
  setAmount(11, "1");   // the last mineral, quality 2
  tap(button("g_debug_itemupdate_btn_ok"));
  // The requests are answered over time. The message appears once the chain has ended, so it is
  // the point to wait for.
  ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
  EXPECT_EQ(alerts(), std::vector<std::string>{"付与しました。HOMEのプレゼントから受け取ってください"});
  advance(0.5);
  EXPECT_FALSE(windowShown());

  const std::vector<qmserver::Present> got = presents();
  // Four rows were edited, but "abc" does not read as a number, which leaves rows 0, 1 and 11.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, "coin");
  EXPECT_EQ(got[0].targetId, "0");
  EXPECT_EQ(got[0].num, 3);
  EXPECT_EQ(got[0].title, "コイン x3");
  // An item whose type column is empty is sent as "item".
  EXPECT_EQ(got[1].type, "item");
  EXPECT_EQ(got[1].targetId, "7");
  EXPECT_EQ(got[1].title, "おくすり x2");
  EXPECT_EQ(got[2].type, "item");
  // The id joins the mineral and its quality: 200 followed by 2.
  EXPECT_EQ(got[2].targetId, "2002");
  EXPECT_EQ(server->requestCount("/usr/appliesupd/do"), 3);
}

TEST_F(ZDSceneHomeDebugItemTest, TheFirstFailedRowStopsTheChainAndNothingIsSentForZeroRows) {
  home->showDebugItemUpdate();
  advance(0.5);
  // With zeros in every row there is neither a request nor a message.
  tap(button("g_debug_itemupdate_btn_ok"));
  advance(0.5);
  EXPECT_EQ(server->requestCount("/usr/appliesupd/do"), 0);
  EXPECT_TRUE(alerts().empty());

  // The fault applies to requests whose path holds the item id 7, which is row 1. The coins in row
  // 0 go through first.
  server->switches().set(qmserver::Fault::Status500, {"/t_id/7/"});
  setAmount(0, "1");
  setAmount(1, "1");
  setAmount(2, "1");
  tap(button("g_debug_itemupdate_btn_ok"));
  ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
  EXPECT_EQ(alerts(), std::vector<std::string>{"エラーが発生しました"});
  advance(0.5);
  // The coins and the failed item make two requests. Row 2 is never sent, although it has an
  // amount.
  EXPECT_EQ(server->requestCount("/usr/appliesupd/do"), 2);
  ASSERT_EQ(presents().size(), 1u);  // the row before the failure stays granted
  // The window stays open after a failure, while a completed chain closes it.
  EXPECT_TRUE(windowShown());
}

}  // namespace
}  // namespace qmtest
