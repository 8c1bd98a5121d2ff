/*
 * Records are fed straight into the home scene's update methods, the ranking list is drawn from
 * what those methods kept, and the rows on screen are read back as short strings such as "nf1:1".
 * The kept records, orders and sets of new users are statics of ZDSceneHome, so they are emptied
 * before and after a test to stop one from leaking into the next. A test calls enter() first,
 * because it registers the player and opens the scene that the helpers read through home. The
 * player's score and the records must be in place before drawRankingList() runs.
 */
#include <algorithm>

#include "kit/ui/ListView.h"
#include "kit/ui/TextBMFont.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

using TextMap = ZDSceneHome::TextMap;

// The id must be one letter and one digit, since the digit completes the creation day: "f2" gives
// "2026-01-02 00:00:00". A higher digit therefore means a later creation, which the order by
// creation relies on. An empty updated stands for a friend with no known last play.
TextMap friendRecord(const std::string& id, const std::string& score, const std::string& updated = "") {
  return {{"user_id", id},       {"name", "n" + id},
          {"leader_pet_id", "10000"},
          {"leader_pet_data", R"({"e":150,"gr":2,"kr":1,"k":"101:1"})"},
          {"leader_tool_data", R"({"lv":3})"},
          {"score", score},      {"updated", updated},
          {"uf_created", "2026-01-0" + id.substr(1) + " 00:00:00"}};
}

class ZDSceneHomeFriendDataTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    // The texts load as their own ids, so a label can be compared directly with an id such as
    // "s310".
    loadIdTexts({"s223", "s308", "s309", "s310", "s001", "s140", "s254"});
    clearStatics();
  }
  void TearDown() override {
    clearStatics();
    HomeSceneTest::TearDown();
  }
  static void clearStatics() { clearFriendStatics(); }
  // The name "me" is what tells the player's own row from friends' rows, whose names start with
  // "n".
  void enter() {
    registerPlayer();
    user->getData()->setString("name", "me");
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.3);
  }
  kit::ui::ListView* list() { return dynamic_cast<kit::ui::ListView*>(home->widgetNameMap["g_ranking_list"]); }
  // A label may be either of two unrelated classes, so both are tried. A child that is missing or
  // is neither kind reads as "", because a dynamic_cast of null is null.
  static std::string textIn(kit::Node* row, const std::string& child) {
    kit::Node* node = row->getChildByName(child);
    if (auto* text = dynamic_cast<kit::ui::Text*>(node)) return text->getString();
    if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(node)) return font->getString();
    return "";
  }
  // The shown rank of a row: the medal's number or the number text.
  static int rankOf(kit::Node* row) {
    for (int r = 1; r <= 3; ++r)
      if (row->getChildByName("rank" + std::to_string(r))->isVisible()) return r;
    // Ranks from 4 on share the node "rank4" and take their number from "rank_num". A row with no
    // rank node visible gives 0, which no expectation holds, so it shows up as a mismatch.
    return row->getChildByName("rank4")->isVisible() ? std::stoi(textIn(row, "rank_num")) : 0;
  }
  // Each row as name:rank.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (kit::ui::Widget* row : list()->getItems())
      out.push_back(textIn(row, "name") + ":" + std::to_string(rankOf(row)));
    return out;
  }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeFriendDataTest, TheFriendRankingPutsThePlayerInPlaceAndSharesRanksOfEqualScores) {
  // Equal scores share a rank and the next rank skips ahead: 900, 500, 500, 100 gives 1, 2, 2, 4.
  // Among equals the player's row comes before the friend's, so "me:2" is expected ahead of
  // "nf2:2".
  struct Case {
    const char* what;
    int64_t own;
    std::unordered_map<std::string, TextMap> friends;
    std::vector<std::string> expected;
  } cases[] = {
      {"own row among equal scores",
       500,
       {{"f1", friendRecord("f1", "900")}, {"f2", friendRecord("f2", "500")}, {"f3", friendRecord("f3", "100")}},
       {"nf1:1", "me:2", "nf2:2", "nf3:4"}},
      {"own score highest", 1000, {{"f1", friendRecord("f1", "900")}}, {"me:1", "nf1:2"}},
      {"no friends", 10, {}, {"me:1"}},
      {"two friends of one score above the player",
       100,
       {{"f1", friendRecord("f1", "700")}, {"f2", friendRecord("f2", "700")}, {"f3", friendRecord("f3", "300")}},
       {"nf1|nf2:1", "nf1|nf2:1", "nf3:3", "me:4"}},
  };
  enter();
  // The cases run in one scene, so each update has to replace the friends of the case before; "no
  // friends" would otherwise still show nf1. The score is set ahead of drawing because it decides
  // where the own row goes.
  for (const Case& c : cases) {
    user->setScore(c.own);
    home->updateFriendData(c.friends);
    home->drawRankingList("friend");
    // Names are blurred only in a case whose first expectation holds '|'. There "nf1:1" keeps its
    // part from index 3 and becomes "nf1|nf2:1"; in the other cases the exact name still counts.
    std::vector<std::string> shown = rows();
    // Equal scores come in no fixed order: both names stand for either.
    for (std::string& row : shown)
      if (row.rfind("nf1:", 0) == 0 || row.rfind("nf2:", 0) == 0)
        if (c.expected[0].find('|') != std::string::npos) row = "nf1|nf2" + row.substr(3);
    EXPECT_EQ(shown, c.expected) << c.what;
  }
  // The own row is marked, and only it.
  auto items = list()->getItems();
  // These are the four rows of the last case. Comparing the two conditions checks both directions:
  // the mark is on for "me" and off for the friends.
  for (kit::ui::Widget* row : items)
    EXPECT_EQ(row->getChildByName("bg_myself")->isVisible(), textIn(row, "name") == "me");
}

// A refused record has no row: it is skipped but keeps its position, and the
// player's own row is not put before it on its missing score.
TEST_F(ZDSceneHomeFriendDataTest, ARefusedRecordStillTakesItsPlaceInTheOrder) {
  enter();
  user->setScore(50);
  // Without leader_pet_data the record cannot be completed, so it is left out of friendData while
  // its id stays in both orders.
  TextMap incomplete = friendRecord("f2", "800");
  incomplete.erase("leader_pet_data");
  home->updateFriendData({{"f1", friendRecord("f1", "900")}, {"f2", incomplete}, {"f3", friendRecord("f3", "700")}});
  EXPECT_EQ(ZDSceneHome::friendData.size(), 2u);
  EXPECT_EQ(ZDSceneHome::friendUserIdOrderByScore, (std::vector<std::string>{"f1", "f2", "f3"}));
  // Newest first: the creation days are January 3, 2 and 1 for f3, f2 and f1.
  EXPECT_EQ(ZDSceneHome::friendUserIdOrderByCreated, (std::vector<std::string>{"f3", "f2", "f1"}));
  home->drawRankingList("friend");
  // f2 with 800 would be second, so rank 2 is missing from the list: f3 stays third and the player
  // with 50 comes fourth.
  EXPECT_EQ(rows(), (std::vector<std::string>{"nf1:1", "nf3:3", "me:4"}));
  auto* count = dynamic_cast<kit::ui::Text*>(home->widgetNameMap["g_ranking_num_follow"]);
  // "s308" carries no placeholders in the test texts: the count is the text itself.
  EXPECT_EQ(count->getString(), "s308");
}

TEST_F(ZDSceneHomeFriendDataTest, RowsShowTheDayOfTheLastPlayOrDashes) {
  enter();
  // The time of day is cut from the shown date, and an empty updated becomes "----". The two
  // friends and the player's own row make the three items.
  home->updateFriendData({{"f1", friendRecord("f1", "900", "2015-12-01 10:00:00")}, {"f2", friendRecord("f2", "800")}});
  home->drawRankingList("friend");
  auto items = list()->getItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(textIn(items[0], "updated"), "2015-12-01");
  EXPECT_EQ(textIn(items[1], "updated"), "----");
  EXPECT_EQ(textIn(items[0], "score"), "900");
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(home->widgetNameMap["g_stso_ranking_title"])->getString(), "s310");
  // The friend list hides the add button and puts the close button at 260; the follow list shows
  // both, with the close button at 140.
  EXPECT_FALSE(home->widgetNameMap["g_stso_ranking_btn_add"]->isVisible());
  EXPECT_FLOAT_EQ(home->widgetNameMap["g_stso_ranking_btn_close"]->getPositionX(), 260);
}

TEST_F(ZDSceneHomeFriendDataTest, TheOwnRowShowsTodayByTheGameClock) {
  enter();
  clock.setSeconds(1433116800);  // 2015-06-01 09:00 in the test's zone
  // No friend data was given, so the own row stands alone. Its date cannot come from a record,
  // which leaves the clock set just before as its source.
  home->drawRankingList("friend");
  auto items = list()->getItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(textIn(items[0], "updated"), "2015-06-01");
}

TEST_F(ZDSceneHomeFriendDataTest, RecordsAreCompletedFromTheirLeaderPetAndTool) {
  enter();
  TextMap record = friendRecord("f1", "1");
  // A field that is already there wins over the pet data: "gr" is 2 in the record, yet "kept" must
  // remain.
  record["leaderPetGrowRank"] = "kept";
  ASSERT_TRUE(home->addExDataToRemoteUserData(&record));
  EXPECT_EQ(record["leaderPetLv"], "4");  // 150 experience passes three steps
  EXPECT_EQ(record["leaderPetGrowRank"], "kept");
  EXPECT_EQ(record["leaderPetKakuseiRank"], "1");
  EXPECT_EQ(record["leaderPetKakuseiDataStr"], "101:1");
  EXPECT_EQ(record["leaderToolLv"], "3");

  TextMap noTool = friendRecord("f2", "1");
  // Missing tool data is no reason to refuse a record, unlike missing pet data; the level then
  // becomes the text "null".
  noTool["leader_tool_data"] = "";
  ASSERT_TRUE(home->addExDataToRemoteUserData(&noTool));
  EXPECT_EQ(noTool["leaderToolLv"], "null");

  // Each of these four fields is required, and an empty value counts as missing.
  for (const char* key : {"user_id", "name", "leader_pet_id", "leader_pet_data"}) {
    TextMap refused = friendRecord("f3", "1");
    refused[key] = "";
    // Copied after the field is emptied, so the comparison catches a refusal that had already
    // added some of the derived fields.
    const TextMap before = refused;
    EXPECT_FALSE(home->addExDataToRemoteUserData(&refused)) << key;
    EXPECT_EQ(refused, before) << key;
  }
}

TEST_F(ZDSceneHomeFriendDataTest, OnlyIdsSeenForTheFirstTimeAreNew) {
  enter();
  // Without a name the request is kept out of the data and of the new users, but its id still
  // enters the stored "requestUser" dictionary.
  TextMap refused = friendRecord("f9", "1");
  refused.erase("name");
  home->updateFriendRequestData({friendRecord("f1", "1"), refused});
  EXPECT_EQ(ZDSceneHome::friendRequestData.size(), 1u);
  EXPECT_EQ(ZDSceneHome::newRequestUsers, (std::unordered_set<std::string>{"f1"}));
  EXPECT_EQ(user->getData()->getDictionary("requestUser"), (QMStringMap{{"f1", ""}, {"f9", ""}}));

  // Emptying the set shows that f1 is known from the stored dictionary and not from this set; the
  // second call then reports f2 alone.
  ZDSceneHome::newRequestUsers.clear();
  home->updateFriendRequestData({friendRecord("f1", "1"), friendRecord("f2", "1")});
  EXPECT_EQ(ZDSceneHome::newRequestUsers, (std::unordered_set<std::string>{"f2"}));

  // The set is not emptied between these two calls, so it gathers f1 from the first and f3 from
  // the second.
  home->updateFriendData({{"f1", friendRecord("f1", "1")}});
  home->updateFriendData({{"f1", friendRecord("f1", "1")}, {"f3", friendRecord("f3", "1")}});
  EXPECT_EQ(ZDSceneHome::newFriendUsers, (std::unordered_set<std::string>{"f1", "f3"}));
  EXPECT_GT(user->getData()->getInt64("last_friend_data_updated_ts"), 0);
  // The friend menu's badge counts both kinds.
  auto* badge = home->widgetNameMap["g_home_num_friend_menu"];
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(badge->isVisible());
  // One new request, f2, and two new friends, f1 and f3, make 3.
  EXPECT_EQ(badge->getChildByName<kit::ui::Text>("num")->getString(), "3");
}

TEST_F(ZDSceneHomeFriendDataTest, FollowsLeftOutOfTheAnswerAreRemovedAndTheRestRanked) {
  enter();
  // The answer below holds 7 and 9. So 8 is dropped from the follows, and 9 gets data and a row
  // without becoming a follow.
  user->addFollow("7");
  user->addFollow("8");
  user->setScore(150);
  home->updateFollowData({{"7", {{"n", "seven"}, {"s", "100"}, {"u", "2026-12-01 00:00:00"}, {"p", "10000"},
                                 {"d", R"({"titles":{"1":"2"}})"}}},
                          {"9", {{"n", "nine"}, {"s", "300"}, {"d", "not json"}}}});
  EXPECT_EQ(user->getFollow(), (std::vector<std::string>{"7"}));
  EXPECT_EQ(ZDSceneHome::followUserIdOrderByScore, (std::vector<std::string>{"9", "7"}));
  // Play data that does not parse leaves an empty entry, and the record still keeps its place in
  // the ranking.
  EXPECT_TRUE(ZDSceneHome::followDataPlayInfoJson["9"].empty());
  EXPECT_EQ(ZDSceneHome::followDataPlayInfoJson["7"].count("titles"), 1u);

  home->drawRankingList("follow");
  EXPECT_EQ(rows(), (std::vector<std::string>{"nine:1", "me:2", "seven:3"}));
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(home->widgetNameMap["g_stso_ranking_title"])->getString(), "s309");
  // The count is the follow list, now just 7, against the limit of 20; it is not the number of
  // rows, which is three.
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(home->widgetNameMap["g_ranking_num_follow"])->getString(), "s223: 1/20");
  EXPECT_TRUE(home->widgetNameMap["g_stso_ranking_btn_add"]->isVisible());
  EXPECT_FLOAT_EQ(home->widgetNameMap["g_stso_ranking_btn_close"]->getPositionX(), 140);

  // Below the limit the add button offers the ways to add; at it, a box.
  home->showWidget(home->pageMap["名声ランキング"], "名声ランキング出現");
  advance(0.3);
  tap(home->widgetNameMap["g_stso_ranking_btn_add"]);
  advance(0.3);
  EXPECT_TRUE(home->pageMap["追加方法"]->isVisible());
  EXPECT_FALSE(home->widgetNameMap["g_stso_faddselect_btn_list"]->isVisible());
  EXPECT_EQ(dynamic_cast<kit::ui::Text*>(home->widgetNameMap["g_faddselect_user_id"])->getString(), "s254");
  // One follow is left from above, so 19 more reach the limit of 20 exactly.
  for (int i = 0; i < 19; ++i) user->addFollow(std::to_string(100 + i));
  tap(home->widgetNameMap["g_stso_ranking_btn_add"]);
  advance(0.3);
  // A box with a title is the large one.
  kit::ui::Widget* large = home->widgetNameMap["g_message_box_large"];
  ASSERT_NE(large, nullptr);
  EXPECT_TRUE(large->isVisible());
  EXPECT_EQ(large->getChildByName<kit::ui::Text>("label")->getString(), "s140");
}

}  // namespace
}  // namespace qmtest
