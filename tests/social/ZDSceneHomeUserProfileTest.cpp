// Other players' profiles against the loopback server: the look-up and the
// popup by kind, its request and removal dialogs, the id input's outcomes
// in both modes, and the follow profile's titles, statues and unfollow.
#include <gmock/gmock.h>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "kit/ui/ListView.h"
#include "kit/ui/TextField.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerDefaultRequest.h"
#include "FriendSceneFixture.h"

namespace qmtest {
namespace {

using TextMap = ZDSceneHome::TextMap;

// Adds to the friend scene fixture the steps these tests share: seeding players, filling the
// device's friend list, opening the popup and typing an id. Popup parts are found with node() and
// text(), while pages and the large box are found through widgetNameMap.
class ZDSceneHomeUserProfileTest : public FriendSceneTest {
 protected:
  void SetUp() override {
    FriendSceneTest::SetUp();
    // Plain ids read as themselves, so a check can name the id. The two texts with a placeholder
    // show that a number was put in: "s187 __n__" becomes "s187 20" for twenty friends.
    loadIdTexts({"s001", "s003", "s013", "s023", "s024", "s025", "s050", "s055", "s056", "s057", "s132", "s133",
                 "s134", "s135", "s136", "s137", "s138", "s139", "s151", "s178", "s181", "s190", "s191", "s230",
                 "s304", "s306"},
                {{"s187", "s187 __n__"}, {"s231", "s231 __days__"}});
  }

  int64_t other(const std::string& name) { return seedOtherPlayer(name); }
  void befriend(int64_t a, int64_t b) {
    // This makes the friendship on the server alone. The device keeps its own list, which a test
    // fills separately with updateFriendData.
    server->withStore([&](qmserver::PlayerStore& store) { store.addFriends(a, b, "2026-12-01 00:00:00"); });
  }
  // Gives the device a list of exactly this many friends, with ids from 9000 upwards. It replaces
  // the earlier list, so a call with 0 after one with 20 lifts the friend limit again.
  void friendsOnDevice(int count) {
    std::unordered_map<std::string, TextMap> friends;
    for (int i = 0; i < count; ++i) {
      const std::string id = std::to_string(9000 + i);
      friends[id] = {{"user_id", id}, {"name", "f"}, {"leader_pet_id", "10000"}, {"leader_pet_data", "{}"}};
    }
    home->updateFriendData(friends);
  }

  std::shared_ptr<QMUIWindow> popup() { return home->getUi("Ui_UserSimpleDetail"); }
  bool popupShown() {
    // The window or its render can still be missing before the popup is first opened, so both are
    // tested before the visibility.
    return popup() && popup()->getVirtualRender() && popup()->getVirtualRender()->isVisible();
  }
  kit::ui::Widget* largeBox() { return zdsh_widget(home->widgetNameMap, "g_message_box_large"); }
  bool largeBoxShown() { return largeBox() && largeBox()->isVisible(); }
  kit::ui::Button* doButton() { return dynamic_cast<kit::ui::Button*>(node("g_usersimpledetail_btn_do")); }
  void lookUp(int64_t number) {
    // A popup left open by an earlier look-up would satisfy the wait below at once and the checks
    // would read the old profile, so it is hidden first.
    if (popup()) popup()->hide();
    advance(0.5);
    home->getUserDataAndShowSimpleDetail(std::to_string(number));
    ASSERT_TRUE(waitUntil([this] { return popupShown(); }));
    advance(0.5);
  }
  std::string widgetText(const std::string& name) {
    auto* label = zdsh_widgetAs<kit::ui::Text>(home->widgetNameMap, name);
    // "(none)" tells a missing label from one that is there but empty.
    return label ? label->getString() : "(none)";
  }
  // The mode, "follow" or "friend", is set by drawing the input before the page is shown. The text
  // is put straight into the field and the button tapped, so the outcome arrives later and the
  // caller has to wait for it.
  void typeAndAdd(const std::string& mode, const std::string& typed) {
    home->drawUserIdInput(mode);
    home->showWidget(home->pageMap["UserID入力"], "UserID入力出現");
    advance(0.3);
    zdsh_widgetAs<kit::ui::TextField>(home->widgetNameMap, "g_idinput_text")->setString(typed);
    tap(zdsh_widget(home->widgetNameMap, "g_stso_idinput_btn_add"));
  }
  // Adds players until one has the number; returns whether it was reached.
  bool playerNumbered(int64_t wanted) {
    // Numbers are given out by the store, so players are added until the wanted one is reached. If
    // the numbering has already passed it the result is false, and the caller's assertion stops
    // the test.
    int64_t last = 0;
    while (last < wanted) last = other("p" + std::to_string(last));
    return last == wanted;
  }
};

// The same look-up gives different buttons depending on who is found: s055 for a visitor, s050 for
// someone in the device's friend list. The list is therefore updated before the first look-up.
TEST_F(ZDSceneHomeUserProfileTest, ThePopupByKind) {
  const int64_t visitor = other("visitor"), pal = other("pal");
  befriend(me, pal);
  home->updateFriendData({{std::to_string(pal), {{"user_id", std::to_string(pal)},
                                                 {"name", "pal"},
                                                 {"leader_pet_id", "10000"},
                                                 {"leader_pet_data", "{}"}}}});

  lookUp(visitor);
  EXPECT_EQ(text("g_usersimpledetail_id"), "ID:" + std::to_string(visitor));
  EXPECT_EQ(text("g_usersimpledetail_name"), "visitor");
  EXPECT_EQ(text("g_usersimpledetail_score"), "1500");
  // The last login is shown as month, day and time, without the year.
  EXPECT_EQ(text("g_usersimpledetail_login"), "12/14 21:30");
  EXPECT_EQ(node("g_usersimpledetail_tool")->getChildrenCount(), 1u) << "tool 0 shows 7010";
  EXPECT_FALSE(node("g_usersimpledetail_msg")->isVisible());
  EXPECT_EQ(doButton()->getTitleText(), "s055");
  EXPECT_TRUE(doButton()->isBright());

  lookUp(pal);
  EXPECT_EQ(doButton()->getTitleText(), "s050") << "a looked-up friend";

  // The own number: a visitor, whose button is dark.
  lookUp(me);
  EXPECT_EQ(doButton()->getTitleText(), "s055");
  EXPECT_FALSE(doButton()->isBright());
  EXPECT_FALSE(doButton()->isTouchEnabled());
}

TEST_F(ZDSceneHomeUserProfileTest, TheHelperAfterPlayTellsAboutTheFriendLimitAndRecordsWithOtherIdsAreDropped) {
  struct Case {
    int friends;
    // Nine and ten friends stand on the two sides of the limit where the message changes from s190
    // to s191.
    const char* label;
  } cases[] = {{9, "s190"}, {10, "s191"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.friends);
    friendsOnDevice(c.friends);
    home->showUserSimpleDetail("visitor_helper", {{"user_id", "77"}, {"name", "h"}, {"leader_pet_id", "10000"}});
    advance(0.5);
    ASSERT_TRUE(popupShown());
    EXPECT_TRUE(node("g_usersimpledetail_msg")->isVisible());
    EXPECT_EQ(text("g_usersimpledetail_msg_label"), c.label);
    EXPECT_EQ(doButton()->getTitleText(), "s055");
    // The popup is closed between the cases, so that the next one cannot pass on the window left
    // by the one before.
    popup()->hide();
    advance(0.5);
  }

  // One record has a bad user id and the other a bad pet id, with the remaining fields well
  // formed, so each proves that its own id is checked.
  const TextMap dropped[] = {
      {{"user_id", "7/../8"}, {"name", "x"}, {"leader_pet_id", "10000"}},
      {{"user_id", "7"}, {"name", "x"}, {"leader_pet_id", "../pet"}},
  };
  for (const TextMap& record : dropped) {
    home->showUserSimpleDetail("friend", record);
    advance(0.5);
    EXPECT_FALSE(popupShown());
  }
  // A user number that is not decimal is never asked for.
  home->getUserDataAndShowSimpleDetail("7/x");
  EXPECT_EQ(nextBox(), "s013");
  // The error box alone would not show whether the server had been asked; the request count does.
  EXPECT_EQ(server->requestCount("/fri/getinfo/do"), 0);
}

TEST_F(ZDSceneHomeUserProfileTest, TheRequestAndRemovalDialogs) {
  const int64_t visitor = other("visitor");
  lookUp(visitor);
  // Twenty friends: refused on the device.
  friendsOnDevice(ZDGameCommon::MAX_NUM_FRIENDS);
  tap(doButton());
  EXPECT_EQ(nextBox(), "s187 20");
  EXPECT_EQ(server->requestCount("/fri/request/do"), 0);

  friendsOnDevice(0);
  tap(doButton());
  ASSERT_TRUE(waitUntil([this] { return boxShown(home); }));
  EXPECT_EQ(boxText(home), "s304");
  // Confirms the question; the request follows from this tap and not from the button in the popup.
  tap(box(home)->getChildByName<kit::ui::Button>("stso_btn_ok_red"));
  // The request waits for the question to be gone, so that a quick answer's
  // box is not hidden with it.
  EXPECT_FALSE(zdsh_widget(home->widgetNameMap, "g_home_con")->isVisible());
  advance(0.3);
  EXPECT_EQ(nextBox(), "s181");
  advance(0.5);
  // One request in total, which also confirms that the refused attempt above sent none.
  EXPECT_EQ(server->requestCount("/fri/request/do"), 1);
  EXPECT_FALSE(popupShown()) << "the popup hides after the outcome";

  // A friend from the open friend list: removed, and the list redrawn.
  const int64_t pal = other("pal");
  // The removal needs the friendship in two places: on the server, which is asked to end it, and
  // on the device, which draws the list and the 1/20 count.
  befriend(me, pal);
  home->updateFriendData({{std::to_string(pal), {{"user_id", std::to_string(pal)},
                                                 {"name", "pal"},
                                                 {"leader_pet_id", "10000"},
                                                 {"leader_pet_data", "{}"}}}});
  home->showFriendMenu();
  advance(0.8);
  home->showFriendList();
  advance(0.8);
  EXPECT_EQ(text("g_friendlist_num_friends"), "1/20");
  // Opened as "friend", the popup's button asks for the removal instead of sending a request.
  home->showUserSimpleDetail("friend", ZDSceneHome::friendData[std::to_string(pal)]);
  advance(0.5);
  tap(doButton());
  // The removal question uses the large message box, unlike the request's question, so the
  // ordinary box must not be waited for here.
  ASSERT_TRUE(waitUntil([this] { return largeBoxShown(); }));
  EXPECT_EQ(largeBox()->getChildByName<kit::ui::Text>("label")->getString(), "s306");
  tap(largeBox()->getChildByName<kit::ui::Button>("stso_btn_ok_red"));
  advance(0.3);
  EXPECT_EQ(nextBox(), "s178");
  advance(1.5);
  EXPECT_FALSE(popupShown());
  EXPECT_TRUE(ZDSceneHome::friendData.empty());
  EXPECT_EQ(text("g_friendlist_num_friends"), "0/20") << "the open friend list was redrawn";
}

TEST_F(ZDSceneHomeUserProfileTest, TheIdInputOutcomes) {
  // Player 7 has to exist before the cases run, because the typed "007" is meant to find a real
  // player.
  ASSERT_TRUE(playerNumbered(7));
  ZDUserData* user = ZDUserData::getInstance();
  const int64_t followed = other("followed");
  // The follow is stored on the device beforehand, so that typing this number again is answered
  // with s136.
  user->addFollow(std::to_string(followed));
  struct Case {
    const char* mode;
    std::string typed;
    const char* box;
  } cases[] = {
      {"follow", "", "s134"},
      {"follow", "abc", "s137"},
      {"follow", "-3", "s137"},
      {"follow", "99999999999", "s137"},  // too long for an int: never user 0
      {"friend", "99999999999", "s137"},
      {"follow", std::to_string(me), "s135"},
      {"follow", std::to_string(followed), "s136"},
      {"follow", "007", "s138"},
      {"follow", "424242", "s139"},  // the server knows no such player
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + (" " + c.typed));
    typeAndAdd(c.mode, c.typed);
    EXPECT_EQ(nextBox(), c.box);
  }
  // "007" is stored as "7", so leading zeros cannot make a second entry for one player. The
  // unknown 424242 is not left in the list.
  EXPECT_THAT(user->getFollow(), ::testing::UnorderedElementsAre(std::to_string(followed), "7"));
  EXPECT_EQ(server->requestCount("/fri/getinfo/do"), 0);
  // Two cases get as far as the server: "007", which it accepts, and 424242, which it does not
  // know.
  EXPECT_EQ(server->requestCount("/usr/sync/do"), 2);

  // The friend mode looks the number up.
  typeAndAdd("friend", "007");
  ASSERT_TRUE(waitUntil([this] { return popupShown(); }));
  advance(0.5);
  EXPECT_EQ(text("g_usersimpledetail_id"), "ID:7");
  EXPECT_EQ(zdsh_widgetAs<kit::ui::Button>(home->widgetNameMap, "g_stso_idinput_btn_add")->getTitleText(), "s057");

  // Maintenance keeps the follow stored on the device.
  server->switches().set(qmserver::Fault::Maintenance, {"/usr/sync/do", 1});
  const int64_t later = other("later");
  typeAndAdd("follow", std::to_string(later));
  ASSERT_TRUE(waitUntil([this] { return largeBoxShown(); }));
  EXPECT_EQ(largeBox()->getChildByName<kit::ui::Text>("label")->getString(), "s151");
  // Two follows were there before, and the one made during maintenance makes three.
  EXPECT_EQ(user->getFollow().size(), 3u);
}

// The lent pet and tool are uploaded first, then a follow causes another sync. That second sync
// must not blank the fields on the server, which is checked by reading the player's record from a
// different account.
TEST_F(ZDSceneHomeUserProfileTest, FollowingSomeoneKeepsThePetAndToolThePlayerLends) {
  ZDUserData* user = ZDUserData::getInstance();
  // addPet returns the id of the player's own copy of the pet, and that id is stored here, not
  // "10000".
  user->getData()->setString("friend_userPetId", user->addPet("10000", "normal"));
  user->getData()->setString("friend_toolId", "7020");
  bool uploaded = false;
  home->uploadFriendPetAndTool([&] { uploaded = true; });
  ASSERT_TRUE(waitUntil([&] { return uploaded; }));

  const int64_t followed = other("followed");
  // Taken before the tap, so the wait below ends on the sync caused by the follow and not on the
  // upload that went before.
  const int64_t syncs = server->requestCount("/usr/sync/do");
  typeAndAdd("follow", std::to_string(followed));
  ASSERT_TRUE(waitUntil([&] { return server->requestCount("/usr/sync/do") > syncs; }));
  EXPECT_NE(nextBox(), "(no box)");
  ASSERT_THAT(user->getFollow(), ::testing::Contains(std::to_string(followed)));

  // Another account looks the player up.
  const int64_t looker = other("looker");
  std::string lookerUuid;
  server->withStore([&](qmserver::PlayerStore& store) { lookerUuid = store.playerByNumber(looker)->uuid; });
  // The identifier and the number are both swapped, so that the request below is sent as the other
  // account.
  user->setUserIdentifier(lookerUuid);
  user->setUserNumber(std::to_string(looker));
  zdsh_defaultHttpRequestArgs args;
  args.path = "/fri/getinfo/do";
  args.params["user_id"] = std::to_string(me);
  TextMap record;
  bool answered = false;
  zdsh_defaultHttpRequest(home->widgetNameMap, args, [&](const picojson::object& root) {
    // Set before the data is looked for, so an answer without data fails on the empty fields below
    // rather than by running out of time.
    answered = true;
    auto data = root.find("data");
    if (data != root.end()) record = qm_getStringUnorderedMapFromJSONValue(data->second);
  });
  ASSERT_TRUE(waitUntil([&] { return answered; }));
  EXPECT_EQ(record["leader_pet_id"], "10000");
  EXPECT_NE(record["leader_pet_data"], "");
  EXPECT_EQ(record["leader_tool_id"], "7020");
  EXPECT_NE(record["leader_tool_data"], "");
}

TEST_F(ZDSceneHomeUserProfileTest, TheFollowProfile) {
  const std::string id = "42";
  const int64_t created = 1700000000;
  ZDSceneHome::followData[id] = {{"n", "star"}, {"s", "900"}, {"u", "2015-12-14 21:30:05"}, {"p", "10000"}};
  picojson::object titles, symbols, info;
  // Times come both as JSON numbers and as strings, and both have to be read. Days count from 1:
  // 100 seconds after creation is the first day and shows s230, while 3 * 86400 + 5 seconds gives
  // 3 full days and so day 4.
  titles["1"] = picojson::value(static_cast<double>(created + 100));             // the first day
  titles["2"] = picojson::value(std::to_string(created + 3 * 86400 + 5));       // three days later
  // Four statues go in and three rows come out. 10202 and 10303 share a time and the second is
  // dropped; the rest are ordered from newest to oldest: 10202, 10101, 1010.
  symbols["10101"] = picojson::value(static_cast<double>(created + 86400 * 2));  // older
  symbols["10202"] = picojson::value(static_cast<double>(created + 86400 * 5));  // newest
  symbols["10303"] = picojson::value(static_cast<double>(created + 86400 * 5));  // the same time: dropped
  symbols["1010"] = picojson::value(static_cast<double>(created + 86400));       // four characters: unfilled
  info["titles"] = picojson::value(titles);
  info["symbols"] = picojson::value(symbols);
  info["created_ts"] = picojson::value(std::to_string(created));
  ZDSceneHome::followDataPlayInfoJson[id] = info;
  // The player has to be followed for the removal further down to have something to remove.
  ZDUserData::getInstance()->addFollow(id);

  home->drawUserDetail(id);
  EXPECT_EQ(widgetText("g_userdetail_name"), "star");
  EXPECT_EQ(widgetText("g_userdetail_id"), "ID:42");
  EXPECT_EQ(widgetText("g_userdetail_lastplay"), "2015-12-14");

  auto* titleList = zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_userdetail_titlelist");
  ASSERT_NE(titleList, nullptr);
  ASSERT_EQ(titleList->getItems().size(), 2u);
  auto days = [](kit::ui::Widget* item) {
    return item->getChildByName("Panel")->getChildByName<kit::ui::Text>("days")->getString();
  };
  EXPECT_EQ(days(titleList->getItems()[0]), "s231 4") << "the last row first";
  EXPECT_EQ(days(titleList->getItems()[1]), "s230");
  EXPECT_FALSE(zdsh_widget(home->widgetNameMap, "g_userdetail_msg1")->isVisible());

  auto* statueList = zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_userdetail_symbollist");
  ASSERT_EQ(statueList->getItems().size(), 3u);
  auto title = [](kit::ui::Widget* item) {
    return item->getChildByName("Panel")->getChildByName<kit::ui::Text>("title")->getString();
  };
  // rfind with position 0 compares just the start of the title, so the result 0 means that the
  // title begins with this word.
  EXPECT_EQ(title(statueList->getItems()[0]).rfind("普通の", 0), 0u) << "newest first, level 2";
  // Five full days after creation is day 6, by the same count as for the titles.
  EXPECT_EQ(days(statueList->getItems()[0]), "s231 6");
  EXPECT_EQ(title(statueList->getItems()[1]).rfind("小さな", 0), 0u);
  EXPECT_EQ(days(statueList->getItems()[2]), "") << "a four-character id stays unfilled";

  // Unfollowing: the question, the sync, "s133", and the page closes.
  home->pageMap["ユーザ詳細"]->setVisible(true);
  tap(zdsh_widget(home->widgetNameMap, "g_stso_userdetail_btn_remove"));
  ASSERT_TRUE(waitUntil([this] { return boxShown(home); }));
  EXPECT_EQ(boxText(home), "s132");
  tap(box(home)->getChildByName<kit::ui::Button>("stso_btn_ok_red"));
  advance(0.3);
  EXPECT_EQ(nextBox(), "s133");
  advance(0.5);
  EXPECT_TRUE(ZDUserData::getInstance()->getFollow().empty());
  EXPECT_FALSE(home->pageMap["ユーザ詳細"]->isVisible());
  // Closing the profile leads back to the ranking page.
  EXPECT_TRUE(home->pageMap["名声ランキング"]->isVisible());

  // The own profile: no remove, the pet of the first party slot or none,
  // and today by the game's clock (2015-06-01 09:00 in the test's zone).
  clock.setSeconds(1433116800);
  home->drawUserDetail(ZDUserData::getInstance()->getUserNumber());
  EXPECT_FALSE(zdsh_widgetAs<kit::ui::Button>(home->widgetNameMap, "g_stso_userdetail_btn_remove")->isBright());
  EXPECT_EQ(widgetText("g_userdetail_lastplay"), "2015-06-01");
}

}  // namespace
}  // namespace qmtest
