/*
 * Drives an action reader from XML to moving nodes: action descriptions are zipped with a
 * password, loaded, fetched by name and run on nodes of a running scene while time is stepped by
 * hand. Positions, opacity and durations are compared with values worked out from the XML. The
 * fixture loads the same archive before each test, so a test starts with its nine actions and no
 * callbacks. The last two tests leave the reader aside and cover a node that reports an action's
 * progress and nodes that carry named values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/QMActionCapture.h"
#include "foundation/QMKitActionReader.h"
#include "foundation/QMValueNode.h"
#include "kit/ActionEase.h"
#include "kit/ActionGrid.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/Log.h"
#include "kit/Scene.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace {

const std::string kPassword = "act-Pass-55";

// Nine entries can be fetched: the second pop, the Action without a name and the Other element add
// none. The text has several top-level elements and no common root, which the reader has to
// accept.
const char* kActions = R"(<!-- effects -->
<Action name="pop"><MoveBy d="1" x="30" y="0"/><FadeOut d="0.5"/></Action>
<Action name="pop"><DelayTime d="9"/></Action>
<Action name="spin"><DelayTime d="2"/><RepeatForever><RotateBy d="1" r="90"/></RepeatForever></Action>
<Action name="thrice"><Repeat n="3"><MoveBy d="0.5" x="10" y="0"/></Repeat></Action>
<Action name="once"><Repeat><Repeat n="4"><MoveBy d="0.5" x="10" y="0"/></Repeat></Repeat></Action>
<Action name="eased"><EaseIn><MoveBy d="1" x="10" y="0"/></EaseIn></Action>
<Action name="events"><CallFunc event="open"/><DelayTime d="0.5"/><CallFunc event="shine"/><CallFunc/></Action>
<Action name="odd"><Wobble d="3"/></Action>
<Action name="back"><ReverseTime><MoveBy d="1" x="40" y="0"/></ReverseTime></Action>
<Action name="curve"><BezierTo d="1" endx="100" endy="50" cx1="0" cy1="80" cx2="100" cy2="80"/></Action>
<Action><MoveBy d="1" x="1"/></Action>
<Other name="ignored"><MoveBy d="1"/></Other>
)";

class QMKitActionReaderTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    zip_ = (tempDir() / "arc01.zip").string();
    ASSERT_TRUE(qmtest::makeZip(zip_, {{"KitActionData.xml", kActions}}, qmtest::ZipOptions(kPassword)));
    scene_ = kit::Scene::create();
    kit::Director::getInstance()->runWithScene(scene_);
    ASSERT_TRUE(reader_.loadFromXMLOfZip(zip_, "KitActionData.xml", kPassword));
  }
  // Gives a node at (x, 0) under the running scene. The scene keeps it alive, so tests can hold a
  // plain pointer.
  kit::Node* nodeAt(float x) {
    kit::Node* n = kit::Node::create();
    n->setPosition(kit::Vec2(x, 0));
    scene_->addChild(n);
    return n;
  }
  std::string zip_;
  kit::Scene* scene_ = nullptr;
  QMKitActionReader reader_;
};

TEST_F(QMKitActionReaderTest, NamedActionsAreSequencesHandedOutAsCopies) {
  EXPECT_EQ(reader_.getActionCount(), 9u);
  EXPECT_EQ(reader_.getAction("ignored"), nullptr);
  EXPECT_EQ(reader_.getAction("nothing"), nullptr);
  auto* a = dynamic_cast<kit::FiniteTimeAction*>(reader_.getAction("pop"));
  auto* b = dynamic_cast<kit::FiniteTimeAction*>(reader_.getAction("pop"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_FLOAT_EQ(a->getDuration(), 1.5f);  // the first "pop" counts
  kit::Node* n1 = nodeAt(0);
  kit::Node* n2 = nodeAt(100);
  // Without this hold, b could be freed during the frames stepped before n2 runs it.
  kit::RefPtr<kit::FiniteTimeAction> later(b);  // copies are autoreleased
  n1->runAction(a);
  advance(0.5);
  n2->runAction(b);
  // After this a has run 1.5 s and is complete: moved by 30 and faded out. b has run 1.0 s, so its
  // move is done, 100 + 30 = 130, while its fade has barely begun.
  advance(1.0);
  EXPECT_NEAR(n1->getPositionX(), 30, 0.01);
  EXPECT_NEAR(n2->getPositionX(), 130, 0.01);
  EXPECT_EQ(n1->getOpacity(), 0);
  EXPECT_GT(n2->getOpacity(), 0);
}

TEST_F(QMKitActionReaderTest, RepeatForeverWinsOverTheOtherChildren) {
  kit::Action* spin = reader_.getAction("spin");
  // An Action that holds a RepeatForever comes back as that bare RepeatForever, not as a sequence,
  // and the DelayTime beside it is left out.
  auto* forever = dynamic_cast<kit::RepeatForever*>(spin);
  ASSERT_NE(forever, nullptr);
  kit::Node* n = nodeAt(0);
  n->runAction(spin);
  advance(0.5);
  EXPECT_NEAR(n->getRotation(), 45, 0.01);  // no delay before it
}

TEST_F(QMKitActionReaderTest, RepeatReadsItsOwnCount) {
  struct Case {
    const char* name;
    float moved;
  } cases[] = {{"thrice", 30}, {"once", 40}};  // "once" repeats its inner n="4" a single time
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Node* n = nodeAt(0);
    n->runAction(reader_.getAction(c.name));
    // Outlasts the longest case, 4 x 0.5 = 2 s. The first case moves 3 x 10 = 30; the second moves
    // 4 x 10 = 40, because an outer Repeat without n counts as 1 and does not pick up its child's
    // n.
    advance(3);
    EXPECT_NEAR(n->getPositionX(), c.moved, 0.01);
  }
}

TEST_F(QMKitActionReaderTest, EasesUnknownElementsReverseAndBezier) {
  auto* seq = dynamic_cast<kit::Sequence*>(reader_.getAction("eased"));
  ASSERT_NE(seq, nullptr);
  kit::Node* eased = nodeAt(0);
  eased->runAction(seq);
  advance(0.5);
  EXPECT_NEAR(eased->getPositionX(), 10 * 0.25, 0.01);  // rate 2 by default

  // An element the reader does not know becomes a step of zero length, its d of 3 ignored, so the
  // caller still gets an action and not null.
  auto* odd = dynamic_cast<kit::FiniteTimeAction*>(reader_.getAction("odd"));
  ASSERT_NE(odd, nullptr);
  EXPECT_FLOAT_EQ(odd->getDuration(), 0);

  kit::Node* back = nodeAt(0);
  back->runAction(reader_.getAction("back"));
  // A quarter into the reversed move equals three quarters of the plain one: 0.75 x 40 = 30, not
  // 10.
  advance(0.25);
  EXPECT_NEAR(back->getPositionX(), 30, 0.01);  // starts from the far end

  kit::Node* curve = nodeAt(0);
  curve->runAction(reader_.getAction("curve"));
  // Half way along the cubic curve, x is 0.375 * 0 + 0.375 * 100 + 0.125 * 100 = 50.
  advance(0.5);
  EXPECT_NEAR(curve->getPositionX(), 50, 0.01);
  EXPECT_NEAR(curve->getPositionY(), 66.25, 0.01);  // 0.375*80*2 + 0.125*50
  advance(0.6);
  EXPECT_EQ(curve->getPosition(), kit::Vec2(100, 50));
}

TEST_F(QMKitActionReaderTest, CallFuncReportsEventsToTheActionsCallback) {
  std::vector<std::string> got;
  kit::Node* silent = nodeAt(0);
  silent->runAction(reader_.getAction("events"));
  frames(1);
  EXPECT_TRUE(got.empty());  // no callback yet

  reader_.setCallback("events", [&](const std::string& e) { got.push_back(e); });
  reader_.setCallback("events", nullptr);  // ignored
  // This second copy reports open at once and shine after 0.5 s; the first copy, still in its
  // delay, adds the other shine. The CallFunc without an event adds no entry.
  nodeAt(0)->runAction(reader_.getAction("events"));
  advance(1);
  // The first copy's "shine" comes after the callback was set: callbacks are
  // looked up when a step runs.
  EXPECT_EQ(got, (std::vector<std::string>{"open", "shine", "shine"}));

  ASSERT_TRUE(reader_.reload());
  got.clear();
  nodeAt(0)->runAction(reader_.getAction("events"));
  advance(1);
  EXPECT_TRUE(got.empty());  // reload dropped the callback
}

TEST_F(QMKitActionReaderTest, CopiesOutlivingTheReaderDoNothing) {
  std::vector<std::string> got;
  auto reader = std::make_unique<QMKitActionReader>();
  ASSERT_TRUE(reader->loadFromXMLOfZip(zip_, "KitActionData.xml", kPassword));
  reader->setCallback("events", [&](const std::string& e) { got.push_back(e); });
  kit::Node* n = nodeAt(0);
  n->runAction(reader->getAction("events"));
  frames(1);
  EXPECT_EQ(got, (std::vector<std::string>{"open"}));
  // The running copy still has its shine step ahead. That step has to cope with the reader being
  // gone and do nothing, rather than call through a dead object.
  reader.reset();
  advance(1);
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(QMKitActionReaderTest, FailedReadsKeepTheEarlierActions) {
  const std::string bad = (tempDir() / "bad.xml").string();
  qmtest::writeFile(bad, "<Action name=\"x\"><MoveBy d=\"1\"></Action>");
  const std::string empty = (tempDir() / "empty.xml").string();
  qmtest::writeFile(empty, "");
  // Shows whether a callback set before the failing loads still works after them: a failed load
  // leaves both actions and callbacks in place, unlike a successful reload.
  int called = 0;
  reader_.setCallback("events", [&](const std::string&) { ++called; });
  EXPECT_FALSE(reader_.loadFromXMLOfZip(zip_, "KitActionData.xml", "wrong"));
  EXPECT_FALSE(reader_.loadFromXMLOfZip(zip_, "kitactiondata.xml", kPassword));
  EXPECT_FALSE(reader_.loadFromXML((tempDir() / "none.xml").string()));
  EXPECT_FALSE(reader_.loadFromXML(empty));
  EXPECT_FALSE(reader_.loadFromXML(bad));
  EXPECT_TRUE(kit::logsink::contains("QMKitActionReader"));
  EXPECT_NE(reader_.getAction("pop"), nullptr);
  nodeAt(0)->runAction(reader_.getAction("events"));
  frames(1);
  EXPECT_EQ(called, 1);

  const std::string plain = (tempDir() / "plain.xml").string();
  qmtest::writeFile(plain, "<Action name=\"x\"><MoveBy d=\"1\" x=\"5\"/></Action>");
  // A load that succeeds replaces the whole set, so pop is gone, and a plain file clears the
  // archive path.
  ASSERT_TRUE(reader_.loadFromXML(plain));
  EXPECT_EQ(reader_.getArchivePath(), "");
  EXPECT_EQ(reader_.getAction("pop"), nullptr);
  EXPECT_NE(reader_.getAction("x"), nullptr);
}

TEST_F(QMKitActionReaderTest, AttributesReadWithTheirDefaultsAndRanges) {
  const std::string file = (tempDir() / "attrs.xml").string();
  qmtest::writeFile(file, R"(
<Action name="fade"><FadeTo d="1" o="300"/></Action>
<Action name="twirl"><Twirl d="1" w="4" h="4" n="-2.7" a="1"/></Action>
<Action name="liquid"><Liquid d="2" w="4" h="4" n="3.9" a="1"/></Action>
<Action name="flip"><FlipX3D on="1"/><FlipY3D/></Action>
<Action name="jump"><JumpBy d="1" x="10" y="0" h="5"/></Action>
<Action name="tint"><TintBy d="1" r="65535" g="-1" b="2"/></Action>
<Action name="empty"/>)");
  ASSERT_TRUE(reader_.loadFromXML(file));
  kit::Node* fade = nodeAt(0);
  fade->runAction(reader_.getAction("fade"));
  // The fade is over after 1 s. Its target of 300 keeps just the low eight bits, 300 - 256 = 44,
  // and is not limited to 255.
  advance(1.1);
  EXPECT_EQ(fade->getOpacity(), 300 & 0xff);

  // Runs the copy on a fresh node as well as returning it, so the final advance steps all three.
  // EXPECT is used because ASSERT needs a function that returns void.
  auto inner = [&](const char* name) {
    auto* seq = dynamic_cast<kit::Sequence*>(reader_.getAction(name));
    EXPECT_NE(seq, nullptr);
    kit::Node* n = nodeAt(0);
    n->runAction(seq);
    return seq;
  };
  EXPECT_FLOAT_EQ(inner("flip")->getDuration(), 1);
  EXPECT_FLOAT_EQ(inner("liquid")->getDuration(), 2);
  EXPECT_FLOAT_EQ(inner("twirl")->getDuration(), 1);
  auto* empty = dynamic_cast<kit::FiniteTimeAction*>(reader_.getAction("empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_FLOAT_EQ(empty->getDuration(), 0);
  advance(0.6);
}

// --- action capture and value nodes ------------------------------------------------------

TEST_F(QMKitActionReaderTest, CaptureReportsEveryFrameThenFinishesAndGoes) {
  kit::Node* target = nodeAt(0);
  QMActionCapture* capture = QMActionCapture::create(target);
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->getParent(), target);
  EXPECT_FALSE(capture->isVisible());
  std::vector<std::pair<float, bool>> seen;
  capture->setListener([&](kit::Node* n, bool finished) { seen.emplace_back(n->getPositionX(), finished); });
  // Three frames of 10 units give three calls with false at x 10, 20 and 30, then a fourth with
  // true. Stepping six frames shows that no call follows and that the capture has taken itself off
  // its target.
  capture->runAction(kit::MoveBy::create(3.0f / 60.0f, kit::Vec2(30, 0)));
  frames(6);
  ASSERT_EQ(seen.size(), 4u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(seen[k].first, 10.0f * (k + 1), 0.01);
    EXPECT_FALSE(seen[k].second);
  }
  EXPECT_TRUE(seen[3].second);
  EXPECT_EQ(target->getChildrenCount(), 0u);
  EXPECT_EQ(target->getPositionX(), 0);
  EXPECT_EQ(QMActionCapture::create(nullptr), nullptr);
}

TEST(QMValueNode, CarriesNamedTextsAndNumbers) {
  kit::RefPtr<kit::Node> row(kit::Node::create());
  row->addChild(QMValueNode::create("pet_id", "10001"));
  row->addChild(QMValueNode::create("index", 7));
  kit::Node* plain = kit::Node::create();
  plain->setName("plain");
  row->addChild(plain);
  EXPECT_EQ(QMValueNode::getStringFromNode(row.get(), "pet_id"), "10001");
  EXPECT_EQ(QMValueNode::getIntFromNode(row.get(), "index"), 7);
  // A child that has the name but is not a value node reads as an empty text, an absent one as 0,
  // and a null parent is accepted too.
  EXPECT_EQ(QMValueNode::getStringFromNode(row.get(), "plain"), "");
  EXPECT_EQ(QMValueNode::getIntFromNode(row.get(), "missing"), 0);
  EXPECT_EQ(QMValueNode::getStringFromNode(nullptr, "pet_id"), "");
  auto* v = dynamic_cast<QMValueNode*>(row->getChildByName("index"));
  v->setString("x");
  v->setInt(9);
  EXPECT_EQ(QMValueNode::getStringFromNode(row.get(), "index"), "x");
  EXPECT_EQ(QMValueNode::getIntFromNode(row.get(), "index"), 9);
}

}  // namespace
