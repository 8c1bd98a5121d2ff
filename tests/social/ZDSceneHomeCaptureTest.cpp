// The capture chance after a cleared boss field: the roll, the new pet and
// the counts, and the window with its buttons.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/ZDUserData.h"
#include "social/ZDSceneHomeCapture.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {
namespace {

// Enters the home scene with five small fields and drives the capture in two ways: straight
// through implCapture for the rules, and by taps on the window for the flow. Both start from
// lastClearedFieldId in the user data.
class ZDSceneHomeCaptureTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    // Fields 900001 to 900004 with bosses whose chances are 82, 81, 100 and
    // 100 four times then 0; field 900005 has no boss.
    extraEntries.push_back({"MstField.csv",
                            "id,名前,カテゴリID,最下層の階数,QLv,形式,ボスID\n900001,a,301,3,0,戦闘,30001\n"
                            "900002,b,301,3,0,戦闘,30002\n900003,c,301,3,0,戦闘,30003\n900004,d,301,3,0,戦闘,30004\n"
                            "900005,e,301,3,0,,\n"});
    extraEntries.push_back({"MstBoss.csv",
                            "id,名前,獲得率1,獲得率2,獲得率3,獲得率4,獲得率5\n30001,ボスA,82,82,82,82,82\n"
                            "30002,ボスB,81,81,81,81,81\n30003,ボスC,100,100,100,100,100\n"
                            "30004,ボスD,100,100,100,100,0\n"});
    // The extra tables are listed before the base set-up runs, and the player is seeded before the
    // home scene is entered.
    HomeSceneTest::SetUp();
    // The plain ids serve as their own texts, so a label of "s272" names the message shown. s271
    // keeps its placeholders, which lets a test check that boss name and chance are filled in.
    loadIdTexts({"s013", "s024", "s025", "s156", "s272", "s273"}, {{"s271", "__name__を__per__%で"}});
    seedServerPlayer(0);
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(1);
  }
  ZDUserData* user() const { return ZDUserData::getInstance(); }
  void clearedField(const std::string& id) {
    user()->getData()->setString("lastClearedFieldId", id);
    // A new engine for every cleared field makes each first roll the same. With a roll of 81 a
    // chance of 82 wins and a chance of 81 loses, so the chance has to be greater than the roll.
    home->implCapture->engine = std::mt19937();  // seeded 5489: the first roll is 81
  }
  // A field without a recorded capture gives "", which keeps "no entry" apart from a written
  // count.
  std::string capturesOf(const std::string& fieldId) const {
    return qm_mvss(user()->getData()->getDictionary("numCaptureSuccess"), fieldId, "");
  }
  kit::ui::Widget* w(const std::string& name) const { return zdsh_widget(home->widgetNameMap, name); }
  // Looks among the pages first and then among the widgets; a name found in neither counts as not
  // shown.
  bool shown(const std::string& name) const {
    auto page = home->pageMap.find(name);
    kit::ui::Widget* widget = page != home->pageMap.end() ? page->second : w(name);
    return widget && widget->isVisible();
  }
  std::string label() const { return zdsh_widgetAs<kit::ui::Text>(home->widgetNameMap, "g_capture_label_0")->getString(); }
  void tapBox(const char* button) {
    tap(w("g_message_box")->getChildByName<kit::ui::Widget>(button));
    advance(0.3);
  }
  // Opens the window for the field; closings counts its done calls.
  void offer(const std::string& fieldId) {
    clearedField(fieldId);
    home->showCaptureChallenge([this] { ++closings; });
    advance(0.5);
  }

  ZDSceneHome* home = nullptr;
  int closings = 0;
};

TEST_F(ZDSceneHomeCaptureTest, TheRollWinsWhenTheChanceReachesItAndClearsTheOffer) {
  struct Case {
    const char* field;
    bool success;
  } cases[] = {{"900001", true}, {"900002", false}, {"900003", true}};
  // The cases share one user, so the pet count is read again at the start of each round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const size_t pets = user()->getUserPetIdsAll().size();
    clearedField(c.field);
    // The non-empty start value shows that a failed try clears the output id instead of leaving it
    // untouched.
    std::string userPetId = "stale";
    EXPECT_EQ(home->implCapture->doCaptureChallenge(userPetId), c.success);
    EXPECT_EQ(userPetId.empty(), !c.success);
    EXPECT_EQ(user()->getUserPetIdsAll().size(), pets + (c.success ? 1 : 0));
    EXPECT_EQ(capturesOf(c.field), c.success ? "1" : "");
    EXPECT_EQ(user()->getData()->getString("lastClearedFieldId"), "");
  }
  // No boss to roll for: nothing is written.
  user()->getData()->setString("lastClearedFieldId", "900005");
  std::string userPetId;
  // The result is false as for a lost roll, but here the cleared field id stays in place, since no
  // try took place.
  EXPECT_FALSE(home->implCapture->doCaptureChallenge(userPetId));
  EXPECT_EQ(user()->getData()->getString("lastClearedFieldId"), "900005");
}

TEST_F(ZDSceneHomeCaptureTest, FromTheFourthSuccessOnTheLastChanceHolds) {
  // Three earlier successes make this the fourth try, whose column holds 100. It wins and raises
  // the count to 4, so the tries after it read the fifth column, which is 0.
  user()->getData()->setDictionary("numCaptureSuccess", {{"900004", "3"}});
  std::string userPetId;
  clearedField("900004");
  EXPECT_TRUE(home->implCapture->doCaptureChallenge(userPetId)) << "the fourth reads 獲得率4";
  EXPECT_EQ(capturesOf("900004"), "4");
  for (int k = 0; k < 3; ++k) {
    clearedField("900004");
    EXPECT_FALSE(home->implCapture->doCaptureChallenge(userPetId)) << "then 獲得率5 for good";
  }
  // Lost tries do not raise the count.
  EXPECT_EQ(capturesOf("900004"), "4");
}

TEST_F(ZDSceneHomeCaptureTest, WithoutItsAnimationTheWindowStillOffersTheButtonsAndTakesOneTap) {
  offer("900003");
  ASSERT_TRUE(shown("ボス捕獲"));
  EXPECT_TRUE(shown("g_stso_capture_btn_go")) << "a missing armature completes at once";
  EXPECT_TRUE(shown("g_stso_capture_btn_close"));
  EXPECT_FALSE(shown("g_stso_capture_btn_ok"));
  // The text comes from the s271 template with the boss name and the first chance put in.
  EXPECT_EQ(label(), "ボスCを100%で");
  const size_t pets = user()->getUserPetIdsAll().size();
  tap(w("g_stso_capture_btn_go"));
  advance(0.3);
  EXPECT_EQ(label(), "s272");
  EXPECT_TRUE(shown("g_stso_capture_btn_ok"));
  EXPECT_TRUE(shown("g_capture_rank_frame"));
  EXPECT_FALSE(shown("g_stso_capture_btn_go"));
  // The button is already hidden, but the tap is sent anyway to show that its handler does not
  // roll a second time.
  tap(w("g_stso_capture_btn_go"));
  advance(0.3);
  EXPECT_EQ(user()->getUserPetIdsAll().size(), pets + 1) << "the try takes one tap only";
  tap(w("g_stso_capture_btn_ok"));
  advance(0.5);
  // A second tap on the closing button must not call the done callback again; closings stays at 1.
  tap(w("g_stso_capture_btn_ok"));
  advance(0.5);
  EXPECT_FALSE(shown("ボス捕獲"));
  EXPECT_EQ(closings, 1);
}

TEST_F(ZDSceneHomeCaptureTest, ACancelledGiveUpKeepsTheOfferAndAnAcceptedOneClearsIt) {
  offer("900002");
  kit::ui::Widget* close = w("g_stso_capture_btn_close");
  tap(close);
  advance(0.3);
  // Cancelling the confirmation returns to the open window with the field id still stored, so the
  // offer can be given up again below.
  tapBox("stso_btn_cancel");
  EXPECT_TRUE(shown("ボス捕獲"));
  EXPECT_EQ(user()->getData()->getString("lastClearedFieldId"), "900002");
  tap(close);
  advance(0.3);
  tapBox("stso_btn_ok_red");
  advance(0.5);
  EXPECT_FALSE(shown("ボス捕獲"));
  EXPECT_EQ(closings, 1);
  EXPECT_EQ(user()->getData()->getString("lastClearedFieldId"), "");
  // Giving up ends the offer without a roll, so no capture is recorded.
  EXPECT_EQ(capturesOf("900002"), "");
}

TEST_F(ZDSceneHomeCaptureTest, AFailedTrySaysSoAndAFieldWithoutBossOffersNothing) {
  // The chance of 81 does not exceed the first roll of 81, so this try is lost.
  offer("900002");
  tap(w("g_stso_capture_btn_go"));
  advance(0.3);
  EXPECT_EQ(label(), "s273");
  EXPECT_FALSE(shown("g_capture_rank_frame"));
  tap(w("g_stso_capture_btn_ok"));
  advance(0.5);
  EXPECT_EQ(closings, 1);

  // Neither a field without a boss nor an empty id opens the window, and the done callback is not
  // called for them: closings keeps the 1 from the failed try.
  offer("900005");
  EXPECT_FALSE(shown("ボス捕獲"));
  offer("");
  EXPECT_FALSE(shown("ボス捕獲"));
  EXPECT_EQ(closings, 1);
}

}  // namespace
}  // namespace qmtest
