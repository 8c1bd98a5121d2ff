/*
 * Throws ore and jewel pieces in an opened dig and checks how units split into piece sizes, which
 * physics body a piece gets, how it bounces, and how it is collected about two seconds later. A
 * test calls openDig first, seeds the scene's rng where sizes matter, throws with
 * createBrokenPieces, then steps time with run and looks at what flying still reports. Collection
 * events land in one list beside their times on the clock that run keeps. Where throws follow one
 * another, the earlier pieces must be collected first, or flying would mix them into the next
 * count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMUserConfig.h"
#include "kit/Label.h"
#include "kit/physics/PEShapeCache.h"
#include "kit/physics/PhysicsBody.h"
#include "kit/physics/PhysicsShape.h"
#include "tests/support/TouchInput.h"

namespace {

using qmtest::writeFile;

// The fixture's "physics01.plist" gives every body a mass of its own: the
// ore 100's pieces weigh a tenth of their size, the other ores' 1 + a tenth,
// "fobj200" 2 and "fobj204" .. "fobj207" 2.4 .. 2.7.
class ZDPlayDebrisTest : public qmtest::ScenePlayTest {
 protected:
  void SetUp() override {
    ScenePlayTest::SetUp();
    // Written as false so that a throw splits its units into several pieces; the low effect test
    // turns it on after the scene is open.
    writeFile(tempDir() / "DefaultUserConfig.json", "{\"few_broken_pieces\": false}");
    QMUserConfig::createInstance("DefaultUserConfig.json", (tempDir() / "UserConfig.json").string(), "", "");
    for (const char* name : {"GAME_EVENT_GET_KOUSEKI", "GAME_EVENT_GET_JEWEL"})
      QMGameEvent::getInstance()->addListener(name, "Test", [this, name](void*) {
        events.push_back(name);
        // run advances the clock after stepping its frame, so an event is stamped with the time at
        // which its frame began.
        eventTimes.push_back(clock);
      });
  }

  void openDig() {
    dig = open();
    ASSERT_NE(dig, nullptr);
    // count comes first because operator[] would add a null entry for a missing name.
    pieces = dig->widgetMap.count("g_dispobj_frame_pieces") ? dig->widgetMap["g_dispobj_frame_pieces"] : nullptr;
    ASSERT_NE(pieces, nullptr);
  }

  // Steps frames, keeping the time since the test's clock started.
  void run(double seconds) {
    // The small margin keeps rounding in the summed t from adding a frame: run(1.0 / 60) steps
    // exactly one.
    for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) {
      frames(1);
      clock += 1.0 / 60;
    }
  }

  // The sprites thrown and not yet collected, by pool key.
  std::vector<std::pair<std::string, kit::Sprite*>> flying() const {
    // Walks the pools alone, so a piece shown without a place in a pool is not listed. Hidden
    // sprites stay pooled and are skipped. The scene must be open, since dig is null before
    // openDig.
    std::vector<std::pair<std::string, kit::Sprite*>> out;
    for (const auto& [key, pool] : dig->brokenPieceSprites)
      for (kit::Sprite* s : pool)
        if (s->isVisible()) out.emplace_back(key, s);
    return out;
  }
  // Pool keys are the object id and the size joined by a dash: "101-5" gives 5.
  static int sizeOf(const std::string& key) { return std::stoi(key.substr(key.find('-') + 1)); }

  ZDScenePlay* dig = nullptr;
  kit::ui::Widget* pieces = nullptr;
  std::vector<std::string> events;
  std::vector<double> eventTimes;
  double clock = 0;
};

TEST_F(ZDPlayDebrisTest, PieceSizesAlwaysAddUpToTheUnits) {
  openDig();
  // The split is random, so the rule is tried with twelve seeds for each count.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    for (int count : {1, 2, 3, 4, 5, 7, 12}) {
      dig->rng.seed(seed);
      dig->createBrokenPieces(101, 0, count);
      int sum = 0, threes = 0;
      for (const auto& [key, sprite] : flying()) {
        const int s = sizeOf(key);
        sum += s;
        threes += s == 3;
        if (count <= 2) {
          EXPECT_EQ(s, 1) << count;
        }
        if (count == 4) {
          EXPECT_NE(s, 5);
        }
      }
      EXPECT_EQ(sum, count) << "seed " << seed << ", count " << count;
      if (count == 4) {
        EXPECT_LE(threes, 1);
      }
      // Collection starts 2 s after the throw and takes 0.1 s per piece. Even twelve pieces of
      // size 1 are gone by 2.0 + 1.1 = 3.1 s, which leaves 4 s as ample time. A piece left over
      // would add to the next sum.
      run(4.0);  // all collected and hidden again
      ASSERT_TRUE(flying().empty());
    }
  }
  // Fives appear once five or more units remain.
  bool sawFive = false;
  // No single seed is sure to give a five, so up to 30 are tried and the search stops at the first
  // hit.
  for (unsigned seed = 1; seed <= 30 && !sawFive; ++seed) {
    dig->rng.seed(seed);
    dig->createBrokenPieces(101, 0, 5);
    for (const auto& [key, sprite] : flying()) sawFive = sawFive || sizeOf(key) == 5;
    run(4.0);
  }
  EXPECT_TRUE(sawFive);
  dig->createBrokenPieces(101, 0, 0);
  dig->createBrokenPieces(101, 0, -3);
  EXPECT_TRUE(flying().empty());
}

TEST_F(ZDPlayDebrisTest, BodiesByObjectAndSize) {
  openDig();
  struct Case {
    int objectId;
    float mass;  // of the fixture's body
  };
  // A count of 1 makes one piece of size 1.
  const Case cases[] = {{100, 0.1f}, {101, 1.1f}, {150, 1.1f}, {190, 1.1f}, {200, 2}, {203, 2}, {204, 2.4f}, {207, 2.7f}};
  // The masses show which body was chosen: 101 weighs 1 + 0.1 * 1 = 1.1 for size 1, while 200 and
  // 203 both weigh 2 because they share "fobj200". From 204 on, the jewels in the table have
  // bodies of their own.
  for (const Case& c : cases) {
    dig->createBrokenPieces(c.objectId, 0, 1);
    auto thrown = flying();
    ASSERT_EQ(thrown.size(), 1u) << c.objectId;
    EXPECT_EQ(thrown[0].first, std::to_string(c.objectId) + "-1");
    kit::PhysicsBody* body = thrown[0].second->getPhysicsBody();
    ASSERT_NE(body, nullptr) << c.objectId;
    EXPECT_FLOAT_EQ(body->getMass(), c.mass) << c.objectId;
    EXPECT_TRUE(body->isDynamic());
    EXPECT_TRUE(body->isRotationEnabled());
    EXPECT_EQ(body->getCategoryBitmask(), 1u);
    EXPECT_EQ(body->getCollisionBitmask(), 2u);
    EXPECT_EQ(thrown[0].second->getScale(), 3.0f);
    // Lets the piece be collected, so that the next case again finds exactly one in flight.
    run(3.0);
  }

  // The jewel 205 bounces as a circle of radius 24.
  dig->createBrokenPieces(205, 0, 1);
  kit::PhysicsBody* round = flying().at(0).second->getPhysicsBody();
  ASSERT_NE(round, nullptr);
  ASSERT_EQ(round->getShapes().size(), 1u);
  const auto* circle = dynamic_cast<const kit::PhysicsShapeCircle*>(round->getShapes()[0]);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->getRadius(), 24.0f);
  EXPECT_EQ(circle->getMaterial().restitution, 1.0f);
  EXPECT_FLOAT_EQ(circle->getMaterial().friction, 0.05f);
  run(3.0);

  // A body the shape cache lacks: the piece is thrown without one and still collected.
  kit::PEShapeCache::getInstance()->removeAllBodys();
  // The throws above left their own events in the list.
  events.clear();
  dig->createBrokenPieces(101, 0, 1);
  ASSERT_EQ(flying().size(), 1u);
  // A sprite of the pool "101-1" was already thrown with a body in the loop above, so null here
  // also means that the old body was not kept.
  EXPECT_EQ(flying()[0].second->getPhysicsBody(), nullptr);
  run(3.0);
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_GET_KOUSEKI"});
}

TEST_F(ZDPlayDebrisTest, FloorAndWallsHoldThePiecesAndOnlyPiecesHitThem) {
  openDig();
  std::vector<kit::PhysicsBody*> boundaries;
  for (kit::Node* child : dig->getChildren())
    if (kit::PhysicsBody* body = child->getPhysicsBody()) boundaries.push_back(body);
  ASSERT_EQ(boundaries.size(), 3u);
  for (kit::PhysicsBody* body : boundaries) {
    EXPECT_FALSE(body->isDynamic());
    // These masks mirror those of the pieces, which have category 1 and collision 2. A piece's
    // collision mask therefore names the floor and walls but not the other pieces.
    EXPECT_EQ(body->getCategoryBitmask(), 2u);
    EXPECT_EQ(body->getCollisionBitmask(), 1u);
    EXPECT_EQ(body->getNode()->getOpacity(), 0);
    EXPECT_EQ(body->getNode()->getLocalZOrder(), 1000);
  }

  // Thrown up from above the floor (whose top is at y = 730), pieces land
  // on it and stay between the walls.
  dig->rng.seed(7);
  dig->createBrokenPieces(101, 0, 9);
  const auto thrown = flying();
  ASSERT_GE(thrown.size(), 2u);
  bool rose = false;
  // Half a second is watched frame by frame because the pieces are high only for a moment. The
  // mark of 830 lies 100 above the top of the floor.
  for (int f = 0; f < 30; ++f) {
    run(1.0 / 60);
    for (const auto& [key, s] : thrown) rose = rose || pieces->convertToWorldSpace(s->getPosition()).y > 830;
  }
  EXPECT_TRUE(rose) << "the impulse throws them up";
  // Brings the time since the throw to 0.5 + 1.4 = 1.9 s: long enough to land, yet before the
  // first collection at 2.0 s takes a piece away.
  run(1.4);
  for (const auto& [key, s] : thrown) {
    const kit::Vec2 at = s->getParent()->convertToWorldSpace(s->getPosition());
    // 725 allows a piece to sink 5 into the floor, whose top is at 730.
    EXPECT_GT(at.y, 725.0f) << key << " stays on the floor";
    EXPECT_LT(at.y, 760.0f) << key << " has come down";
    EXPECT_GT(at.x, 0.0f);
    EXPECT_LT(at.x, 540.0f);
    EXPECT_LT(std::abs(s->getPhysicsBody()->getVelocity().y), 60.0f) << key;
  }
}

TEST_F(ZDPlayDebrisTest, PiecesAreCollectedOneTenthOfASecondApartWithTheirNames) {
  openDig();
  dig->rng.seed(3);
  dig->createBrokenPieces(101, 1, 20);
  const size_t n = flying().size();
  // Twenty units make at least four pieces as long as none is larger than five.
  ASSERT_GE(n, 4u);
  run(1.95);
  EXPECT_TRUE(events.empty());
  // The last piece goes at 2.0 + 0.1 * (n - 1), and this run ends about 0.25 s after that. With n
  // = 4 that is 2.3 s against 2.55 s.
  run(0.1 * double(n) + 0.2);
  ASSERT_EQ(events.size(), n) << "one event per piece";
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(events[i], "GAME_EVENT_GET_KOUSEKI");
    // Compares with absolute times, which works because the clock still stood at 0 at the throw.
    // The tolerance is one and a half frames.
    EXPECT_NEAR(eventTimes[i], 2.0 + 0.1 * double(i), 1.5 / 60) << "piece " << i;
  }

  // Name tags read the mineral's name with its quality and the piece's
  // units, pooled by item and units; tags whose rise has ended are reused.
  ASSERT_FALSE(dig->pieceNameLabels.empty());
  for (const auto& [key, pool] : dig->pieceNameLabels) {
    EXPECT_EQ(key.rfind("101", 0), 0u) << key;
    // The units follow the last dash of the key, hence rfind here where sizeOf uses find.
    for (kit::Label* label : pool) EXPECT_EQ(label->getString(), "鉄鉱石[H]x" + key.substr(key.rfind('-') + 1));
  }
  ASSERT_FALSE(dig->pieceNameBgs.empty());
  // With a collection every 0.1 s and 0.6 s per background, about six are up together, so the seed
  // has to give more pieces than that for reuse to show.
  EXPECT_LT(dig->pieceNameBgs.size(), n) << "a background is reused once its 0.6 s are over";
  EXPECT_EQ(dig->pieceNameBgs.front()->getContentSize().width, 140.0f) << "\"鉄鉱石[H]\" is 12 bytes";
  run(1.0);
  for (const auto& [key, pool] : dig->pieceNameLabels)
    for (kit::Label* label : pool) EXPECT_FALSE(label->isVisible()) << "pooled labels hide after their rise";
  EXPECT_TRUE(flying().empty());

  // A jewel's pieces send the jewel event.
  events.clear();
  dig->createBrokenPieces(200, 0, 1);
  run(2.6);
  EXPECT_EQ(events, std::vector<std::string>{"GAME_EVENT_GET_JEWEL"});
}

TEST_F(ZDPlayDebrisTest, LowEffectModeThrowsOneLabelledPieceOfSizeFive) {
  openDig();
  // Set after the scene has opened, so the value has to be read later than that for the throw to
  // obey it.
  QMUserConfig::getInstance()->setBool("few_broken_pieces", true);
  dig->createBrokenPieces(101, 0, 7);
  const auto thrown = flying();
  ASSERT_EQ(thrown.size(), 1u);
  EXPECT_EQ(thrown[0].first, "101-5");
  // 1 + 5 / 10 = 1.5, the mass for size 5, although seven units were thrown; the label below still
  // reads x7.
  EXPECT_FLOAT_EQ(thrown[0].second->getPhysicsBody()->getMass(), 1.5f) << "the body \"fp101_5\"";
  // Stops just after the collection at 2.0 s, while the label is still rising.
  run(2.1);
  EXPECT_TRUE(dig->pieceNameLabels.empty()) << "no label is pooled in this mode";
  const kit::Node* names = dig->widgetMap["g_dispobj_frame_block_name"];
  ASSERT_EQ(names->getChildrenCount(), 1u);
  EXPECT_EQ(static_cast<const kit::Label*>(names->getChildren()[0])->getString(), "鉄鉱石x7");
  run(1.0);
  EXPECT_EQ(names->getChildrenCount(), 0u) << "removed after its rise";
}

TEST_F(ZDPlayDebrisTest, APoolKeepsTwentyPiecesAndReusesThemOnceHidden) {
  openDig();
  // No frame passes between the throws, so no sprite is hidden yet and none can be reused.
  for (int i = 0; i < 21; ++i) dig->createBrokenPieces(203, 0, 1);
  EXPECT_EQ(dig->brokenPieceSprites["203-1"].size(), 20u);
  EXPECT_EQ(pieces->getChildrenCount(), 21u) << "the 21st is shown all the same";
  run(3.0);
  EXPECT_EQ(pieces->getChildrenCount(), 20u) << "the 21st is removed after its collection";
  for (kit::Sprite* s : dig->brokenPieceSprites["203-1"]) {
    EXPECT_FALSE(s->isVisible());
    // Full opacity has to be back by now, or the next throw of this sprite would start out faded.
    EXPECT_EQ(s->getOpacity(), 255);
    EXPECT_EQ(s->getPhysicsBody()->getWorld(), nullptr) << "out of the world until thrown again";
  }
  kit::Sprite* first = dig->brokenPieceSprites["203-1"].front();
  kit::PhysicsBody* oldBody = first->getPhysicsBody();
  dig->createBrokenPieces(203, 0, 1);
  EXPECT_TRUE(first->isVisible()) << "the first hidden sprite is reused";
  EXPECT_NE(first->getPhysicsBody(), oldBody) << "with a new body";
  EXPECT_NE(first->getPhysicsBody()->getWorld(), nullptr);
  EXPECT_EQ(first->getPosition(), kit::Vec2(0, 45));
  EXPECT_EQ(pieces->getChildrenCount(), 20u);
}

TEST_F(ZDPlayDebrisTest, ADugOutOreBreaksIntoItsUnitsAndTheSceneLetsGoOfItsShapes) {
  // The map has to be written before the scene opens and reads it.
  writeSandWithOneOre();
  openDig();
  run(1.2);
  qmtest::touchDown(kit::Vec2(78, 586));
  // Cells are 96 high, so the stroke runs five cells down.
  qmtest::touchMove(kit::Vec2(78, 586 - 96 * 5));
  qmtest::touchUp(kit::Vec2(78, 586 - 96 * 5));
  ASSERT_TRUE(dig->isMining);
  int sum = 0;
  // Ends with the first frame that shows pieces, so each is added once and long before any is
  // collected.
  for (int f = 0; f < 120 && sum == 0; ++f) {
    run(1.0 / 60);
    for (const auto& [key, s] : flying()) sum += sizeOf(key);
  }
  const auto ores = std::count_if(dig->gainedItemIds.begin(), dig->gainedItemIds.end(),
                                  [](const std::string& id) { return id.rfind("100", 0) == 0; });
  ASSERT_GT(ores, 0);
  EXPECT_EQ(sum, ores);
  for (const auto& [key, s] : flying()) EXPECT_EQ(key.rfind("100-", 0), 0u);
  // Without this check the null at the end would also pass if the shapes had never been loaded.
  ASSERT_NE(kit::PEShapeCache::getInstance()->getBodyDef("fp100_1"), nullptr);

  kit::Director::getInstance()->replaceScene(kit::Scene::create());
  frames(2);
  // The fixture's pointer named the scene that has just been replaced.
  playScene = nullptr;
  EXPECT_EQ(kit::PEShapeCache::getInstance()->getBodyDef("fp100_1"), nullptr);
}

}  // namespace
