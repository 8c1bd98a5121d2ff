/*
 * These tests follow a dig on the home screen from the tap to its delayed effects. A tap first
 * settles any refill that is due; otherwise it spends one dig, adds items and score at once and
 * throws pieces with physics bodies. Two seconds later a delayed step updates the shown score and
 * may set a reminder, and from three seconds on the pieces are collected back into pools. Time is
 * moved in two ways: the clock object drives the refill timestamps, and advance runs the scene's
 * actions and physics.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PitScreensFixture.h"
#include "kit/Scene.h"
#include "kit/physics/PhysicsWorld.h"

namespace qmtest {
namespace {

class ZDSceneHomePitTest : public PitScreensTest {
 protected:
  // Collected pieces stay in the frame as hidden children for reuse, so visibility decides which
  // ones belong to the current burst.
  std::vector<kit::Sprite*> shownPieces() const {
    std::vector<kit::Sprite*> pieces;
    for (kit::Node* child : widget("g_home_frame_pieces")->getChildren())
      if (auto* sprite = dynamic_cast<kit::Sprite*>(child))
        if (sprite->isVisible()) pieces.push_back(sprite);
    return pieces;
  }
  // The platform call is recorded by the test host, so a reminder can be checked by its arguments.
  std::vector<qmhost::RecordedCall> reminders() const {
    return qmhost::recordedCalls("QMPlatformUtils", "setNotification");
  }
  // Both settings are switched on here. The end of the reminder test turns "noti_pit" off by
  // itself and expects that to be enough to stop the reminder.
  void allowReminders() {
    QMUserConfig::getInstance()->setBool("notification", true);
    QMUserConfig::getInstance()->setBool("noti_pit", true);
  }
};

TEST_F(ZDSceneHomePitTest, EntryFallsBackToTheDefaultTargetAndLaysTheFloor) {
  // The stored choice has to be in place before enter, which reads it, replaces it with "1000" and
  // writes the replacement back.
  QMUserConfig::getInstance()->setString("selected_pit_playerItemId", "1020");  // not owned
  enter();
  EXPECT_EQ(ZDPitScreenState::selectedPitItemId, "1000");
  EXPECT_EQ(QMUserConfig::getInstance()->getString("selected_pit_playerItemId"), "1000");
  EXPECT_EQ(ZDPitScreenState::pitListMode, "select");
  EXPECT_EQ(ZDPitScreenState::focusedPitItem, nullptr);

  kit::Node* floor = home->getChildByName("pitFloor");
  ASSERT_NE(floor, nullptr);
  kit::PhysicsBody* body = floor->getPhysicsBody();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->isDynamic());
  // The floor has category 2 and collides with 1, and the pieces use the reverse pair. Pieces
  // therefore land on the floor but do not push each other about.
  EXPECT_EQ(body->getCategoryBitmask(), 2u);
  EXPECT_EQ(body->getCollisionBitmask(), 1u);
  EXPECT_EQ(body->getWorld(), home->getScene()->getPhysicsWorld());

  // The corner: the count, the target's icon, the two tap handlers.
  EXPECT_EQ(widgetText("g_home_num_pit_avl"), "10回");
  EXPECT_TRUE(widget("g_home_num_pit_avl_frame")->isVisible());
  EXPECT_EQ(imageOf(widget("g_home_target_kouseki_icon")), "fobj100.png");
  EXPECT_FALSE(widget("g_home_target_kouseki_icon_hq")->isVisible());
  EXPECT_EQ(home->tapHandlers.at("pit").first, widget("g_home_pit"));
  EXPECT_EQ(home->tapHandlers.at("pit_select").first, widget("g_home_pit_select"));
}

TEST_F(ZDSceneHomePitTest, DigWithAFullStockStartsTheRefillClock) {
  enter();
  // The old timestamp has no effect while the stock is full. The first dig from a full stock
  // starts the clock at the current time.
  user->getData()->setString("last_pit_recovered_ts", "5");
  tapPit();
  EXPECT_EQ(user->getNumPitAvailable(), 9);
  EXPECT_EQ(user->getData()->getString("last_pit_recovered_ts"), nowText());
  EXPECT_EQ(pitUses("1000"), 1);
  // The user starts with 5 of "1000". At rank E the base is 10, so one dig adds 5 to 14.
  const int count = user->getNumPlayerItem("1000") - 5;
  EXPECT_GE(count, 5);
  EXPECT_LE(count, 14);
  // "価値" 1 at quality 0.
  EXPECT_EQ(user->getScore(), count);
  EXPECT_EQ(widgetText("g_home_num_pit_avl"), "9回");
  EXPECT_EQ(std::count(events.begin(), events.end(), "GAME_EVENT_KOUSEKI_DESTROYED"), 1);

  // A second dig leaves the clock where the first put it.
  clock.advanceSeconds(30);
  tapPit();
  EXPECT_EQ(user->getNumPitAvailable(), 8);
  // Thirty seconds have passed, so the first dig's time is now minus 30. Restarting the clock here
  // would push the next refill back with every dig.
  EXPECT_EQ(user->getData()->getString("last_pit_recovered_ts"), nowText(-30));
}

TEST_F(ZDSceneHomePitTest, FirstTapAfterARefillOnlyCounts) {
  document(R"({"num_pit_avl":3})");
  // Seven minutes hold one full interval and leave one minute over. The entry raises 3 to 4, and
  // six more minutes on the clock make the next refill due.
  user->getData()->setString("last_pit_recovered_ts", nowText(-7 * 60));  // one interval of 6 minutes
  enter();
  // The entry's drawing refilled one already; the clock moves on by one more.
  ASSERT_EQ(user->getNumPitAvailable(), 4);
  clock.advanceSeconds(6 * 60);
  // This tap finds the refill and only raises the count to 5: no item is added and the use record
  // stays at -1. The tap after it is the one that digs.
  tapPit();
  EXPECT_EQ(user->getNumPitAvailable(), 5);
  EXPECT_EQ(widgetText("g_home_num_pit_avl"), "5回");
  EXPECT_EQ(user->getNumPlayerItem("1000"), 5);
  EXPECT_EQ(pitUses("1000"), -1);
  tapPit();
  EXPECT_EQ(user->getNumPitAvailable(), 4);
  EXPECT_GT(user->getNumPlayerItem("1000"), 5);
}

TEST_F(ZDSceneHomePitTest, NoDigLeftDoesNothing) {
  document(R"({"num_pit_avl":0})");
  // A timestamp of now keeps a refill from becoming due, so the stock really is 0 when the tap
  // comes.
  user->getData()->setString("last_pit_recovered_ts", nowText());
  enter();
  EXPECT_FALSE(widget("g_home_num_pit_avl_frame")->isVisible());
  EXPECT_FALSE(widget("g_home_pit_image")->getChildByName("arm")->isVisible());
  tapPit();
  EXPECT_EQ(user->getNumPitAvailable(), 0);
  EXPECT_EQ(user->getNumPlayerItem("1000"), 5);
  EXPECT_EQ(pitUses("1000"), -1);
  EXPECT_TRUE(shownPieces().empty());
}

TEST_F(ZDSceneHomePitTest, YieldAndScoreFollowTheTargetsRank) {
  const struct {
    const char* target;
    int rank;
    int low, high;  // the items the dig adds
  } cases[] = {
      {"1010", 0, 1, 1},    // b = 1
      {"1011", 0, 0, 0},    // b = 0: the dig is spent for nothing
      {"1000", 1, 10, 29},  // rank D: b = 20
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // The document is written again for each case, which puts the stock back to 10 and the score
    // to 0, so the checks below hold for one dig alone.
    document(std::string(R"({"num_pit_avl":10,"score":0,"pit":{")") + c.target + "\":\"" + std::to_string(c.rank) +
             "\"}}");
    QMUserConfig::getInstance()->setString("selected_pit_playerItemId", c.target);
    enter();
    const int before = user->getNumPlayerItem(c.target);
    tapPit();
    const int count = user->getNumPlayerItem(c.target) - before;
    EXPECT_GE(count, c.low);
    EXPECT_LE(count, c.high);
    // A dig is spent and a use recorded even when the yield is 0, as for "1011" at rank 0.
    EXPECT_EQ(user->getNumPitAvailable(), 9);
    EXPECT_EQ(pitUses(c.target), 1);
    const int quality = c.target[3] - '0';
    const double unit = c.target[2] == '1' ? 1.5 : 1.0;
    // The expected score drops the fraction. One unit of "1010" is worth 1.5 and scores 1, while
    // units of "1000" score 1 each.
    EXPECT_EQ(user->getScore(), static_cast<int64_t>(unit * 1000 * (quality == 1 ? 2 : 1) * count / 1000));
  }
}

TEST_F(ZDSceneHomePitTest, QualityOneScoresTwiceTheValue) {
  // "価値" 1.5, quality 1, 10 units: 30.
  document(R"({"num_pit_avl":10,"score":100,"items":{"1011":"1"},"pit":{"1011":"4"}})");
  QMUserConfig::getInstance()->setString("selected_pit_playerItemId", "1011");
  enter();
  // rank A: b = 5, so 3 to 7 units
  tapPit();
  const int count = user->getNumPlayerItem("1011") - 1;
  // One unit scores 1.5 times 2, so 3. With 3 to 7 units the total ends between 109 and 121.
  EXPECT_EQ(user->getScore(), 100 + 3 * count);
  EXPECT_TRUE(widget("g_home_target_kouseki_icon_hq")->isVisible());
}

TEST_F(ZDSceneHomePitTest, ReminderWhenAtMostFourDigsAreLeft) {
  const struct {
    int stock;
    bool reminded;
  } cases[] = {{5, true}, {6, false}, {1, true}};
  // The number left after the dig decides: a stock of 5 leaves 4 and is reminded, 6 leaves 5 and
  // is not, and 1 leaves 0 and is.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stock);
    qmhost::clearRecordedCalls();
    document("{\"num_pit_avl\":" + std::to_string(c.stock) + "}");
    user->getData()->setString("last_pit_recovered_ts", nowText());
    enter();
    allowReminders();
    tapPit();
    // The two steps straddle the two-second delay: nothing may be set at 1.9 s, and the call must
    // be there at 2.1 s.
    advance(1.9);
    EXPECT_TRUE(reminders().empty());
    advance(0.2);
    const auto calls = reminders();
    ASSERT_EQ(calls.size(), c.reminded ? 1u : 0u);
    if (!c.reminded) continue;
    // The reminder is timed for the full stock of 10. A stock of 5 leaves 4, so 6 digs are
    // missing, which take 36 minutes at 6 minutes each. A stock of 1 leaves 10 missing, or 60
    // minutes.
    const int missing = 10 - (c.stock - 1);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{
                                 "s235", "s234",
                                 qm_getDateStrByFormat(now() + missing * 6 * 60, "%Y-%m-%d %H:%M:%S"), "30"}));
  }
  // Without the settings' consent nothing is set.
  qmhost::clearRecordedCalls();
  document(R"({"num_pit_avl":2})");
  enter();
  QMUserConfig::getInstance()->setBool("noti_pit", false);
  tapPit();
  // The wait is longer than the two-second delay, so an empty record means the reminder was
  // withheld and not merely pending.
  advance(2.5);
  EXPECT_TRUE(reminders().empty());
}

TEST_F(ZDSceneHomePitTest, QuickSecondDigKeepsTheFirstDigsOldScore) {
  // Two digs take the stock from 6 to 4, which is just low enough for the single reminder checked
  // below.
  document(R"({"num_pit_avl":6,"score":1000})");
  user->getData()->setString("last_pit_recovered_ts", nowText());
  enter();
  allowReminders();
  const int64_t shownBefore = homeScoreText();
  tapPit();
  const int64_t afterFirst = user->getScore();
  ASSERT_GT(afterFirst, 1000);
  advance(1.5);
  tapPit();
  const int64_t afterSecond = user->getScore();
  ASSERT_GT(afterSecond, afterFirst);
  // The first dig's step never runs; the second's runs 2 s after it and
  // counts up from the score before the first dig.
  advance(1.0);
  EXPECT_EQ(homeScoreText(), shownBefore) << "no step yet";
  advance(1.05);
  // At 3.55 s the count-up has just begun. A value below the first dig's result shows that it
  // starts from the old score of 1000 and not from the one in between.
  const int64_t shown = homeScoreText();
  EXPECT_GE(shown, 1000);
  EXPECT_LT(shown, afterFirst);
  advance(1.5);
  EXPECT_EQ(homeScoreText(), afterSecond);
  EXPECT_EQ(reminders().size(), 1u);
  EXPECT_EQ(home->getChildByName("pitDelayExecute"), nullptr);
  // The stored score is the latest dig's.
  EXPECT_EQ(user->getScore(), afterSecond);
}

TEST_F(ZDSceneHomePitTest, PiecesFallOntoTheFloorAndAreCollected) {
  enter();
  tapPit();
  const int count = user->getNumPlayerItem("1000") - 5;
  std::vector<kit::Sprite*> pieces = shownPieces();
  ASSERT_FALSE(pieces.empty());
  int pieceUnits = 0;
  for (kit::Sprite* piece : pieces) {
    kit::PhysicsBody* body = piece->getPhysicsBody();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isDynamic());
    EXPECT_EQ(body->getCategoryBitmask(), 1u);
    EXPECT_EQ(body->getCollisionBitmask(), 2u);
    EXPECT_EQ(body->getWorld(), home->getScene()->getPhysicsWorld());
  }
  for (const auto& [key, pool] : home->pitPieceSpritePool) {
    // The last character of a pool key is the number of units one piece stands for. The pieces are
    // weighted by it, and their sum must equal the items added by the dig.
    const int size = key.back() - '0';
    pieceUnits += size * static_cast<int>(pool.size());
  }
  EXPECT_EQ(pieceUnits, count);

  // They fall from where they were thrown and rest on the floor, whose top
  // is at y = 200.
  const float start = pieces[0]->getParent()->convertToWorldSpace(pieces[0]->getPosition()).y;
  advance(2.5);
  for (kit::Sprite* piece : pieces) {
    const float y = piece->getParent()->convertToWorldSpace(piece->getPosition()).y;
    EXPECT_LT(y, start);
    EXPECT_GT(y, 200);
    // The band from 200 to 240 leaves room for the piece's own height above the floor. Falling
    // through would end below it.
    EXPECT_LT(y, 240);
  }
  // Collected from 3 s on, one every 0.1 s: the effect plays, the piece fades
  // and leaves the world, hidden for the next burst.
  advance(1.5 + 0.1 * static_cast<double>(pieces.size()));
  EXPECT_TRUE(shownPieces().empty());
  for (kit::Sprite* piece : pieces) EXPECT_EQ(piece->getPhysicsBody()->getWorld(), nullptr);
  EXPECT_FALSE(home->pitPieceEffectPool.empty());
  for (auto* effect : home->pitPieceEffectPool) EXPECT_FALSE(effect->isVisible());
  EXPECT_GE(std::count(events.begin(), events.end(), "GAME_EVENT_GET_KOUSEKI"), 1);

  // The next dig reuses the hidden pieces.
  const size_t children = widget("g_home_frame_pieces")->getChildrenCount();
  // A fixed seed makes the second burst repeatable, so the need for pieces does not vary from run
  // to run. The unchanged child count then shows that no sprite was created.
  home->pitRandom.seed(1);
  user->getData()->setString("last_pit_recovered_ts", nowText());
  tapPit();
  EXPECT_EQ(widget("g_home_frame_pieces")->getChildrenCount(), children);
}

TEST_F(ZDSceneHomePitTest, PoolsHoldTwentyAndRemoveTheRestAfterUse) {
  enter();
  home->doKousekiExplotion("1000", 200);
  // A burst of 0 units and a three-character id must both be accepted without upsetting the pool
  // counts.
  home->doKousekiExplotion("1000", 0);
  home->doKousekiExplotion("100", 5);
  size_t pooled = 0;
  for (const auto& [key, pool] : home->pitPieceSpritePool) {
    EXPECT_LE(pool.size(), 20u) << key;
    pooled += pool.size();
  }
  // Pieces beyond a pool's limit are still thrown, as children of the frame that no pool holds.
  // That is why the frame has more children than the pools for now.
  EXPECT_GT(widget("g_home_frame_pieces")->getChildrenCount(), pooled);
  // This allows for 200 pieces of one unit each: 3 s before the first, 20 s of collecting and 1.5
  // s for the last fade. Afterwards the extra pieces are gone and only pooled ones remain.
  advance(3.0 + 0.1 * 200 + 1.5);
  EXPECT_EQ(widget("g_home_frame_pieces")->getChildrenCount(), pooled);
  EXPECT_LE(home->pitPieceEffectPool.size(), 20u);
  EXPECT_EQ(widget("g_home_frame_effects")->getChildrenCount(), home->pitPieceEffectPool.size());
}

TEST_F(ZDSceneHomePitTest, NewMarkGoesOnceTheListWasOpened) {
  enter();
  EXPECT_TRUE(widget("g_home_target_kouseki_new_icon")->isVisible());
  openList();
  // Opening the list turns the missing records of owned targets into 0. With nothing unseen left,
  // the corner drops its mark when it is drawn again on closing.
  EXPECT_EQ(pitUses("1000"), 0);
  EXPECT_EQ(pitUses("1011"), 0);
  EXPECT_EQ(pitUses("1001"), 0);
  home->closePitList();
  EXPECT_FALSE(widget("g_home_target_kouseki_new_icon")->isVisible());
}

}  // namespace
}  // namespace qmtest
