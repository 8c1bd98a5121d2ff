/*
 * Follows a player from the go button of a field to the bridge that leads to the dig. The first
 * tests call zdmine_goToField and look at which check stops it; the later ones open the party
 * confirmation and tap its button. A departure writes the ZDPlayData record, spends a heart, sets
 * the heart notification and then changes the scene after a delay. A failed server call has to
 * undo the heart, its timestamp and the notification.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldScreensFixture.h"
#include "foundation/QMUtils.h"
#include "kit/Scene.h"
#include "mines/ZDFieldScreens.h"
#include "server/ServerSwitches.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneBridge.h"
#include "tests/support/foundation/AnalyticsRecorder.h"

namespace qmtest {
namespace {

// The user data of a player owning `count` pets (user pet ids 1 to count).
std::string petsJson(int count) {
  // petsJson(2) gives {"1":"10000","2":"10000"}, and a count of 0 gives an empty object.
  std::string pets;
  for (int i = 1; i <= count; ++i) pets += (i > 1 ? "," : "") + std::string("\"") + std::to_string(i) + "\":\"10000\"";
  return "{" + pets + "}";
}

class ZDSceneHomeDepartureTest : public FieldScreensTest {
 protected:
  // The present time in seconds, as the text the user data stores. Used as the last recovery time,
  // it keeps a heart from coming back during the test.
  static std::string now() { return std::to_string(qm_getTimestamp()); }
  void SetUp() override {
    FieldScreensTest::SetUp();
    seedServerPlayer(0);
    // An empty scene stands in for the dig, so the departure can run to its end without building
    // the real one.
    ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_PLAY, [] { return kit::Scene::create(); });
    // Both settings are switched on because the tests read the heart notification from the
    // recorded calls.
    QMUserConfig::getInstance()->setBool("notification", true);
    QMUserConfig::getInstance()->setBool("noti_heart", true);
  }
  void TearDown() override {
    // The maker is set through a static call and would outlive this test, so it is taken back
    // before the base TearDown.
    ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_PLAY, nullptr);
    FieldScreensTest::TearDown();
  }
  // The field screen of the planet with the field's detail drawn and shown.
  void openField(const std::string& planet, const std::string& fieldId) {
    // The list is drawn before the detail, which makes fieldId the current field. The frame is
    // then shown by hand, because a test may take its disappearance as the sign that the go step
    // went on.
    home->drawField(planet, {}, false);
    home->drawFieldDetail(fieldId);
    widget("g_mineselect_frame")->setVisible(true);
  }
  // A visitor helper lending pet 10010 and the standard tool.
  PetData visitorHelper() {
    home->helperTab = "visitor";
    home->selectedHelperUserId = "77";
    // The selected helper is the second visitor, so the name kept after departure shows that the
    // lookup goes by user id and not by position.
    home->visitorHelperList = {{{"user_id", "76"}, {"name", "別人"}}, {{"user_id", "77"}, {"name", "旅人"}}};
    PetData helper;
    helper.userId = "77";
    helper.leaderPetId = "10010";
    helper.leaderPetLv = 12;
    helper.leaderPetGrowRank = 5;
    helper.kakusei = {{"3001", 1}};
    helper.leaderToolId = "0";
    helper.leaderToolLv = 3;
    return helper;
  }
  // Opens the party confirmation for the helper and taps its confirm button, after two frames for
  // the window to be drawn. What follows the tap can take longer, so callers wait for the bridge
  // or for a box.
  void confirm(bool isBattle, const PetData& helper) {
    zdmine_showPartyConf(*home, isBattle, helper, [] {});
    frames(2);
    tap(widget("g_stso_partyconf_btn_confirm"));
  }
  // The bridge is a child of the running scene. False without a running scene, without a bridge in
  // it, or if the bridge leads somewhere else.
  bool inBridgeToPlay() const {
    kit::Scene* running = kit::Director::getInstance()->getRunningScene();
    if (!running) return false;
    for (kit::Node* child : running->getChildren())
      if (auto* bridge = dynamic_cast<ZDSceneBridge*>(child)) return bridge->getNextScene() == 2;
    return false;
  }
};

TEST_F(ZDSceneHomeDepartureTest, GoChecksInTheirOrder) {
  struct Case {
    const char* name;
    std::string user;
    std::string planet, fieldId;
    std::string termStart, termEnd;
    std::string outcome;  // "helper" (the helper step began), a box's text, or "refill"
  };
  const std::string hearts = R"("heart":3,"maxHeart":5)";
  // Each case leaves one thing to stop the player. The pet limit is tried on both sides: 99 pets
  // pass and 100 are refused. A term with an empty start counts as begun.
  const std::vector<Case> cases = {
      {"a term without its start", "{" + hearts + "}", "502", "502001", "", "2099-01-01 00:00:00", "helper"},
      {"a term not begun", "{" + hearts + "}", "502", "502001", "2098-01-01 00:00:00", "2099-01-01 00:00:00",
       "s117"},
      {"99 pets", R"({"petIds":)" + petsJson(99) + "," + hearts + "}", "201", "100101", "", "", "helper"},
      {"100 pets", R"({"petIds":)" + petsJson(100) + "," + hearts + "}", "201", "100101", "", "", "s118"},
      {"no heart", R"({"petIds":{},"heart":0,"maxHeart":5,"last_heart_recovered_ts":")" + now() + R"("})", "201",
       "100101", "",
       "", "refill"},
  };
  for (const Case& c : cases) {
    document(c.user);
    // termData is static and keeps the previous case's term, so it is written again for each case,
    // with empty times where the planet isn't 502.
    ZDSceneHome::termData["planet"]["502"] = {{"start_time", c.termStart}, {"end_time", c.termEnd}};
    openField(c.planet, c.fieldId);
    home->pageMap["ハート回復"]->setVisible(false);
    zdmine_goToField(*home, c.fieldId, false, false);
    frames(2);
    // The outcome is read from what is on screen: a small box, then the large one, then the refill
    // page, which overrides both. Only when none of them is up does a hidden field frame count as
    // having reached the helper step.
    std::string outcome = boxShown(home) ? boxText(home) : "";
    kit::Node* large = widget("g_message_box_large");
    if (large && large->isVisible()) {
      outcome = text(large, "label");
      zdsh_hideMessageBox(home->widgetNameMap, [] {});
    }
    if (home->pageMap["ハート回復"]->isVisible()) outcome = "refill";
    if (outcome.empty() && !shown("g_mineselect_frame")) outcome = "helper";
    EXPECT_EQ(outcome, c.outcome) << c.name;
    // An open box or a running fade would carry over into the next case.
    if (boxShown(home)) closeBox(home);
    advance(1);
  }
}

TEST_F(ZDSceneHomeDepartureTest, ACancelledRefillLeavesEverythingAsItWas) {
  // The recovery time is the present, so the heart count can't rise by itself and the 0 at the end
  // really comes from the cancelled refill.
  document(R"({"heart":0,"maxHeart":5,"dia":0,"last_heart_recovered_ts":")" + now() + R"("})");
  openField("201", "100101");
  zdmine_goToField(*home, "100101", false, false);
  advance(0.5);
  ASSERT_TRUE(home->pageMap["ハート回復"]->isVisible());
  tap(widget("g_stso_home_mine_usedia_cancel"));
  advance(0.5);
  EXPECT_FALSE(home->pageMap["ハート回復"]->isVisible());
  EXPECT_TRUE(shown("g_mineselect_frame"));
  EXPECT_EQ(user->getNumHeart(), 0);
}

TEST_F(ZDSceneHomeDepartureTest, BattleFieldNeedsAFullPartyAndAHelperPet) {
  struct Case {
    const char* name;
    std::string sets;
    bool helperPet;
    bool refused;
  };
  // Each case breaks one condition and keeps the other: a gap in the party with a helper pet, then
  // a full party without one.
  const std::vector<Case> cases = {
      {"a gap in the party", R"(["1","","3"])", true, true},
      {"no helper pet", R"(["1","2","3"])", false, true},
  };
  for (const Case& c : cases) {
    document(R"({"qlv":5,"heart":5,"maxHeart":5,"petIds":)" + petsJson(3) + R"(,"petSets":)" + c.sets + "}");
    openField("301", "300101");
    PetData helper = visitorHelper();
    if (!c.helperPet) helper.leaderPetId.clear();
    confirm(true, helper);
    EXPECT_EQ(boxShown(home) && boxText(home) == "s155", c.refused) << c.name;
    // The refusal has to come before the heart is spent.
    EXPECT_EQ(user->getNumHeart(), 5) << c.name;
    if (boxShown(home)) closeBox(home);
  }
}

TEST_F(ZDSceneHomeDepartureTest, DepartureFillsTheRecordSpendsAHeartAndGoesToTheBridge) {
  // Two pets and an empty third place, so the record shows where the helper's pet goes when the
  // party isn't full.
  document(R"({"qlv":1,"heart":5,"maxHeart":5,"petIds":{"1":"10000","2":"10001"},"petSets":["1","2",""],)"
           R"("petGrowRank":{"1":"6"}})");
  // Emptied so that the value found later was written by this departure.
  QMUserConfig::getInstance()->setString("field_id_last_went_normal", "");
  openField("201", "100101");
  home->numQuestBadge = 2;
  ZDSceneHome::serverTimestamp = 1773144000;
  // Lower bound for the times written during the departure, which can't be known to the second.
  const int before = qm_getTimestamp();
  qmhost::clearRecordedCalls();
  // Has to exist before the confirmation, since the departure reports its events from there.
  AnalyticsRecorder analytics;
  confirm(false, visitorHelper());

  ZDPlayData* play = ZDPlayData::getInstance();
  EXPECT_EQ(play->categoryId, "201");
  EXPECT_EQ(play->fieldId, "100101");
  // The last tool is the helper's: its id "0" is entered as 7010, with the helper's level 3 in the
  // same place of toolLevels. An empty place of the player's stays 0.
  EXPECT_EQ(play->toolIds, std::vector<int>({7010, 8010, 0, 7010}));
  EXPECT_EQ(play->toolLevels, std::vector<int>({0, 2, 0, 3}));
  // The helper's pet follows directly after the player's two, and the unused place comes last as
  // 0. Levels have four entries, but grow ranks and kakusei data have three; in all of them the
  // helper is at index 2.
  EXPECT_EQ(play->petIds, std::vector<int>({10000, 10001, 10010, 0}));
  EXPECT_EQ(play->petLevels.size(), 4u);
  EXPECT_EQ(play->petLevels[2], 12);
  EXPECT_EQ(play->petGrowRanks.size(), 3u);
  EXPECT_EQ(play->petGrowRanks[2], 5);
  ASSERT_EQ(play->petKakuseiData.size(), 3u);
  EXPECT_EQ(play->petKakuseiData[2].at("3001"), 1);
  EXPECT_EQ(play->deliverableQuestCount, 2);
  EXPECT_EQ(play->serverTimestamp, 1773144000);

  EXPECT_EQ(user->getNumHeart(), 4);
  // Hearts were full, so recovery starts counting with this departure.
  EXPECT_GE(qm_stoi64r(user->getData()->getString("last_heart_recovered_ts"), 0), before);
  const auto calls = notifications();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][0], "s236");
  EXPECT_EQ(calls[0][3], "10");
  // One heart is missing and takes 720 seconds, so the notification is due at before + 720. The 5
  // seconds of tolerance cover the time the test itself takes.
  const time_t fired = qm_getTimestampFromStrByFormat(calls[0][2], "%Y-%m-%d %H:%M:%S");
  EXPECT_NEAR(double(fired), double(before + 720), 5);
  EXPECT_EQ(QMUserConfig::getInstance()->getString("field_id_last_went_normal"), "100101");
  EXPECT_EQ(QMUserConfig::getInstance()->getString("last_field_type"), "normal");
  EXPECT_EQ(user->getData()->getDictionary("collectionItems").count("100101"), 1u);
  // The field, each of the four pets (the zero one nameless) and each tool.
  const std::vector<std::string> reported = analytics.events();
  // One field, four pets and three tools make 8 events, in that order. The pet with id 0 is
  // reported too, with an empty name between the slashes.
  ASSERT_EQ(reported.size(), 8u);
  EXPECT_EQ(reported[0], "採掘/フィールド/100101/1");
  for (size_t i = 1; i <= 4; ++i) EXPECT_EQ(reported[i].rfind("ペット/連れて行った/", 0), 0u) << reported[i];
  EXPECT_EQ(reported[4], "ペット/連れて行った//1");
  for (size_t i = 5; i < 8; ++i) EXPECT_EQ(reported[i].rfind("採掘具/持って行った/", 0), 0u) << reported[i];

  // The visitor's data is filled in some time after the tap, so the test waits for the name to
  // appear before reading it.
  ASSERT_TRUE(waitUntil([&] { return ZDSceneHome::currentSelectedVisitorHelerData.count("name") > 0; }));
  EXPECT_EQ(ZDSceneHome::currentSelectedVisitorHelerData.at("name"), "旅人");
  // The fade (500 ms) and 0.1 s more, then the bridge to the dig.
  ASSERT_TRUE(waitUntil([&] { return inBridgeToPlay(); }));
  // The bridge's scene has taken over from the home scene, so the pointer is dropped and not used
  // again.
  home = nullptr;
}

// The departure also works with an empty PetData as helper. No heart is spent and no notification
// is set, yet the play record and the last visited field are written as usual.
TEST_F(ZDSceneHomeDepartureTest, TutorialFieldSpendsNoHeart) {
  document(R"({"qlv":1,"heart":5,"maxHeart":5})");
  QMUserConfig::getInstance()->setString("field_id_last_went_normal", "");
  openField("101", "100001");
  qmhost::clearRecordedCalls();
  confirm(false, PetData());
  EXPECT_EQ(user->getNumHeart(), 5);
  EXPECT_TRUE(notifications().empty());
  EXPECT_EQ(ZDPlayData::getInstance()->fieldId, "100001");
  EXPECT_EQ(QMUserConfig::getInstance()->getString("field_id_last_went_normal"), "100001");
  ASSERT_TRUE(waitUntil([&] { return inBridgeToPlay(); }));
  home = nullptr;
}

TEST_F(ZDSceneHomeDepartureTest, FailedCountUpGivesTheHeartBack) {
  struct Case {
    const char* name;
    int hearts;
    std::string lastRecovered;
    bool notificationDeleted;  // else set again for the hearts given back
  };
  // With 5 of 5 hearts given back there is nothing left to recover, so the notification is
  // deleted. With 3 of 5 two hearts are still missing, so it is set again.
  const std::vector<Case> cases = {
      {"from full hearts", 5, "1700000000", true},
      {"from three hearts", 3, "1773143000", false},
  };
  for (const Case& c : cases) {
    document(R"({"qlv":1,"heart":)" + std::to_string(c.hearts) + R"(,"maxHeart":5,"last_heart_recovered_ts":")" +
             c.lastRecovered + R"("})");
    qmhost::clearRecordedCalls();
    // Makes the server answer this path with status 500, which is the call the departure depends
    // on when a visitor helps.
    server->switches().set(qmserver::Fault::Status500, {"/fri/otomo/do", 1});
    openField("201", "100101");
    // Hidden beforehand, so that finding it visible at the end proves the failure brought the
    // field screen back.
    widget("g_mineselect_frame")->setVisible(false);
    confirm(false, visitorHelper());
    // The heart is taken at once, before the server has answered; the box below marks the answer.
    EXPECT_EQ(user->getNumHeart(), c.hearts - 1) << c.name;
    ASSERT_TRUE(waitUntil([&] { return boxShown(home); })) << c.name;
    EXPECT_EQ(boxText(home), "s013") << c.name;
    EXPECT_EQ(user->getNumHeart(), c.hearts) << c.name;
    // The old recovery time comes back along with the heart. Otherwise the player would lose the
    // waiting time already passed.
    EXPECT_EQ(user->getData()->getString("last_heart_recovered_ts"), c.lastRecovered) << c.name;
    EXPECT_TRUE(shown("g_mineselect_frame")) << c.name;
    const bool deleted = !qmhost::recordedCalls("QMPlatformUtils", "deleteLocalNotification").empty();
    EXPECT_EQ(deleted, c.notificationDeleted) << c.name;
    const auto calls = notifications();
    if (!c.notificationDeleted) {
      // The first call belongs to the departure and the second to the heart given back. Two
      // missing hearts from 1773143000 give 1773143000 + 2 x 720 = 1773144440.
      ASSERT_EQ(calls.size(), 2u) << c.name;
      EXPECT_EQ(calls[1][2], qm_getDateStrByFormat(time_t(1773143000 + 2 * 720), "%Y-%m-%d %H:%M:%S")) << c.name;
    }
    closeBox(home);
    // One second is longer than the fade and pause before the bridge, so a departure that was
    // still under way would show here.
    advance(1);
    EXPECT_FALSE(inBridgeToPlay()) << c.name;
  }
}

}  // namespace
}  // namespace qmtest
