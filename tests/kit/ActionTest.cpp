/*
 * Runs actions on a sprite in a live scene and reads the node back after an exact number of
 * frames. SetUp adds one new sprite for each test, and the tests compare its position, scale,
 * visibility or count of running actions with values worked out by hand. The durations fall on
 * whole frames at 60 frames a second, so an action that ends a frame early or late is noticed.
 * Other tests call the curve functions directly, take running actions away, and look at what
 * clones carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/ActionEase.h"
#include "kit/ActionGrid.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/Scene.h"
#include "kit/Sprite.h"
#include "tests/support/SceneTestFixture.h"

using namespace kit;

namespace {

class ActionTest : public qmtest::SceneTest {
 protected:
  // The base set-up runs first, since the sprite is added to the scene it leaves.
  void SetUp() override {
    SceneTest::SetUp();
    node = Sprite::create();
    scene->addChild(node);
  }
  // A plain pointer that owns nothing: the scene keeps the sprite alive. A test that takes the
  // sprite out of the tree and goes on using it has to hold its own reference.
  Sprite* node = nullptr;
};

TEST_F(ActionTest, IntervalActionsReachTheirEndOnTheFrameTheirDurationHasPassed) {
  // half is the value expected after 30 of the 60 frames, end the value after the last one; read
  // picks the property to compare.
  struct Case {
    const char* name;
    // A factory rather than a ready action: each action is made just before it runs, so nothing
    // has to own it while earlier cases step their frames.
    std::function<Action*()> make;
    std::function<float(Node*)> read;
    float half, end;
  };
  // Halves are the start plus half the change: opacity starts at 255, so FadeTo 55 passes (255 +
  // 55) / 2 = 155. RotateTo 270 takes the shorter way round, so it ends at -90 and passes -45. The
  // single jump is at its height of 30 at half time and back at 0 at the end. On the Bezier curve
  // the weights at half time are 3/8, 3/8 and 1/8, which gives x = 30 + 10 = 40.
  const std::vector<Case> cases = {
      {"MoveTo", [] { return MoveTo::create(1, Vec2(100, 0)); }, [](Node* n) { return n->getPositionX(); }, 50, 100},
      {"MoveBy", [] { return MoveBy::create(1, Vec2(0, -40)); }, [](Node* n) { return n->getPositionY(); }, -20, -40},
      {"ScaleTo", [] { return ScaleTo::create(1, 3); }, [](Node* n) { return n->getScaleX(); }, 2, 3},
      {"ScaleBy", [] { return ScaleBy::create(1, 0.5f); }, [](Node* n) { return n->getScaleY(); }, 0.75f, 0.5f},
      {"RotateBy", [] { return RotateBy::create(1, 90); }, [](Node* n) { return n->getRotation(); }, 45, 90},
      {"RotateTo", [] { return RotateTo::create(1, 270); }, [](Node* n) { return n->getRotation(); }, -45, -90},
      {"SkewBy", [] { return SkewBy::create(1, 10, 0); }, [](Node* n) { return n->getSkewX(); }, 5, 10},
      {"FadeOut", [] { return FadeOut::create(1); }, [](Node* n) { return float(n->getOpacity()); }, 127, 0},
      {"FadeTo", [] { return FadeTo::create(1, 55); }, [](Node* n) { return float(n->getOpacity()); }, 155, 55},
      {"TintTo", [] { return TintTo::create(1, 55, 0, 0); }, [](Node* n) { return float(n->getColor().r); }, 155, 55},
      {"JumpBy", [] { return JumpBy::create(1, Vec2(0, 0), 30, 1); }, [](Node* n) { return n->getPositionY(); }, 30, 0},
      {"Bezier", [] { return BezierBy::create(1, {Vec2(80, 0), Vec2(0, 0), Vec2(80, 0)}); },
       [](Node* n) { return n->getPositionX(); }, 40, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The node is shared by the cases and keeps the last end value. Relative actions such as
    // MoveBy and ScaleBy start from what they find, so the properties in the table are put back
    // first.
    node->setPosition(Vec2());
    node->setScale(1);
    node->setRotation(0);
    node->setSkewX(0);
    node->setOpacity(255);
    node->setColor(Color3B::white());
    Action* a = node->runAction(c.make());
    frames(30);
    // The margin is a little over one unit because opacity and colour are whole numbers: the half
    // of 255 is 127.5, and both 127 and 128 pass.
    EXPECT_NEAR(c.read(node), c.half, 1.01f);
    frames(29);
    // After 59 of 60 frames the action must still be running. The pointer is read here and not
    // after the last frame, when the node has let the finished action go.
    EXPECT_FALSE(a->isDone());
    frames(1);
    EXPECT_FLOAT_EQ(c.read(node), c.end);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  }
}

TEST_F(ActionTest, SequenceRunsPartsInTurnAndCallsAtTheirTime) {
  std::vector<std::string> log;
  // The delay takes frames 1 to 30 and the move frames 31 to 60. Place, Hide and the last call
  // take no time, so they fall on frame 60 together with the end of the move.
  node->runAction(Sequence::create(
      DelayTime::create(0.5f), CallFunc::create([&] { log.push_back("call@" + std::to_string(node->getPositionX())); }),
      MoveBy::create(0.5f, Vec2(10, 0)), Place::create(Vec2(-1, -1)), Hide::create(),
      CallFunc::create([&] { log.push_back("end"); }), nullptr));
  frames(29);
  EXPECT_TRUE(log.empty());
  frames(1);
  ASSERT_EQ(log.size(), 1u);
  // std::to_string writes six decimals. The zero shows that the call came before the move had
  // shifted the node.
  EXPECT_EQ(log[0], "call@0.000000");
  frames(15);
  EXPECT_NEAR(node->getPositionX(), 5, 0.01);
  frames(15);
  ASSERT_EQ(log.size(), 2u);
  // Place comes after the move in the sequence, so its position replaces the (10, 0) the move
  // ended on.
  EXPECT_EQ(node->getPosition(), Vec2(-1, -1));
  EXPECT_FALSE(node->isVisible());
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CompositesCallOnTheFrameTheirTimeIsReached) {
  // Calls inside sequences, repeats and spawns, at 60 frames a second.
  std::vector<int> at;
  // The loops below count with this variable, and the calls capture it by reference, so a call
  // made inside frames(1) records the frame being run.
  int frame = 0;
  auto mark = [&] { return CallFunc::create([&] { at.push_back(frame); }); };
  node->runAction(Sequence::create(DelayTime::create(0.25f), mark(), DelayTime::create(0.25f), mark(),
                                   DelayTime::create(0.5f), mark(), nullptr));                  // 15, 30, 60
  node->runAction(Repeat::create(Sequence::create(DelayTime::create(1.0f), mark(), nullptr), 3));  // 60, 120, 180
  // The inner repeat makes its second call on frame 60 and ends there. The outer call follows on
  // the same frame, as no time lies between them, which gives 60 twice.
  node->runAction(Sequence::create(Repeat::create(Sequence::create(DelayTime::create(0.5f), mark(), nullptr), 2),
                                   mark(), nullptr));  // 30, 60, 60
  node->runAction(Spawn::create(DelayTime::create(2.0f), Sequence::create(DelayTime::create(1.5f), mark(), nullptr),
                                nullptr));  // 90
  for (frame = 1; frame <= 200; ++frame) frames(1);
  // Sorting merges the four actions' calls, whose order within one frame is not tested. Frame 60
  // appears four times: once from the first sequence, once from the 1 s repeat and twice from the
  // nested one.
  std::sort(at.begin(), at.end());
  EXPECT_EQ(at, (std::vector<int>{15, 30, 30, 60, 60, 60, 60, 90, 120, 180}));

  // Forever, the cadence does not drift.
  at.clear();
  node->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.25f), mark(), nullptr)));
  // A round takes 15 frames, so 600 frames make 40 calls, the last on frame 600. If each restart
  // lost a little time, later calls would slip off the multiples of 15.
  for (frame = 1; frame <= 600; ++frame) frames(1);
  ASSERT_EQ(at.size(), 40u);
  for (size_t i = 0; i < at.size(); ++i) EXPECT_EQ(at[i], static_cast<int>(15 * (i + 1)));
}

TEST_F(ActionTest, SpawnLastsAsLongAsItsLongestPart) {
  auto* s = Spawn::create(MoveTo::create(0.5f, Vec2(10, 0)), ScaleTo::create(1, 2), nullptr);
  EXPECT_FLOAT_EQ(s->getDuration(), 1);
  node->runAction(s);
  // After 30 frames the 0.5 s move is over and must hold its end, while the 1 s scale is halfway
  // from 1 to 2.
  frames(30);
  EXPECT_FLOAT_EQ(node->getPositionX(), 10);
  EXPECT_NEAR(node->getScale(), 1.5, 0.01);
  frames(30);
  EXPECT_FLOAT_EQ(node->getScale(), 2);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SpawnRunsAnEndedPartOnlyOnceAndStillPlaysBackwards) {
  int calls = 0;
  auto* s = Spawn::create(MoveBy::create(0.5f, Vec2(10, 0)), CallFunc::create([&] { ++calls; }), nullptr);
  node->runAction(s);
  // The call takes no time and the move ends at frame 30. Fifteen frames more show that a part
  // which has ended is not run again on later frames.
  frames(45);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(node->getPositionX(), 10);

  Node* back = Node::create();
  scene->addChild(back);
  // The spawn's time runs from 1 s down to 0, and the scale fills only its first 0.5 s. Backwards,
  // the scale therefore stays at 2 for 30 frames and then falls; after 45 frames the spawn stands
  // at 0.25 s, which is scale 1.5.
  back->runAction(ReverseTime::create(Spawn::create(MoveBy::create(1, Vec2(10, 0)), ScaleBy::create(0.5f, 2), nullptr)));
  frames(30);
  EXPECT_NEAR(back->getPositionX(), 5, 0.01);
  EXPECT_NEAR(back->getScale(), 2, 0.01);  // the scale's end, reached halfway
  frames(15);
  EXPECT_NEAR(back->getScale(), 1.5, 0.01);
  frames(15);
  EXPECT_NEAR(back->getPositionX(), 0, 0.01);
  EXPECT_NEAR(back->getScale(), 1, 0.01);
  EXPECT_EQ(calls, 1);
}

TEST_F(ActionTest, RepeatRestartsFromTheTargetsStateAndRepeatForeverNeverEnds) {
  // Each round moves on from where the last one ended, giving 4 * 10 = 40. Going back to the first
  // start would leave the node at 10.
  node->runAction(Repeat::create(MoveBy::create(0.25f, Vec2(10, 0)), 4));
  frames(60);
  EXPECT_FLOAT_EQ(node->getPositionX(), 40);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

  int calls = 0;
  auto* forever = RepeatForever::create(
      Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; }), nullptr));
  // The tag is how the test finds and stops an action that does not end by itself.
  forever->setTag(7);
  node->runAction(forever);
  // The calls fall at 0.5, 1, 1.5 and 2 s, so the fourth lands exactly on the last frame of this
  // step.
  advance(2.0);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(node->getActionByTag(7), forever);
  node->stopActionByTag(7);
  advance(1.0);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(node->getActionByTag(7), nullptr);
}

TEST_F(ActionTest, ReverseTimeAndReversePlayBackwards) {
  node->setPosition(Vec2(0, 0));
  node->runAction(ReverseTime::create(MoveBy::create(1, Vec2(100, 0))));
  // One frame in, the move is evaluated at 59/60 of its length: the node jumps from 0 to about
  // 98.3 and then travels back.
  frames(1);
  EXPECT_NEAR(node->getPositionX(), 100 * 59.0 / 60, 0.01);
  frames(59);
  EXPECT_FLOAT_EQ(node->getPositionX(), 0);

  auto* seq = Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), ScaleBy::create(0.5f, 2), nullptr);
  // The reverse is made before anything has run, so it cannot rely on a recorded start. It begins
  // where the forward run leaves the node, at x 10 and scale 2, and has to bring it back to 0 and
  // 1.
  node->runAction(Sequence::create(seq, seq->reverse(), nullptr));
  advance(1.0);
  EXPECT_FLOAT_EQ(node->getPositionX(), 10);
  EXPECT_FLOAT_EQ(node->getScale(), 2);
  advance(1.0);
  EXPECT_FLOAT_EQ(node->getPositionX(), 0);
  EXPECT_FLOAT_EQ(node->getScale(), 1);
}

TEST_F(ActionTest, ReversedEasesPlayTheMirroredCurve) {
  // Half-way (or a quarter of the way) through the reverse of a 1 s ease on
  // a move of 100 to the right, as a fraction of the way back.
  struct Case {
    const char* name;
    std::function<ActionInterval*()> make;
    float at;
    float back;
  };
  auto move = [] { return MoveBy::create(1, Vec2(100, 0)); };
  // The way back has its own curve. Rate in 2 returns with 0.5^(1/2) = 0.707, so the node stands
  // at 29.3; rate out 2 returns with 0.5^2 = 0.25, at 75. In-out keeps its rate, (2 * 0.25)^2 / 2
  // = 0.125, and sine in returns as sine out, sin(pi/4).
  const std::vector<Case> cases = {
      {"rate in", [&] { return EaseIn::create(move(), 2); }, 0.5f, std::sqrt(0.5f)},
      {"rate out", [&] { return EaseOut::create(move(), 2); }, 0.5f, 0.25f},
      {"rate in-out", [&] { return EaseInOut::create(move(), 2); }, 0.25f, 0.125f},
      {"sine in", [&] { return EaseSineIn::create(move()); }, 0.5f, std::sin(3.14159265f / 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The forward move is never run. The node is put at its end by hand, so that the reversed move
    // of -100 finishes at 0.
    node->setPosition(Vec2(100, 0));
    ActionInterval* reversed = c.make()->reverse();
    ASSERT_NE(reversed, nullptr);
    node->runAction(reversed);
    advance(c.at);
    EXPECT_NEAR(node->getPositionX(), 100 - 100 * c.back, 0.05);
    advance(1.0 - c.at);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);
  }
}

TEST_F(ActionTest, CloneRunsIndependentlyOfTheOriginal) {
  auto* original = Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), nullptr);
  auto* other = Sprite::create();
  scene->addChild(other);
  node->runAction(original);
  // The clone is taken when the original already has a target, and must bring neither that target
  // nor any progress with it.
  other->runAction(original->clone());
  advance(0.5);
  EXPECT_FLOAT_EQ(node->getPositionX(), 10);
  EXPECT_FLOAT_EQ(other->getPositionX(), 10);
}

TEST_F(ActionTest, EasesShapeProgressAndEndExactly) {
  struct Case {
    EaseKind kind;
    float at25, at50;
  };
  // Values are the eased progress at a quarter and at half time. CubicOut at 0.25 is 1 - 0.75^3 =
  // 0.578125, and SineIn at 0.5 is 1 - cos(pi/4) = 0.292893. The Back kinds leave the range 0 to
  // 1, so callers cannot count on a clamped result.
  const std::vector<Case> cases = {
      {EaseKind::SineOut, 0.382683f, 0.707107f},   {EaseKind::SineIn, 0.076120f, 0.292893f},
      {EaseKind::SineInOut, 0.146447f, 0.5f},      {EaseKind::QuadraticIn, 0.0625f, 0.25f},
      {EaseKind::QuadraticOut, 0.4375f, 0.75f},    {EaseKind::CubicIn, 0.015625f, 0.125f},
      {EaseKind::CubicOut, 0.578125f, 0.875f},     {EaseKind::QuarticOut, 0.683594f, 0.9375f},
      {EaseKind::QuinticIn, 0.000977f, 0.03125f},  {EaseKind::CircleOut, 0.661438f, 0.866025f},
      {EaseKind::BounceOut, 0.472656f, 0.765625f}, {EaseKind::BackIn, -0.064137f, -0.087698f},
      {EaseKind::BackOut, 0.817410f, 1.087698f}, {EaseKind::ExponentialOut, 0.823223f, 0.96875f},
      {EaseKind::CubicInOut, 0.0625f, 0.5f},
  };
  const float none[4] = {0, 0, 0, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_NEAR(easeValue(c.kind, 0.25f, none), c.at25, 1e-3);
    EXPECT_NEAR(easeValue(c.kind, 0.5f, none), c.at50, 1e-3);
  }
  // The rate kinds take their exponent from the first float: RateIn gives 0.5^2 = 0.25 and RateOut
  // 0.25^(1/2) = 0.5.
  const float rate[4] = {2, 0, 0, 0};
  EXPECT_NEAR(easeValue(EaseKind::RateIn, 0.5f, rate), 0.25f, 1e-6);
  EXPECT_NEAR(easeValue(EaseKind::RateOut, 0.25f, rate), 0.5f, 1e-6);
  // Here the four floats are the control values of a cubic. At half time their weights are 1/8,
  // 3/8, 3/8 and 1/8, so the result is 0.1875 + 0.1875 + 0.125 = 0.5.
  const float bezier[4] = {0, 0.5f, 0.5f, 1};
  EXPECT_NEAR(easeValue(EaseKind::Bezier, 0.5f, bezier), 0.5f, 1e-6);
  EXPECT_GT(easeValue(EaseKind::BackOut, 0.6f, none), 1.0f);  // overshoots

  node->runAction(EaseCubicActionOut::create(MoveTo::create(0.2f, Vec2(0, 480))));
  // 0.2 s is 12 frames. After 6 the curve stands at 1 - 0.5^3 = 0.875, which is 420 of 480.
  frames(6);
  EXPECT_NEAR(node->getPositionY(), 480 * 0.875f, 1);
  frames(6);
  EXPECT_FLOAT_EQ(node->getPositionY(), 480);
  node->runAction(EaseExponentialIn::create(MoveTo::create(0.2f, Vec2(0, 0))));
  frames(12);
  EXPECT_FLOAT_EQ(node->getPositionY(), 0);

  // Every curve starts at 0, and every eased action ends on its target on
  // the frame its time is up.
  for (int k = 0; k < static_cast<int>(EaseKind::Bezier); ++k) {
    const auto kind = static_cast<EaseKind>(k);
    SCOPED_TRACE(k);
    const bool rate = kind == EaseKind::RateIn || kind == EaseKind::RateOut || kind == EaseKind::RateInOut;
    const bool elastic =
        kind == EaseKind::ElasticIn || kind == EaseKind::ElasticOut || kind == EaseKind::ElasticInOut;
    // With an exponent of 0 a rate-in curve would start at 1, since 0^0 counts as 1 in pow, so the
    // rate kinds get 2.
    const float p[4] = {rate ? 2.0f : elastic ? 0.3f : 0.0f, 0, 0, 0};
    EXPECT_NEAR(easeValue(kind, 0, p), 0, 1e-6);
    node->setPosition(Vec2());
    node->runAction(ActionEase::create(kind, MoveBy::create(0.5f, Vec2(100, 0)), p[0]));
    frames(30);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  }
}

TEST_F(ActionTest, InstantsAndBlinkChangeVisibilityFlipsAndTheTree) {
  node->runAction(Sequence::create(FlipX::create(true), ToggleVisibility::create(), nullptr));
  frames(1);
  EXPECT_TRUE(node->isFlippedX());
  EXPECT_FALSE(node->isVisible());

  node->setVisible(true);
  // Two blinks in 1 s take 30 frames each. Frame 10 lies in the first half of a blink, where the
  // node is hidden, and frame 20 in the second, where it shows.
  node->runAction(Blink::create(1, 2));
  frames(10);
  EXPECT_FALSE(node->isVisible());
  frames(10);
  EXPECT_TRUE(node->isVisible());
  node->stopAllActions();
  EXPECT_TRUE(node->isVisible());

  int seen = 0;
  // The call comes after the removal, so it checks that a sequence goes on with its target once
  // the node has left the scene.
  node->runAction(Sequence::create(RemoveSelf::create(), CallFuncN::create([&](Node* n) { seen += n == node; }),
                                   nullptr));
  frames(1);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
  EXPECT_EQ(seen, 1);  // the node lives until the frame ends
}

// A 1 s interval action that counts its stops.
class StopCounter : public ActionInterval {
 public:
  // The count belongs to the caller, so the int must outlive the action and its clones.
  static StopCounter* create(int* stops) {
    auto* a = new StopCounter(stops);
    a->autorelease();
    return a;
  }
  // Copies share one counter, so a stop of either is added to the same total.
  StopCounter* clone() const override { return create(stops_); }
  void stop() override {
    ++*stops_;
    ActionInterval::stop();
  }

 private:
  explicit StopCounter(int* stops) : ActionInterval(1), stops_(stops) {}
  int* stops_;
};

TEST_F(ActionTest, AnActionTakenAwayStopsOnceLikeOneThatEnds) {
  // A blink inside a sequence, with a part that counts stops; each way of
  // taking it away while the node is hidden gives the node its visibility
  // back and stops the parts once.
  struct Case {
    // The case without a function is the one where the sequence stops itself through a call of its
    // own.
    const char* name;
    std::function<void(Action*)> takeAway;
  };
  const std::vector<Case> cases = {
      {"stopAllActions", [this](Action*) { node->stopAllActions(); }},
      {"stopAction", [this](Action* a) { node->stopAction(a); }},
      {"stopActionByTag", [this](Action*) { node->stopActionByTag(3); }},
      {"stopAllActionsByTag", [this](Action*) { node->stopAllActionsByTag(3); }},
      {"removed with clean-up", [this](Action*) { node->removeFromParent(); }},
      {"from its own call", nullptr},
  };
  // Removal from the parent drops the scene's reference, yet the node is read right after it and
  // used by the next case, so the test holds one too.
  RefPtr<Sprite> keep(node);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!node->getParent()) scene->addChild(node);
    node->setVisible(true);
    int stops = 0;
    bool fromInside = !c.takeAway;
    // The parts sit in a spawn inside a sequence, so a stop has to pass through two composites to
    // reach them. The inner delay of 10 frames puts the call at a moment when the blink has hidden
    // the node.
    auto* seq = Sequence::create(
        Spawn::create(Blink::create(1, 2), StopCounter::create(&stops),
                      Sequence::create(DelayTime::create(10.0f / 60), CallFunc::create([&, fromInside] {
                                         if (fromInside) node->stopAllActions();
                                       }),
                                       nullptr),
                      nullptr),
        nullptr);
    seq->setTag(3);
    node->runAction(seq);
    frames(10);
    // When the stop came from inside, it has already happened during frame 10, so only the checks
    // after this block apply.
    if (c.takeAway) {
      EXPECT_FALSE(node->isVisible());
      c.takeAway(seq);
    }
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // A further second covers the time the parts had left; a dropped action that was still stepped
    // would stop again and raise the count.
    frames(60);
    EXPECT_EQ(stops, 1);
  }
  // Ending on its own, the same part stops once too.
  int stops = 0;
  node->runAction(StopCounter::create(&stops));
  frames(61);
  EXPECT_EQ(stops, 1);
}

TEST_F(ActionTest, GridEffectsKeepTheirParametersAndDuration) {
  auto* t = Twirl::create(2, Size(12, 8), Vec2(5, 6), 3, 1.5f);
  EXPECT_FLOAT_EQ(t->getDuration(), 2);
  EXPECT_EQ(t->getGridSize(), Size(12, 8));
  EXPECT_EQ(t->getTwirls(), 3u);
  // The questions go to the clone, so the copy itself must carry the two direction flags and the
  // wave count.
  auto* w = Waves::create(1, Size(4, 4), 2, 10, true, false)->clone();
  EXPECT_TRUE(w->isHorizontal());
  EXPECT_FALSE(w->isVertical());
  EXPECT_EQ(w->getWaves(), 2u);
  node->runAction(FlipX3D::create(1));
  frames(59);
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
  frames(1);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

}  // namespace
