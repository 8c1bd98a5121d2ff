#include "data/ZDDataHelperPlayer.h"
#include "foundation/QMUtils.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

// A statue table by mineral: the first copper statue is worth 1,200 points,
// which lifts the sample's title table from its first title (0) to its
// second (1,000); and one main quest that asks for nothing, so that it is
// always deliverable.
class ZDSceneHomeScoreTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    extraEntries.push_back({"MstSymbol.csv", "id,Score_Lv1,Score_Lv2,Score_Lv3\n100,1200,3000,6000\n101,10,20,30\n"});
    extraEntries.push_back({"MstQuestMain.csv", "id,QLv,ClearQLv\n100001,0,1\n"});
    HomeSceneTest::SetUp();
    clearStatics();
  }
  void TearDown() override {
    clearStatics();
    HomeSceneTest::TearDown();
  }
  static void clearStatics() {
    ZDSceneHome::newRequestUsers.clear();
    ZDSceneHome::newFriendUsers.clear();
    ZDSceneHome::toArigataitoRewardData.clear();
    ZDSceneHome::byArigataitoRewardData.clear();
    ZDSceneHome::termData.clear();
  }
  void enter() {
    registerPlayer();
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.3);
  }
  std::string badge() {
    kit::ui::Widget* node = home->widgetNameMap["g_home_num_homebadge"];
    if (!node || !node->isVisible()) return "";
    return node->getChildByName<kit::ui::Text>("num")->getString();
  }
  std::string scoreText() {
    return dynamic_cast<kit::ui::Text*>(home->widgetNameMap["g_stso_home_score"])->getString();
  }
  void statues(const std::string& json) {
    picojson::object document;
    ASSERT_EQ(qm_parseJSON(document, json), 0);
    QMStringMap map;
    for (const auto& [key, value] : document) map[key] = value.get<std::string>();
    user->getData()->setDictionary("symbols", map);
  }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeScoreTest, TheScoreIsStoredWhenItChangesAndDrawnAtOnce) {
  struct Case {
    const char* what;
    int64_t stored;
    const char* symbols;
    bool showEffect;
    int64_t expected;
  } cases[] = {
      {"equal", 1200, R"({"10001":"1"})", true, 1200},
      {"lower after a master change", 5000, R"({"10001":"1"})", true, 1200},
      {"higher without the effect", 0, R"({"10001":"1","10101":"1"})", false, 1210},
      {"higher with a title rise", 0, R"({"10001":"1"})", true, 1200},
  };
  enter();
  for (const Case& c : cases) {
    user->setScore(c.stored);
    statues(c.symbols);
    home->updateScoreAndCheckNewTitle(c.showEffect);
    EXPECT_EQ(user->getScore(), c.expected) << c.what;
    EXPECT_EQ(scoreText(), qm_i64tos(c.expected)) << c.what;
  }
}

TEST_F(ZDSceneHomeScoreTest, TheTitleButtonsOpenTheTitleList) {
  enter();
  home->updateScoreAndCheckNewTitle(false);
  for (const char* name : {"g_home_frame_titlelist", "g_home_btn_titlelist"}) {
    home->pageMap["称号リスト"]->setVisible(false);
    tap(home->widgetNameMap[name]);
    advance(0.3);
    EXPECT_TRUE(home->pageMap["称号リスト"]->isVisible()) << name;
  }
}

TEST_F(ZDSceneHomeScoreTest, TheHomeBadgeAddsUpWhatThePlayerCanCollect) {
  enter();
  // The first main quest asks for nothing: it is deliverable.
  home->drawGMenuHomeBadge();
  EXPECT_EQ(badge(), "1");

  // A waiting title rise (stored below the computed score, another title).
  statues(R"({"10001":"1"})");
  user->setScore(0);
  home->drawGMenuHomeBadge();
  EXPECT_EQ(badge(), "2");
  // Stored with the effect off: no longer counted.
  home->updateScoreAndCheckNewTitle(false);
  home->drawGMenuHomeBadge();
  EXPECT_EQ(badge(), "1");

  // Two new friend requests and thanks waiting on both sides (which count once).
  ZDSceneHome::newRequestUsers = {"1", "2"};
  ZDSceneHome::toArigataitoRewardData = {{"261201", {"9"}}};
  ZDSceneHome::byArigataitoRewardData = {{"261201", {"8"}}};
  home->drawGMenuHomeBadge();
  EXPECT_EQ(badge(), "4");
  ZDSceneHome::newFriendUsers = {"3"};
  home->drawGMenuHomeBadge();
  EXPECT_EQ(badge(), "5");
}

TEST_F(ZDSceneHomeScoreTest, AStatueAboveTheOwnedLevelCountsOncePerMineral) {
  struct Case {
    const char* totals;
    const char* owned;
    const char* count;
  } cases[] = {
      // Each count holds the deliverable first main quest.
      {R"({"1000":"2000"})", "{}", "2"},                     // copper reaches its first statue
      {R"({"1000":"60000"})", R"({"10001":"1"})", "2"},     // the third is reachable: one, not two
      {R"({"1000":"2000"})", R"({"10001":"1"})", "1"},       // already built
      {R"({"1000":"2000","1010":"10000"})", "{}", "3"},      // two minerals
      {R"({"1000":"1999"})", "{}", "1"},                     // not reached
  };
  enter();
  for (const Case& c : cases) {
    picojson::object totals;
    ASSERT_EQ(qm_parseJSON(totals, c.totals), 0);
    QMStringMap map;
    for (const auto& [key, value] : totals) map[key] = value.get<std::string>();
    user->getData()->setDictionary("total_num", map);
    statues(c.owned);
    // The stored score follows the statues, so only the statues count.
    user->setScore(zddh_calcScore(home->mstBlock.get(), home->mstSymbol.get(), home->mstQuest.get(),
                                  home->mstBoss.get()));
    home->drawGMenuHomeBadge();
    EXPECT_EQ(badge(), c.count) << c.totals << " " << c.owned;
  }
}

TEST_F(ZDSceneHomeScoreTest, AWarningIsDueOnlyWithinThreeDaysBeforeTheEnd) {
  const int64_t now = 1800000000;
  struct Case {
    int64_t left;
    bool due;
  } cases[] = {{259199, true}, {259200, false}, {1, true}, {0, false}, {-5, false}};
  for (const Case& c : cases) EXPECT_EQ(ZDSceneHome::isRareUpWarningDue(now + c.left, now), c.due) << c.left;
}

TEST_F(ZDSceneHomeScoreTest, GachasOutOfTermGetNoWarningAndTheChainEnds) {
  enter();
  // No term is held for these gachas.
  int done = 0;
  home->showRareUpWarning(0, {"1", "2"}, [&done] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(boxShown(home));
}

}  // namespace
}  // namespace qmtest
