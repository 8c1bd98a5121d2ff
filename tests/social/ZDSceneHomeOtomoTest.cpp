/*
 * Checks the bookkeeping of friends taken along and the thank-you rewards that follow from it. A
 * count-up posts to /fri/otomo/do; its answer brings the server's time and the list of companions,
 * from which the "to" and "by" reward lists are rebuilt. drawArigataitoIcon turns the button on
 * when there is something to pay, and a tap pays and opens the reward windows. The reward lists,
 * friend data and server time are static members of ZDSceneHome, so they are reset before and
 * after a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/QMUtils.h"
#include "foundation/ui/QMUIWindow.h"
#include "server/ServerSwitches.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneNodes.h"
#include "social/ZDOtomoRecords.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {
namespace {

// 2026-03-10 12:00 by the server's clock, and the day keys around it.
const int64_t kNow = 1773144000;
const int64_t kDay = 86400;
// Expected keys are built with dayKey instead of being written out, so they follow its format.
std::string day(int64_t t) { return ZDOtomoRecords::dayKey(t); }

class ZDSceneHomeOtomoTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    loadIdTexts({"s013", "s311", "s312", "s313", "s314", "s320", "s321"});
    me = seedServerPlayer(0);
    server->withStore([this](qmserver::PlayerStore& store) {
      friendNumber = store.addPlayer("友達", 0).number;
      other = store.addPlayer("旅人", 0).number;
    });
    // With a fixed server clock the recorded times can be compared with kNow exactly.
    server->setClock([] { return kNow; });
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(1);
    // Zero means that no server time is known yet. The statics are reset after the home is
    // entered, so nothing the entry left in them reaches a test.
    ZDSceneHome::serverTimestamp = 0;
    ZDSceneHome::friendData.clear();
    ZDSceneHome::toArigataitoRewardData.clear();
    ZDSceneHome::byArigataitoRewardData.clear();
  }
  void TearDown() override {
    ZDSceneHome::serverTimestamp = 0;
    ZDSceneHome::friendData.clear();
    ZDSceneHome::toArigataitoRewardData.clear();
    ZDSceneHome::byArigataitoRewardData.clear();
    ZDSceneHome::otomoData.clear();
    HomeSceneTest::TearDown();
  }
  // One departure's count-up; true when its completion ran.
  bool countup(const std::string& friendUserId) {
    // The wait ends on the completion or on a message box, so a refused request returns false
    // promptly instead of waiting for a completion that will not come.
    bool done = false;
    home->countupOtomo(friendUserId, "100101", [&done] { done = true; });
    waitUntil([&] { return done || boxShown(home); });
    return done;
  }
  // The checks read entries with at(), which throws on a missing key, so an absent day or user
  // fails the test rather than passing as an empty value.
  std::unordered_map<std::string, std::string> dict(const char* key) { return user->getData()->getDictionary(key); }
  kit::ui::Widget* thanksButton() { return zdsh_widget(home->widgetNameMap, "g_home_arigataito"); }

  int64_t me = 0, friendNumber = 0, other = 0;
  ZDSceneHome* home = nullptr;
};

// The same friend is taken twice on one day. The day's entry holds the id once, while
// total_num_help counts 2 and the server has two companion records. The reward list also names the
// friend once, so the second trip earns no second reward.
TEST_F(ZDSceneHomeOtomoTest, ACountUpWithAFriendRecordsTheTakeAlong) {
  const std::string f = std::to_string(friendNumber);
  ASSERT_TRUE(countup(f));
  ASSERT_TRUE(countup(f));
  EXPECT_EQ(ZDSceneHome::serverTimestamp, kNow);
  EXPECT_EQ(dict("to_take_friend_user_ids").at(day(kNow)), f) << "once, though taken twice";
  EXPECT_EQ(dict("total_num_help").at(f), "2");
  EXPECT_EQ(dict("last_help").at(f), std::to_string(kNow));
  ASSERT_EQ(ZDSceneHome::toArigataitoRewardData.size(), 1u);
  EXPECT_EQ(ZDSceneHome::toArigataitoRewardData[0].second, std::vector<std::string>{f});
  EXPECT_TRUE(thanksButton()->isTouchEnabled());
  // The server took the profile and recorded the owner's companion.
  server->withStore([&](qmserver::PlayerStore& store) {
    EXPECT_EQ(store.companionsOf(friendNumber).size(), 2u);
    EXPECT_EQ(store.companionsOf(friendNumber)[0].taker, me);
  });
  ASSERT_TRUE(openStore());
  EXPECT_EQ(store->getDictionary("total_num_help").at(f), "2") << "saved";
}

// An empty user id still completes, but nothing is noted about a friend; with no reward to collect
// the button stays off.
TEST_F(ZDSceneHomeOtomoTest, ACountUpWithoutAFriendChangesOnlyTheRebuiltRecords) {
  ASSERT_TRUE(countup(""));
  EXPECT_TRUE(dict("to_take_friend_user_ids").empty());
  EXPECT_TRUE(dict("total_num_help").empty());
  EXPECT_TRUE(dict("last_help").empty());
  EXPECT_FALSE(thanksButton()->isTouchEnabled());
}

// Companions of today and of two days ago come back, the one of three days ago does not. The two
// that remain fall on different days, so the reward list has two day entries.
TEST_F(ZDSceneHomeOtomoTest, TheAnswersOtomoListBecomesTheByRewards) {
  server->withStore([&](qmserver::PlayerStore& store) {
    store.addCompanion(me, {other, day(kNow)});
    store.addCompanion(me, {friendNumber, day(kNow - 2 * kDay)});
    store.addCompanion(me, {friendNumber, day(kNow - 3 * kDay)});  // too old to be answered
  });
  ASSERT_TRUE(countup(""));
  ASSERT_EQ(ZDSceneHome::otomoData.size(), 2u);
  EXPECT_EQ(ZDSceneHome::byArigataitoRewardData.size(), 2u);
}

TEST_F(ZDSceneHomeOtomoTest, TheRebuildKeepsThreeDays) {
  // The rebuild measures age from the server's time, so this has to be set before updateOtomoData
  // is called.
  ZDSceneHome::serverTimestamp = kNow;
  // Four days are stored. Today and yesterday can be paid, the day before that is kept but not
  // paid, and the oldest is removed, which leaves three entries in the dictionary.
  user->getData()->setDictionary("to_take_friend_user_ids", {{day(kNow), "5,6"},
                                                             {day(kNow - kDay), "7"},
                                                             {day(kNow - 2 * kDay), "8"},
                                                             {day(kNow - 3 * kDay), "9"}});
  // User 6 is already marked as paid for today, so the stored "5,6" yields a reward for 5 alone.
  user->getData()->setDictionary("to_arigataito_received_friend_user_ids", {{day(kNow), "6"}});
  user->getData()->setDictionary("by_arigataito_received_friend_user_ids", {{day(kNow - 3 * kDay), "1"}});
  home->updateOtomoData({{{"to_user_id", "2"}, {"datestr", day(kNow)}},
                         {{"to_user_id", "3"}, {"datestr", day(kNow - 2 * kDay)}},
                         {{"to_user_id", "4"}, {"datestr", day(kNow - 3 * kDay)}}});
  // "to": today and yesterday, without what was paid.
  const ZDSceneHome::UserIdsByDay to = ZDSceneHome::toArigataitoRewardData;
  ASSERT_EQ(to.size(), 2u);
  EXPECT_EQ(to[0], std::make_pair(day(kNow), std::vector<std::string>{"5"}));
  EXPECT_EQ(to[1], std::make_pair(day(kNow - kDay), std::vector<std::string>{"7"}));
  // "by": today and the two days before.
  std::vector<std::string> byUsers;
  // The users are gathered over the days and sorted, so the check does not depend on the order of
  // the day entries.
  for (const auto& entry : ZDSceneHome::byArigataitoRewardData)
    byUsers.insert(byUsers.end(), entry.second.begin(), entry.second.end());
  std::sort(byUsers.begin(), byUsers.end());
  EXPECT_EQ(byUsers, (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(dict("to_take_friend_user_ids").size(), 3u) << "the entry of three days ago is pruned";
  EXPECT_TRUE(dict("by_arigataito_received_friend_user_ids").empty());

  // Without the server's time nothing is pruned.
  ZDSceneHome::serverTimestamp = 0;
  user->getData()->setDictionary("to_take_friend_user_ids", {{day(kNow - 3 * kDay), "9"}});
  home->updateOtomoData({});
  EXPECT_EQ(dict("to_take_friend_user_ids").size(), 1u);
}

TEST_F(ZDSceneHomeOtomoTest, AnAnswerWithoutTimestampKeepsTheServerTime) {
  ZDSceneHome::serverTimestamp = kNow;
  user->getData()->setDictionary("to_take_friend_user_ids", {{day(kNow - kDay), "7"}});
  // The answer comes without a time. The earlier kNow must stay in place, and yesterday's
  // companion, user 7, must still give one reward entry.
  server->switches().set(qmserver::Fault::MissingTimestamp, {"/fri/otomo/do", 1});
  ASSERT_TRUE(countup(""));
  EXPECT_EQ(ZDSceneHome::serverTimestamp, kNow);
  EXPECT_EQ(dict("to_take_friend_user_ids").size(), 1u) << "nothing pruned, nothing paid twice";
  ASSERT_EQ(ZDSceneHome::toArigataitoRewardData.size(), 1u);
}

// The records are written after a good answer, not before the request. A status 500 therefore
// shows a box, skips the completion and leaves the dictionaries and the server time as they were.
TEST_F(ZDSceneHomeOtomoTest, AFailedCountUpCallsNothing) {
  server->switches().set(qmserver::Fault::Status500, {"/fri/otomo/do", 1});
  EXPECT_FALSE(countup(std::to_string(friendNumber)));
  EXPECT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s013");
  EXPECT_TRUE(dict("to_take_friend_user_ids").empty());
  EXPECT_TRUE(dict("total_num_help").empty());
  EXPECT_EQ(ZDSceneHome::serverTimestamp, 0);
}

TEST_F(ZDSceneHomeOtomoTest, ThePayoutPaysEachUserOnceAndShowsByBeforeTo) {
  ZDSceneHome::serverTimestamp = kNow;
  ZDSceneHome::friendData["5"] = {{"name", "いつき"}};
  // The reward lists are filled by hand, skipping the rebuild, so the icon has to be redrawn
  // before the button accepts a tap.
  ZDSceneHome::byArigataitoRewardData = {{day(kNow), {"2", "3", "4"}}};
  ZDSceneHome::toArigataitoRewardData = {{day(kNow), {"5"}}};
  home->drawArigataitoIcon();
  ASSERT_TRUE(thanksButton()->isTouchEnabled());
  tap(thanksButton());
  // Three "by" users and one "to" user give 3 + 1 = 4 items. They are already held here, before a
  // reward window has been looked at, so the payment does not hang on closing the windows.
  EXPECT_EQ(user->getNumPlayerItem("6990"), 4);
  EXPECT_EQ(dict("by_arigataito_received_friend_user_ids").at(day(kNow)), "2,3,4");
  EXPECT_EQ(dict("to_arigataito_received_friend_user_ids").at(day(kNow)), "5");
  std::vector<std::string> titles;
  // The first window belongs to the "by" rewards and the second to the "to" rewards. The second
  // lists user 5, whose name comes from friendData, and that is why the name is checked in that
  // pass.
  for (int i = 0; i < 2; ++i) {
    advance(0.5);
    std::shared_ptr<QMUIWindow> window = home->getUi("Ui_ArigataitoReward");
    ASSERT_NE(window, nullptr);
    auto* title = dynamic_cast<kit::ui::Text*>(zdsh_findNode(home->windowNodeNameMap, "g_ari_reward_title"));
    titles.push_back(title ? title->getString() : "");
    if (i == 1) {
      auto* users = dynamic_cast<kit::ui::ListView*>(zdsh_findNode(home->windowNodeNameMap, "g_ari_reward_users_list"));
      ASSERT_NE(users, nullptr);
      ASSERT_EQ(users->getItems().size(), 1u);
      auto* name = users->getItem(0)->getChildByName<kit::ui::Text>("name");
      EXPECT_EQ(name ? name->getString() : "", "いつき");
    }
    // The tap on the background closes the window, which lets the next one come up.
    tap(dynamic_cast<kit::ui::Widget*>(window->getVirtualRender()->getChildByName("bg")));
  }
  advance(1);
  EXPECT_EQ(titles, (std::vector<std::string>{"s311", "s312"}));
  EXPECT_TRUE(ZDSceneHome::toArigataitoRewardData.empty());
  EXPECT_TRUE(ZDSceneHome::byArigataitoRewardData.empty());
  EXPECT_FALSE(thanksButton()->isTouchEnabled());
  EXPECT_FALSE(thanksButton()->isBright());

  // The next rebuild pays none of them again.
  home->updateOtomoData({{{"to_user_id", "2"}, {"datestr", day(kNow)}}});
  EXPECT_TRUE(ZDSceneHome::byArigataitoRewardData.empty());
}

TEST_F(ZDSceneHomeOtomoTest, TheCountUpEndsOnTheCountHeld) {
  // With 99998 held, three rewards would make 100001, but the count stops at 99999. The label must
  // end on the held number, not on the sum.
  user->getData()->setDictionary("items", {{"6990", "99998"}});
  ZDSceneHome::byArigataitoRewardData = {{day(kNow), {"2", "3", "4"}}};
  home->drawArigataitoIcon();
  tap(thanksButton());
  for (int i = 0; i < 2; ++i) {
    advance(0.5);
    std::shared_ptr<QMUIWindow> window = home->getUi("Ui_ArigataitoReward");
    // There are no "to" rewards here, so a second window need not appear and a null one is passed
    // over.
    if (window) tap(dynamic_cast<kit::ui::Widget*>(window->getVirtualRender()->getChildByName("bg")));
  }
  advance(2);
  EXPECT_EQ(user->getNumPlayerItem("6990"), 99999);
  auto* count = zdsh_widgetAs<kit::ui::Text>(home->widgetNameMap, "g_stso_home_arigataito");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->getString(), "99999");
}

}  // namespace
}  // namespace qmtest
