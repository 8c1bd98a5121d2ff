// The friend menu, the friend list and the request list over the sample
// windows: counts and messages, the rows' texts, the "new" marks shown once,
// rebuilding only when stale, and the request dialogs.
#include <gmock/gmock.h>

#include "ZDGameCommon.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneNodes.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {
namespace {

using TextMap = ZDSceneHome::TextMap;

// Builds a friend or request record as the server would send it. The id becomes the last part of
// uf_created, so "3" gives 00:00:03 and is newer than "2" with 00:00:02, which fixes the row
// order.
TextMap remote(const std::string& id, const std::string& updated) {
  return {{"user_id", id},
          {"name", "n" + id},
          {"score", "100"},
          {"updated", updated},
          {"leader_pet_id", "10000"},
          {"leader_pet_data", R"({"e":10})"},
          {"leader_tool_id", "0"},
          {"uf_created", "2026-12-01 00:00:0" + id}};
}

// Feeds records straight into the scene with updateFriendData and updateFriendRequestData, then
// opens the windows and reads their nodes. The server is not given these records, which matters
// once an answer replaces a list.
class ZDSceneHomeFriendMenuTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    loadIdTexts({"s013", "s023", "s024", "s025", "s179", "s180", "s182", "s183"}, {{"s188", "s188 __n__"}});
    // The friend lists are static members of ZDSceneHome and outlive a scene, so they are emptied
    // before the scene is entered and again in TearDown.
    clearFriendStatics();
    seedServerPlayer(0);
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.3);
  }
  void TearDown() override {
    clearFriendStatics();
    HomeSceneTest::TearDown();
  }

  kit::Node* node(const std::string& name) { return zdsh_findNode(home->windowNodeNameMap, name); }
  // "(none)" stands for a missing node or one that is not a text, so it cannot be confused with an
  // empty label.
  std::string text(const std::string& name) {
    auto* label = dynamic_cast<kit::ui::Text*>(node(name));
    return label ? label->getString() : "(none)";
  }
  // Takes the show method as a member pointer and then advances the clock, so the menu switch has
  // ended before anything is read or tapped.
  void open(void (ZDSceneHome::*show)()) {
    (home->*show)();
    advance(0.8);
  }
  // Both list windows share the same inner path, so the window name is enough to tell them apart.
  // The result is null if a step is missing or the node is no list view.
  kit::ui::ListView* list(const char* window) {
    return dynamic_cast<kit::ui::ListView*>(qm_getWidgetChildByName(
        home->friendWindowRoot(window), {"window", "Ui_Model_UserList", "listframe", "list"}));
  }
  static std::string rowText(kit::ui::Widget* row, const char* child) {
    auto* label = dynamic_cast<kit::ui::Text*>(row->getChildByName(child));
    return label ? label->getString() : "(none)";
  }
  // Records are keyed by user id, so a later record with the same id replaces an earlier one.
  void setFriends(const std::vector<TextMap>& records) {
    std::unordered_map<std::string, TextMap> byId;
    for (const TextMap& r : records) byId[r.at("user_id")] = r;
    home->updateFriendData(byId);
  }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeFriendMenuTest, NoFriendShowsTheMessageAndTheCount) {
  open(&ZDSceneHome::showFriendMenu);
  EXPECT_FALSE(node("g_friendmenu_num_new_friends")->isVisible());
  open(&ZDSceneHome::showFriendList);
  EXPECT_EQ(text("g_friendlist_num_friends"), "0/20");
  EXPECT_TRUE(node("g_friendlist_msg")->isVisible());
  EXPECT_FALSE(node("g_friendlist_btn_order")->isVisible());
  ASSERT_NE(list("Ui_FriendList"), nullptr);
  EXPECT_TRUE(list("Ui_FriendList")->getItems().empty());
}

TEST_F(ZDSceneHomeFriendMenuTest, FriendRowsAndTheirNewMarksShownOnce) {
  // The first update time has 19 characters and gives "12/14 21:30"; the second is cut to 15, too
  // short for the login text to be set.
  setFriends({remote("2", "2026-12-14 21:30:05"), remote("3", "2026-12-14 21:3")});
  open(&ZDSceneHome::showFriendMenu);
  EXPECT_TRUE(node("g_friendmenu_num_new_friends")->isVisible());
  open(&ZDSceneHome::showFriendList);
  EXPECT_EQ(text("g_friendlist_num_friends"), "2/20");
  EXPECT_FALSE(node("g_friendlist_msg")->isVisible());
  auto rows = list("Ui_FriendList")->getItems();
  ASSERT_EQ(rows.size(), 2u);
  // Newest friendship first.
  EXPECT_EQ(rowText(rows[0], "id"), "ID:3");
  EXPECT_EQ(rowText(rows[0], "login"), "") << "15 characters leave the login text alone";
  EXPECT_EQ(rowText(rows[1], "login"), "12/14 21:30");
  EXPECT_EQ(rowText(rows[1], "name"), "n2");
  EXPECT_TRUE(rows[1]->getChildByName("new")->isVisible());
  EXPECT_TRUE(rows[1]->getChildByName("toolname_frame")->isVisible());
  EXPECT_FALSE(rows[1]->getChildByName("btn_accept")->isVisible());
  EXPECT_EQ(rows[1]->getChildByName("tool_f2")->getChildrenCount(), 1u);
  // Opening the list uses up the new marks, although the rows already drawn still show theirs.
  EXPECT_TRUE(ZDSceneHome::newFriendUsers.empty());

  // The next opening drops the marks, the one after that rebuilds nothing.
  home->showPrevMenu();
  advance(0.8);
  open(&ZDSceneHome::showFriendList);
  rows = list("Ui_FriendList")->getItems();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[1]->getChildByName("new")->isVisible());
  // The row's address is kept: finding the same widget after the next opening shows that the list
  // was not built again.
  kit::ui::Widget* kept = rows[0];
  home->showPrevMenu();
  advance(0.8);
  open(&ZDSceneHome::showFriendList);
  EXPECT_EQ(list("Ui_FriendList")->getItems()[0], kept);
  // A count still at 1 shows that the tool sprite was not added a second time to the kept row.
  EXPECT_EQ(list("Ui_FriendList")->getItems()[0]->getChildByName("tool_f2")->getChildrenCount(), 1u);
}

TEST_F(ZDSceneHomeFriendMenuTest, RequestRowsAndTheirDialogs) {
  std::vector<TextMap> requests = {remote("5", ""), remote("7", "")};
  // The request id differs from the user id, as denying and accepting work with the request, not
  // with the user.
  requests[0]["id"] = "51";
  requests[1]["id"] = "71";
  home->updateFriendRequestData(requests);
  std::vector<TextMap> friends;
  // Fills the friend list to its limit, which makes accepting impossible in this test.
  for (int i = 0; i < ZDGameCommon::MAX_NUM_FRIENDS; ++i) friends.push_back(remote(std::to_string(100 + i), ""));
  setFriends(friends);

  open(&ZDSceneHome::showFriendRequests);
  EXPECT_EQ(text("g_reqlist_num"), "2/20");
  auto* deleteAll = dynamic_cast<kit::ui::Widget*>(node("g_reqlist_btn_delete_all"));
  EXPECT_TRUE(deleteAll->isBright());
  auto rows = list("Ui_FriendRequestList")->getItems();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0]->getChildByName("btn_accept")->isVisible());
  // Request rows reuse the friend row's layout with the buttons shown and the tool name hidden,
  // the reverse of a friend row.
  EXPECT_FALSE(rows[0]->getChildByName("toolname_frame")->isVisible());
  EXPECT_TRUE(rows[0]->getChildByName("new")->isVisible());

  // A row tap beside its buttons does nothing.
  tap(rows[0]->getChildByName<kit::ui::Widget>("name"));
  advance(0.3);
  EXPECT_FALSE(boxShown(home));

  // Twenty friends: the device refuses and sends nothing.
  tap(rows[0]->getChildByName<kit::ui::Widget>("btn_accept"));
  ASSERT_TRUE(waitUntil([this] { return boxShown(home); }));
  EXPECT_EQ(boxText(home), "s188 20");
  closeBox(home);
  // The count of zero shows that the limit was checked on the device before any request went out.
  EXPECT_EQ(server->requestCount("/fri/accept/do"), 0);

  // Denying still works: the dialog, then the request and the refreshed list.
  tap(rows[1]->getChildByName<kit::ui::Widget>("btn_deny"));
  ASSERT_TRUE(waitUntil([this] { return boxShown(home); }));
  EXPECT_EQ(boxText(home), "s180");
  tap(box(home)->getChildByName<kit::ui::Button>("stso_btn_ok_red"));
  advance(0.3);
  // The text is part of the condition because the confirmation was a box too; a visible box alone
  // would not prove that the result has arrived.
  ASSERT_TRUE(waitUntil([this] { return boxShown(home) && boxText(home) == "s182"; }));
  EXPECT_EQ(server->requestCount("/fri/deny/do"), 1);
  closeBox(home);
  advance(1.5);
  // The two requests were set in the scene and never stored on the server, so its answer brings an
  // empty list and the count falls from 2 to 0.
  EXPECT_EQ(text("g_reqlist_num"), "0/20") << "the server's empty list is drawn";
  EXPECT_TRUE(node("g_reqlist_msg")->isVisible());
  EXPECT_TRUE(deleteAll->isBright()) << "the delete-all button keeps its first state";
}

}  // namespace
}  // namespace qmtest
