/*
 * Checks the page on which the player picks the friend pet, from the drawn list to the server's
 * copy. A decision is a tap on a pet followed by the confirm button: it writes friend_userPetId to
 * the user data, then sends an update request to the loopback server. A successful answer closes
 * the page, a failed one leaves it open under a message. The tests follow that path by waiting for
 * the request or the message before they look at the menu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PetScreensFixture.h"

namespace {

using Ids = std::vector<std::string>;

class ZDSceneHomeFriendPetTest : public qmtest::PetScreensTest {
 protected:
  // Probes for a child named after each user pet id, so the result shows which pets are listed but
  // not in what order. No layout means that no list was drawn and gives an empty result.
  static Ids listed(ZDSceneHome* home) {
    Ids ids;
    kit::Node* layout = home->pageMap["ペット入れ替え"]->getChildByName("petlist_texture_layout");
    if (!layout) return ids;
    for (const char* id : {"9", "10", "11", "12"})
      if (layout->getChildByName("texFrame")->getChildByName(id)) ids.push_back(id);
    return ids;
  }
  void setFriendPet(const std::string& id) {
    user->getData()->setString("friend_userPetId", id);
  }
  // Opens the chooser as the social screens do: its page becomes the menu.
  ZDSceneHome* openChooser() {
    ZDSceneHome* home = enterHome();
    if (!home) return nullptr;
    frames(60);
    home->showMenu("ペット入れ替え");
    frames(60);
    home->drawFriendPetChange();
    return home;
  }
  // Expects an open chooser that lists the given pet. The detail page is made visible by hand
  // here, because openChooser only brings up the chooser's own page.
  void decide(ZDSceneHome* home, const std::string& id) {
    home->pageMap["ペット選択詳細"]->setVisible(true);
    kit::Node* frame =
        home->pageMap["ペット入れ替え"]->getChildByName("petlist_texture_layout")->getChildByName("texFrame");
    tapAt(frame->getChildByName<kit::ui::Widget>(id)->convertToWorldSpace(kit::Vec2(45, 45)));
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on without a
    // confirmed choice.
    ASSERT_TRUE(shown(widget(home, "g_selectdetail_buttons_b")));
    tap(widget(home, "g_stso_selectdetail_btn_confirm"));
    advance(0.5);
  }
  // Copies the first player out of the store so that it can be used after the callback ends. The
  // test must have added a player before.
  qmserver::Player serverPlayer() {
    qmserver::Player player;
    server->withStore([&](qmserver::PlayerStore& store) { player = store.players().front(); });
    return player;
  }
};

TEST_F(ZDSceneHomeFriendPetTest, TheCandidatesAreAllPetsButTheFriendPet) {
  const struct {
    const char* friendPet;
    Ids listed;
  } cases[] = {{"", {"9", "10", "11", "12"}}, {"10", {"9", "11", "12"}}, {"12", {"9", "10", "11"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.friendPet);
    setFriendPet(c.friendPet);
    ZDSceneHome* home = enterHome();
    ASSERT_TRUE(home);
    home->drawFriendPetChange();
    EXPECT_EQ(home->petChangeMode, "drawFriendPetChange");
    EXPECT_EQ(listed(home), c.listed);
    EXPECT_FALSE(shown(widget(home, "g_petchange_message")));
    // The count covers all pets owned, including the friend pet that the list leaves out.
    EXPECT_EQ(text(home, "g_stso_petchange_num_pet"), "4/99");
  }

  // The only pet is the friend pet: no list, the message instead.
  document(R"({"petIds":{"10":"10000"},"petExp":{"10":"0"},"friend_userPetId":"10",)"
           R"("petSets":["","","","","","","","","","","","","","",""]})");
  ZDSceneHome* home = enterHome();
  ASSERT_TRUE(home);
  home->drawFriendPetChange();
  EXPECT_FALSE(home->pageMap["ペット入れ替え"]->getChildByName("petlist_texture_layout"));
  EXPECT_TRUE(shown(widget(home, "g_petchange_message")));
}

TEST_F(ZDSceneHomeFriendPetTest, ADecisionIsSavedAndPublishedThenTheChooserCloses) {
  qmserver::Player player;
  server->withStore([&](qmserver::PlayerStore& store) { player = store.addPlayer("owner", 0); });
  // The client takes on the uuid of the player just added, so that its update reaches the record
  // serverPlayer() reads.
  registerPlayer(player.uuid, 0);
  setFriendPet("10");
  ZDSceneHome* home = openChooser();
  ASSERT_TRUE(home);
  // Taken with the chooser already open, so closing it must leave one entry fewer.
  const size_t history = home->menuHistory.size();
  decide(home, "12");
  // The choice is in the user data before the test waits for any request.
  EXPECT_EQ(user->getData()->getString("friend_userPetId"), "12");
  ASSERT_TRUE(waitUntil([&] { return server->requestCount("/usr/update/do") > 0; }));
  ASSERT_TRUE(waitUntil([&] { return home->currentMenuName != "ペット入れ替え"; }));
  advance(0.6);
  EXPECT_EQ(home->menuHistory.size(), history - 1);
  EXPECT_EQ(server->requestCount("/usr/update/do"), 1);

  // The server keeps what the request carried: the friend pet as leader.
  const qmserver::Player published = serverPlayer();
  // The server is given the species, 10003, and not the user pet id "12"; "e" carries that pet's
  // experience of 50.
  EXPECT_EQ(published.leaderPetId, "10003");
  picojson::value data;
  ASSERT_TRUE(picojson::parse(data, published.leaderPetData).empty()) << published.leaderPetData;
  EXPECT_EQ(data.get("e").to_str(), "50");
  frames(30);
  ASSERT_TRUE(openStore());
  EXPECT_EQ(store->getString("friend_userPetId"), "12");

  // Drawn again, the list offers the old friend pet and not the new one.
  home->drawFriendPetChange();
  EXPECT_EQ(listed(home), (Ids{"9", "10", "11"}));
}

TEST_F(ZDSceneHomeFriendPetTest, AFailedRequestKeepsTheChoiceAndTheChooserOpen) {
  qmserver::Player player;
  server->withStore([&](qmserver::PlayerStore& store) { player = store.addPlayer("owner", 0); });
  registerPlayer(player.uuid, 0);
  // With texts equal to their ids, the message can be recognised by its id.
  loadIdTexts({"s013", "s020"});
  server->switches().set(qmserver::Fault::Status500, {"/usr/update/do"});
  ZDSceneHome* home = openChooser();
  ASSERT_TRUE(home);
  decide(home, "11");
  ASSERT_TRUE(waitUntil([&] { return shown(widget(home, "g_message_box")); }));
  EXPECT_EQ(childText(widget(home, "g_message_box"), "label"), "s013");
  EXPECT_EQ(user->getData()->getString("friend_userPetId"), "11");
  // The same wait as after a successful decision, so a late close of the page would show up here.
  advance(0.6);
  EXPECT_EQ(home->currentMenuName, "ペット入れ替え");
  EXPECT_EQ(serverPlayer().leaderPetId, "");
}

}  // namespace
