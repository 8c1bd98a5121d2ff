/*
 * Loads XML action descriptions into a QMKitActionReader, from plain files or password-protected
 * archives, and checks the actions it hands out by running them on nodes and stepping time. A load
 * fills the reader with named actions, getAction returns a fresh copy of one, and setCallback ties
 * a listener to an action's name for the CallFunc steps in its copies. Running a copy needs a node
 * in the running scene, which the fixtures provide. Where a result cannot be seen on a node, the
 * tests inspect the durations or the inner action of a RepeatForever. The last tests cover action
 * capture and value nodes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/scenario/QMActionCapture.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/ui/QMValueNode.h"
#include "kit/ActionEase.h"
#include "kit/ActionGrid.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/FileUtils.h"
#include "kit/Log.h"
#include "kit/Node.h"
#include "kit/Scene.h"
#include "tests/support/KitTestFixture.h"
#include "tests/support/SceneTestFixture.h"
#include "tests/support/ZipFixture.h"

namespace fs = std::filesystem;

namespace {

const std::string kPassword = "act-Pass-55";

// Twelve elements that give nine actions: the second "pop" repeats a name, one Action has no name,
// and Other is not an Action element.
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

// Starts each test with kActions loaded from a password-protected archive and an empty scene
// running, since actions on nodes move on only while their scene runs.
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
  // b is run only after the first advance, whose frames may empty the autorelease pool, so it
  // needs an owner until n2 takes it.
  kit::RefPtr<kit::FiniteTimeAction> later(b);  // copies are autoreleased
  n1->runAction(a);
  advance(0.5);
  n2->runAction(b);
  advance(1.0);
  // n1 has run 1.5 s, the full move and fade. n2 has run 1.0 s: its move is complete, from 100 to
  // 130, but its fade is only about to begin.
  EXPECT_NEAR(n1->getPositionX(), 30, 0.01);
  EXPECT_NEAR(n2->getPositionX(), 130, 0.01);
  EXPECT_EQ(n1->getOpacity(), 0);
  EXPECT_GT(n2->getOpacity(), 0);
}

TEST_F(QMKitActionReaderTest, RepeatForeverWinsOverTheOtherChildren) {
  kit::Action* spin = reader_.getAction("spin");
  auto* forever = dynamic_cast<kit::RepeatForever*>(spin);
  ASSERT_NE(forever, nullptr);
  kit::Node* n = nodeAt(0);
  n->runAction(spin);
  // Half a second at 90 degrees per second gives 45. Had the 2 s delay been kept in front, the
  // rotation would still be 0.
  advance(0.5);
  EXPECT_NEAR(n->getRotation(), 45, 0.01);  // no delay before it
}

TEST_F(QMKitActionReaderTest, RepeatReadsItsOwnCount) {
  // The outer Repeat of "once" has no n and counts as 1, so the result is 4 * 10 = 40. If it took
  // the inner 4 for itself, six moves would fit into the 3 s and the node would stand at 60.
  struct Case {
    const char* name;
    float moved;
  } cases[] = {{"thrice", 30}, {"once", 40}};  // "once" repeats its inner n="4" a single time
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Node* n = nodeAt(0);
    n->runAction(reader_.getAction(c.name));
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

  // An element the reader does not know still gives a usable action. Its d="3" is not taken over,
  // so the duration is 0.
  auto* odd = dynamic_cast<kit::FiniteTimeAction*>(reader_.getAction("odd"));
  ASSERT_NE(odd, nullptr);
  EXPECT_FLOAT_EQ(odd->getDuration(), 0);

  kit::Node* back = nodeAt(0);
  back->runAction(reader_.getAction("back"));
  // The reversed move begins at 40 and runs back to 0, so a quarter of the way through it is at 40
  // * 0.75 = 30.
  advance(0.25);
  EXPECT_NEAR(back->getPositionX(), 30, 0.01);  // starts from the far end

  kit::Node* curve = nodeAt(0);
  curve->runAction(reader_.getAction("curve"));
  advance(0.5);
  // At the middle of the curve the control points weigh 0.375 each and the end point 0.125, so x
  // is 0.375 * 100 + 0.125 * 100 = 50, with nothing from cx1 = 0.
  EXPECT_NEAR(curve->getPositionX(), 50, 0.01);
  EXPECT_NEAR(curve->getPositionY(), 66.25, 0.01);  // 0.375*80*2 + 0.125*50
  // The total of 1.1 s goes past the 1 s duration, so the node must rest exactly on the end point.
  advance(0.6);
  EXPECT_EQ(curve->getPosition(), kit::Vec2(100, 50));
}

// Counts from the file are bounded, nested ones together: a step runs at
// most kMaxRepeatCount times per run however its repeats nest, and a frame
// of a huge repeat of a step that takes no time stays short.
TEST_F(QMKitActionReaderTest, RepeatCountsAreBoundedAlsoWhenNested) {
  constexpr unsigned kMax = QMKitActionReader::kMaxRepeatCount;
  const fs::path file = tempDir() / "repeats.xml";
  qmtest::writeFile(file, R"(
<Action name="a"><Repeat n="2000000000"><Place x="1" y="1"/></Repeat></Action>
<Action name="huge"><Repeat n="2000000000"><CallFunc event="e"/></Repeat></Action>
<Action name="nested"><Repeat n="2000000000"><Repeat n="2000000000"><CallFunc event="e"/></Repeat></Repeat></Action>
<Action name="split"><Repeat n="8"><Repeat n="2000000000"><CallFunc event="e"/></Repeat></Repeat></Action>
<Action name="timed"><Repeat n="2000000000"><Sequence><DelayTime d="0.000001"/><CallFunc event="e"/></Sequence></Repeat></Action>
<Action name="small"><Repeat n="20"><Repeat n="30"><CallFunc event="e"/></Repeat></Repeat></Action>
<Action name="negative"><Repeat n="-5"><CallFunc event="e"/></Repeat></Action>
)");
  ASSERT_TRUE(reader_.loadFromXML(file.string()));
  // "nested" asks for 4e18 calls, a product that does not fit 32 bits, and must still stop at
  // kMax. In "split" the outer 8 is kept and the inner count is cut to kMax / 8, rounded down, so
  // the total may be a little below kMax. "small" stays under the limit and runs its full 20 * 30
  // = 600 calls, while a negative count runs nothing.
  const struct {
    const char* name;
    unsigned calls;
  } cases[] = {
      {"huge", kMax},  {"nested", kMax}, {"split", 8 * (kMax / 8)},
      {"timed", kMax}, {"small", 600},   {"negative", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned calls = 0;
    // The callback holds a reference to a counter that lives for one iteration, so the copy has to
    // be over within the second that follows. Even "timed" is meant to fit, as its delay is a
    // millionth of a second per round.
    reader_.setCallback(c.name, [&](const std::string&) { ++calls; });
    nodeAt(0)->runAction(reader_.getAction(c.name));
    advance(1);
    EXPECT_EQ(calls, c.calls);
  }

  // The first frame of the 78-byte file; the fastest of a few tries, so that
  // a busy machine does not count.
  auto fastest = std::chrono::steady_clock::duration::max();
  for (int attempt = 0; attempt < 5; ++attempt) {
    kit::Node* n = nodeAt(0);
    n->runAction(reader_.getAction("a"));
    const auto start = std::chrono::steady_clock::now();
    frames(1);
    fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
    EXPECT_EQ(n->getPosition(), kit::Vec2(1, 1));
    // Without this the node would stay in the scene and its action could add work to the next
    // try's measured frame.
    n->removeFromParent();
  }
  EXPECT_LT(fastest, std::chrono::milliseconds(1));
}

// The log names the file, the line and the error code; what the file holds
// (it may come out of an encrypted archive) stays out of it.
TEST_F(QMKitActionReaderTest, ParseErrorsAreLoggedWithoutTheFilesText) {
  const fs::path zip = tempDir() / "broken.zip";
  ASSERT_TRUE(qmtest::makeZip(
      zip, {{"Broken.xml", "<Action name=\"x\">\n<SecretStep d=\"1\">\n</Action>"}},
      qmtest::ZipOptions(kPassword)));
  kit::logsink::clear();
  EXPECT_FALSE(reader_.loadFromXMLOfZip(zip.string(), "Broken.xml", kPassword));
  const std::vector<std::string> lines = kit::logsink::lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Broken.xml"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("XML_ERROR_MISMATCHED_ELEMENT"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("line 2"), std::string::npos) << lines[0];  // the open step
  // The part before the first colon is left out of the search because the reader's own name
  // contains "Action". A message without a colon would make substr throw, so the colon is part of
  // what is tested.
  const std::string after = lines[0].substr(lines[0].find(':'));
  for (const char* text : {"SecretStep", "Action", "name"})
    EXPECT_EQ(after.find(text), std::string::npos) << text << " in " << lines[0];
}

TEST_F(QMKitActionReaderTest, CallFuncReportsEventsToTheActionsCallback) {
  std::vector<std::string> got;
  kit::Node* silent = nodeAt(0);
  // This copy's "open" step runs in the first frame and its event is lost, but its "shine" is
  // still 0.5 s away when the callback is set below.
  silent->runAction(reader_.getAction("events"));
  frames(1);
  EXPECT_TRUE(got.empty());  // no callback yet

  reader_.setCallback("events", [&](const std::string& e) { got.push_back(e); });
  // A null callback neither replaces nor removes the one set before it, which is why the events
  // below still arrive.
  reader_.setCallback("events", nullptr);  // ignored
  nodeAt(0)->runAction(reader_.getAction("events"));
  // Three events arrive: "open" and "shine" from the new copy, and the delayed "shine" of the
  // silent one. The CallFunc without an event attribute adds no entry in either copy.
  advance(1);
  // The first copy's "shine" comes after the callback was set: callbacks are
  // looked up when a step runs.
  EXPECT_EQ(got, (std::vector<std::string>{"open", "shine", "shine"}));

  // reload takes no arguments and reads again from the source of the last successful load. Actions
  // can be fetched as before, but callbacks have to be set again.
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
  // The reader goes between the two events of the running copy: "open" has been reported and
  // "shine" is still due at 0.5 s. The node keeps running the copy, whose later step must find no
  // reader and stay silent.
  reader.reset();
  advance(1);
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(QMKitActionReaderTest, FailedReadsKeepTheEarlierActions) {
  const std::string bad = (tempDir() / "bad.xml").string();
  qmtest::writeFile(bad, "<Action name=\"x\"><MoveBy d=\"1\"></Action>");
  const std::string empty = (tempDir() / "empty.xml").string();
  qmtest::writeFile(empty, "");
  int called = 0;
  reader_.setCallback("events", [&](const std::string&) { ++called; });
  // Five ways to fail, in order: a wrong password, an entry name in the wrong case, a missing
  // file, an empty file and mismatched tags. Each must return false without touching the loaded
  // actions.
  EXPECT_FALSE(reader_.loadFromXMLOfZip(zip_, "KitActionData.xml", "wrong"));
  EXPECT_FALSE(reader_.loadFromXMLOfZip(zip_, "kitactiondata.xml", kPassword));
  EXPECT_FALSE(reader_.loadFromXML((tempDir() / "none.xml").string()));
  EXPECT_FALSE(reader_.loadFromXML(empty));
  EXPECT_FALSE(reader_.loadFromXML(bad));
  EXPECT_TRUE(kit::logsink::contains("QMKitActionReader"));
  EXPECT_NE(reader_.getAction("pop"), nullptr);
  // The callback set before the failed loads must have survived along with the actions. One frame
  // is enough, as "open" is the first step.
  nodeAt(0)->runAction(reader_.getAction("events"));
  frames(1);
  EXPECT_EQ(called, 1);

  const std::string plain = (tempDir() / "plain.xml").string();
  qmtest::writeFile(plain, "<Action name=\"x\"><MoveBy d=\"1\" x=\"5\"/></Action>");
  // A successful load replaces the whole set instead of adding to it: "pop" is gone afterwards,
  // and the archive path is empty because the source is now a plain file.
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
  advance(1.1);
  // Opacity keeps the low eight bits of the number and is not clamped to 255: 300 & 0xff = 44.
  EXPECT_EQ(fade->getOpacity(), 300 & 0xff);

  // Starts the named action on a node of its own and returns it. The node holds on to the
  // sequence, so the returned pointer stays usable while the action runs.
  auto inner = [&](const char* name) {
    auto* seq = dynamic_cast<kit::Sequence*>(reader_.getAction(name));
    EXPECT_NE(seq, nullptr);
    kit::Node* n = nodeAt(0);
    n->runAction(seq);
    return seq;
  };
  // The X flip has on="1" and takes 1 s. The Y flip has no such attribute and takes no time, so
  // the sequence lasts 1 s.
  EXPECT_FLOAT_EQ(inner("flip")->getDuration(), 1);
  EXPECT_FLOAT_EQ(inner("liquid")->getDuration(), 2);
  EXPECT_FLOAT_EQ(inner("twirl")->getDuration(), 1);
  // An Action element without steps is still stored: getAction returns an action of no duration
  // instead of null, the result for an unknown name.
  auto* empty = dynamic_cast<kit::FiniteTimeAction*>(reader_.getAction("empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_FLOAT_EQ(empty->getDuration(), 0);
  // Steps the flip, the liquid and the twirl with its negative, fractional count through part of
  // their run, not just through creation.
  advance(0.6);
}

// --- plain files, archive contents and the steps of the file -------------------------
constexpr const char* kFileName = "KitActionData.xml";
constexpr float kTol = 1e-3f;

// Plain files sit on the search path in the temp folder; archives are made in
// a folder of their own, away from the writable folder.
class QMKitActionReaderFileTest : public qmtest::SceneTest {
 protected:
  // With tempDir on the search path the bare file name is enough for loadFromXML. Archives go into
  // a folder of their own so that a test can expect tempDir to stay empty after a load from an
  // archive.
  void SetUp() override {
    SceneTest::SetUp();
    kit::FileUtils::getInstance()->setSearchPaths({tempDir().string()});
    archiveDir = qmtest::makeTempDir("qmactions-arc");
  }
  void TearDown() override {
    // The error code overload keeps a failed removal from throwing, so the base tear-down still
    // runs.
    std::error_code ec;
    std::filesystem::remove_all(archiveDir, ec);
    SceneTest::TearDown();
  }

  // Loads the text from a plain file named like the game's file.
  bool loadText(QMKitActionReader& r, const std::string& xml) {
    qmtest::writeFile(tempDir() / kFileName, xml);
    return r.loadFromXML(kFileName);
  }
  // The archive has the same name on each call, so a second one in the same test takes the place
  // of the first. The check is an EXPECT because the ASSERT macros cannot be used in a function
  // that returns a value.
  std::string makeArchive(const std::string& xml, const std::string& password) {
    const auto zip = archiveDir / "arc01.zip";
    EXPECT_TRUE(qmtest::makeZip(zip, {{kFileName, xml}}, qmtest::ZipOptions(password)));
    return zip.string();
  }
  // A node in the running scene, at the origin.
  kit::Node* addNode() {
    kit::Node* n = kit::Node::create();
    scene->addChild(n);
    return n;
  }
  // Runs a copy of the named action on a new node.
  kit::Node* runCopy(const QMKitActionReader& r, const std::string& name) {
    kit::Node* n = addNode();
    kit::Action* a = r.getAction(name);
    EXPECT_NE(a, nullptr) << name;
    if (a) n->runAction(a);
    return n;
  }

  std::filesystem::path archiveDir;
};

// The one action of an Action element built around a RepeatForever, which
// keeps its inner action reachable for inspection.
template <class T>
T* innerOf(const QMKitActionReader& r, const std::string& name) {
  // Null means either that the action is no RepeatForever or that its inner action is not a T, so
  // a test for null also checks the type. The result belongs to an autoreleased copy and is meant
  // to be inspected at once, before frames run.
  auto* forever = dynamic_cast<kit::RepeatForever*>(r.getAction(name));
  if (!forever) return nullptr;
  return dynamic_cast<T*>(forever->getInnerAction());
}

const char* kMoveAndFade = R"(
<Action name="pop"><MoveBy d="1" x="60" y="-30"/><FadeOut d="0.5"/></Action>
)";
TEST_F(QMKitActionReaderFileTest, LoadsFromPasswordProtectedArchiveAndPlainFile) {
  const std::string zip = makeArchive(kMoveAndFade, "s3cr3t-pass");
  QMKitActionReader fromZip;
  ASSERT_TRUE(fromZip.loadFromXMLOfZip(zip, kFileName, "s3cr3t-pass"));
  EXPECT_EQ(fromZip.getArchivePath(), zip);

  QMKitActionReader fromFile;
  ASSERT_TRUE(loadText(fromFile, kMoveAndFade));
  EXPECT_EQ(fromFile.getArchivePath(), "");

  kit::Node* a = runCopy(fromZip, "pop");
  kit::Node* b = runCopy(fromFile, "pop");
  // Halfway through the 1 s move the offset is (30, -15). The fade comes after the move in the
  // sequence, so the opacity must still be 255.
  advance(0.5);
  for (kit::Node* n : {a, b}) {
    EXPECT_NEAR(n->getPositionX(), 30, kTol);
    EXPECT_NEAR(n->getPositionY(), -15, kTol);
    EXPECT_EQ(n->getOpacity(), 255);
  }
}

TEST_F(QMKitActionReaderFileTest, NoCopyOfTheFileIsWrittenAndAnUnwritableCacheDoesNotMatter) {
  const std::string zip = makeArchive(kMoveAndFade, "pw1234");
  QMKitActionReader r;
  ASSERT_TRUE(r.loadFromXMLOfZip(zip, kFileName, "pw1234"));
  // The archive lies in archiveDir, so whatever turned up here would have been written by the
  // load, such as an unpacked copy of the protected file.
  EXPECT_TRUE(std::filesystem::is_empty(tempDir()));

  // A writable folder below a plain file can hold nothing.
  qmtest::writeFile(tempDir() / "blocker", "x");
  kit::FileUtils::getInstance()->setWritablePath((tempDir() / "blocker" / "cache").string());
  QMKitActionReader again;
  EXPECT_TRUE(again.loadFromXMLOfZip(zip, kFileName, "pw1234"));
  EXPECT_NE(again.getAction("pop"), nullptr);
}

// Each element's attributes reach the step they name: the node's state after
// the step has run.
TEST_F(QMKitActionReaderFileTest, StepsReadTheirAttributes) {
  // One step with the state its node should have at the end. prepare sets a start state where the
  // default would prove too little, and stays empty otherwise.
  struct Case {
    const char* xml;
    std::function<void(kit::Node*)> prepare;
    std::function<void(kit::Node*)> check;
  };
  // Several rows pin down edge cases. Colours and opacity wrap to eight bits: 300 becomes 44 and
  // -1 becomes 255, while 300.9 first loses its fraction. Relative steps build on the prepared
  // state: scale 2 times 3 is 6. Rotation by 400 is not reduced to 40. Blink gives a hidden node
  // its hidden state back, and a MoveBy without d arrives at once.
  const std::vector<Case> cases = {
      {R"(<MoveTo d="0.5" x="7" y="8"/>)", {},
       [](kit::Node* n) { EXPECT_EQ(n->getPosition(), kit::Vec2(7, 8)); }},
      {R"(<ScaleTo d="0.5" s="2.5"/>)", {},
       [](kit::Node* n) { EXPECT_NEAR(n->getScaleX(), 2.5f, kTol); EXPECT_NEAR(n->getScaleY(), 2.5f, kTol); }},
      {R"(<ScaleBy d="0.5" s="3"/>)", [](kit::Node* n) { n->setScale(2); },
       [](kit::Node* n) { EXPECT_NEAR(n->getScale(), 6, kTol); }},
      {R"(<RotateTo d="0.5" r="90"/>)", {}, [](kit::Node* n) { EXPECT_NEAR(n->getRotation(), 90, kTol); }},
      {R"(<RotateBy d="0.5" r="400"/>)", {}, [](kit::Node* n) { EXPECT_NEAR(n->getRotation(), 400, kTol); }},
      {R"(<JumpBy d="0.5" x="30" y="5" h="50" n="2"/>)", {},
       [](kit::Node* n) { EXPECT_NEAR(n->getPositionX(), 30, kTol); EXPECT_NEAR(n->getPositionY(), 5, kTol); }},
      {R"(<JumpTo d="0.5" x="-4" y="9" h="50"/>)", {},
       [](kit::Node* n) { EXPECT_NEAR(n->getPositionX(), -4, kTol); EXPECT_NEAR(n->getPositionY(), 9, kTol); }},
      {R"(<TintTo d="0.5" r="300" g="10" b="-1"/>)", {},
       [](kit::Node* n) { EXPECT_EQ(n->getColor(), kit::Color3B(44, 10, 255)); }},
      {R"(<TintBy d="0.5" r="-40" g="20" b="0"/>)", [](kit::Node* n) { n->setColor(kit::Color3B(100, 100, 100)); },
       [](kit::Node* n) { EXPECT_EQ(n->getColor(), kit::Color3B(60, 120, 100)); }},
      {R"(<SkewTo d="0.5" x="15" y="-5"/>)", {},
       [](kit::Node* n) { EXPECT_NEAR(n->getSkewX(), 15, kTol); EXPECT_NEAR(n->getSkewY(), -5, kTol); }},
      {R"(<SkewBy d="0.5" x="10" y="20"/>)", [](kit::Node* n) { n->setSkewX(5); },
       [](kit::Node* n) { EXPECT_NEAR(n->getSkewX(), 15, kTol); EXPECT_NEAR(n->getSkewY(), 20, kTol); }},
      {R"(<BezierBy d="0.5" endx="10" endy="20" cx1="1" cy1="2" cx2="3" cy2="4"/>)",
       [](kit::Node* n) { n->setPosition(kit::Vec2(100, 100)); },
       [](kit::Node* n) { EXPECT_EQ(n->getPosition(), kit::Vec2(110, 120)); }},
      {R"(<Place x="12" y="-3"/>)", {}, [](kit::Node* n) { EXPECT_EQ(n->getPosition(), kit::Vec2(12, -3)); }},
      {R"(<FadeTo d="0.5" o="300.9"/>)", {}, [](kit::Node* n) { EXPECT_EQ(n->getOpacity(), 44); }},
      {R"(<FadeOut d="0.5"/>)", {}, [](kit::Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
      {R"(<FadeIn d="0.5"/>)", [](kit::Node* n) { n->setOpacity(0); },
       [](kit::Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
      {R"(<Hide/>)", {}, [](kit::Node* n) { EXPECT_FALSE(n->isVisible()); }},
      {R"(<Show/>)", [](kit::Node* n) { n->setVisible(false); }, [](kit::Node* n) { EXPECT_TRUE(n->isVisible()); }},
      {R"(<ToggleVisibility/>)", {}, [](kit::Node* n) { EXPECT_FALSE(n->isVisible()); }},
      {R"(<Blink d="0.5" n="3"/>)", [](kit::Node* n) { n->setVisible(false); },
       [](kit::Node* n) { EXPECT_FALSE(n->isVisible()); }},
      {R"(<RemoveSelf/>)", {}, [](kit::Node* n) { EXPECT_EQ(n->getParent(), nullptr); }},
      {R"(<MoveBy x="5" y="6"/>)", {}, [](kit::Node* n) { EXPECT_EQ(n->getPosition(), kit::Vec2(5, 6)); }},
  };
  std::string xml;
  for (size_t i = 0; i < cases.size(); ++i)
    xml += "<Action name=\"c" + std::to_string(i) + "\">" + cases[i].xml + "</Action>\n";
  QMKitActionReader r;
  ASSERT_TRUE(loadText(r, xml));
  // RemoveSelf takes its node out of the scene, which would otherwise be the owner keeping it
  // alive, so the list holds a reference to each node until the checks are done.
  std::vector<kit::RefPtr<kit::Node>> nodes;
  for (size_t i = 0; i < cases.size(); ++i) {
    kit::Node* n = addNode();
    nodes.emplace_back(n);
    if (cases[i].prepare) cases[i].prepare(n);
    n->runAction(r.getAction("c" + std::to_string(i)));
  }
  // No step takes longer than 0.5 s, so one advance completes them together. The count of running
  // actions confirms that each had ended before its node is examined.
  advance(0.5);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].xml);
    EXPECT_EQ(nodes[i]->getNumberOfRunningActions(), 0u);
    cases[i].check(nodes[i].get());
  }
}

TEST_F(QMKitActionReaderFileTest, GridStepsReadTheirAttributes) {
  QMKitActionReader r;
  // A RepeatForever around a grid effect lets innerOf reach it and read its attributes directly.
  // The last action has none, as a flip without on takes no time and its duration is all that is
  // checked.
  ASSERT_TRUE(loadText(r, R"(
<Action name="waves"><RepeatForever><Waves d="2" w="3" h="4" n="5" a="6.5" hor="1" ver="0"/></RepeatForever></Action>
<Action name="waves3d"><RepeatForever><Waves3D d="1" w="8" h="9" n="2" a="1.5"/></RepeatForever></Action>
<Action name="twirl"><RepeatForever><Twirl d="1" w="2" h="2" x="10" y="20" n="2.9" a="0.5"/></RepeatForever></Action>
<Action name="liquid"><RepeatForever><Liquid d="1" w="2" h="3" n="3.9" a="4"/></RepeatForever></Action>
<Action name="flipOn"><RepeatForever><FlipX3D on="1"/></RepeatForever></Action>
<Action name="flipOff"><FlipY3D/></Action>
)"));
  auto* waves = innerOf<kit::Waves>(r, "waves");
  ASSERT_NE(waves, nullptr);
  EXPECT_EQ(waves->getDuration(), 2);
  EXPECT_EQ(waves->getGridSize(), kit::Size(3, 4));
  EXPECT_EQ(waves->getWaves(), 5u);
  EXPECT_EQ(waves->getAmplitude(), 6.5f);
  // Flags go by their value, not by being present: ver="0" is written out and still means false.
  EXPECT_TRUE(waves->isHorizontal());
  EXPECT_FALSE(waves->isVertical());

  auto* w3 = innerOf<kit::Waves3D>(r, "waves3d");
  ASSERT_NE(w3, nullptr);
  EXPECT_EQ(w3->getGridSize(), kit::Size(8, 9));
  EXPECT_EQ(w3->getWaves(), 2u);
  EXPECT_EQ(w3->getAmplitude(), 1.5f);

  auto* twirl = innerOf<kit::Twirl>(r, "twirl");
  ASSERT_NE(twirl, nullptr);
  EXPECT_EQ(twirl->getPosition(), kit::Vec2(10, 20));
  // Counts drop their fraction and are not rounded: 2.9 gives 2 twirls, and 3.9 gives 3 waves
  // below.
  EXPECT_EQ(twirl->getTwirls(), 2u);

  auto* liquid = innerOf<kit::Liquid>(r, "liquid");
  ASSERT_NE(liquid, nullptr);
  EXPECT_EQ(liquid->getWaves(), 3u);
  EXPECT_EQ(liquid->getAmplitude(), 4);

  auto* flip = innerOf<kit::FlipX3D>(r, "flipOn");
  ASSERT_NE(flip, nullptr);
  EXPECT_EQ(flip->getDuration(), 1);
  auto* off = dynamic_cast<kit::FiniteTimeAction*>(r.getAction("flipOff"));
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->getDuration(), 0);
}

TEST_F(QMKitActionReaderFileTest, EasesAndTheirParameters) {
  struct Case {
    const char* xml;  // an ease around a move of 100 in 1 s
    // EaseIn raises time to its rate: 0.5 squared gives 25, cubed 12.5. EaseOut uses the inverse
    // exponent, so rate 2 is a square root and gives about 70.7. The Bezier row weighs its third
    // value with 0.375 and its last with 0.125, which adds up to 0.5 and so 50.
    float xAtHalf;    // position after 0.5 s
  } cases[] = {
      {R"(<EaseIn><MoveBy d="1" x="100"/></EaseIn>)", 25},
      // The rate is the ease's own, not its child's.
      {R"(<EaseIn><MoveBy d="1" x="100" r="3"/></EaseIn>)", 25},
      {R"(<EaseIn r="3"><MoveBy d="1" x="100"/></EaseIn>)", 12.5f},
      {R"(<EaseOut r="2"><MoveBy d="1" x="100"/></EaseOut>)", 100 * std::sqrt(0.5f)},
      {R"(<EaseInOut><MoveBy d="1" x="100"/></EaseInOut>)", 50},
      {R"(<EaseSineOut><MoveBy d="1" x="100"/></EaseSineOut>)", 100 * std::sin(0.25f * 3.14159265f)},
      {R"(<EaseQuadraticActionIn><MoveBy d="1" x="100"/></EaseQuadraticActionIn>)", 25},
      {R"(<EaseCubicActionIn><MoveBy d="1" x="100"/></EaseCubicActionIn>)", 12.5f},
      {R"(<EaseBezierAction p0="0" p1="0" p2="1" p3="1"><MoveBy d="1" x="100"/></EaseBezierAction>)", 50},
  };
  std::string xml;
  int i = 0;
  for (const Case& c : cases) xml += "<Action name=\"e" + std::to_string(i++) + "\">" + c.xml + "</Action>\n";
  QMKitActionReader r;
  ASSERT_TRUE(loadText(r, xml));
  std::vector<kit::Node*> nodes;
  for (i = 0; i < static_cast<int>(std::size(cases)); ++i) nodes.push_back(runCopy(r, "e" + std::to_string(i)));
  advance(0.5);
  for (i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].xml);
    EXPECT_NEAR(nodes[i]->getPositionX(), cases[i].xAtHalf, 0.05f);
  }
  // An ease changes the path through time but not the end, so after the full second the moves must
  // all have covered 100.
  advance(0.5);
  for (kit::Node* n : nodes) EXPECT_NEAR(n->getPositionX(), 100, kTol);
}

TEST_F(QMKitActionReaderFileTest, EaseKindsAndFallbacks) {
  QMKitActionReader r;
  ASSERT_TRUE(loadText(r, R"(
<Action name="elastic"><RepeatForever><EaseElasticOut><MoveBy d="1" x="1"/></EaseElasticOut></RepeatForever></Action>
<Action name="bezier"><RepeatForever><EaseBezierAction p0="0.1" p1="0.2" p2="0.3" p3="0.4"><MoveBy d="1"/></EaseBezierAction></RepeatForever></Action>
<Action name="back"><RepeatForever><EaseBackInOut><MoveBy d="1"/></EaseBackInOut></RepeatForever></Action>
<Action name="unknown"><RepeatForever><EaseWobble><MoveBy d="1" x="1"/></EaseWobble></RepeatForever></Action>
<Action name="instant"><RepeatForever><EaseOut><Place x="1"/></EaseOut></RepeatForever></Action>
<Action name="childless"><RepeatForever><EaseOut/></RepeatForever></Action>
)"));
  auto* elastic = innerOf<kit::ActionEase>(r, "elastic");
  ASSERT_NE(elastic, nullptr);
  EXPECT_EQ(elastic->getKind(), kit::EaseKind::ElasticOut);
  // The element names no period, so this is the default the reader fills in.
  EXPECT_NEAR(elastic->getParam(0), 0.3f, 1e-6);

  auto* bezier = innerOf<kit::ActionEase>(r, "bezier");
  ASSERT_NE(bezier, nullptr);
  EXPECT_EQ(bezier->getKind(), kit::EaseKind::Bezier);
  // The values 0.1 to 0.4 differ from each other, so a swapped or repeated parameter would be
  // noticed.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(bezier->getParam(i), 0.1f * (i + 1), 1e-6);

  auto* back = innerOf<kit::ActionEase>(r, "back");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getKind(), kit::EaseKind::BackInOut);

  // An unknown ease, or one without a timed child, is a sine ease around the empty step.
  for (const char* name : {"unknown", "instant", "childless"}) {
    SCOPED_TRACE(name);
    auto* ease = innerOf<kit::ActionEase>(r, name);
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->getKind(), kit::EaseKind::SineIn);
    EXPECT_EQ(ease->getDuration(), 0);
  }
}

// "open" and "sparkle" are both due at 0.5 s, as the Spawn begins when the delay ends, and "close"
// at 1.0 s when the Spawn's scaling is over. The CallFunc without an event reports nothing.
const char* kChest = R"(
<Action name="chest">
  <DelayTime d="0.5"/><CallFunc event="open"/>
  <Spawn><ScaleTo d="0.5" s="2"/><CallFunc event="sparkle"/></Spawn>
  <CallFunc/>
  <CallFunc event="close"/>
</Action>
<Action name="other"><CallFunc event="other"/></Action>
)";

TEST_F(QMKitActionReaderFileTest, EventsInsideASpawnComeOnceAtTheirTime) {
  QMKitActionReader r;
  ASSERT_TRUE(loadText(r, kChest));
  std::vector<std::string> events;
  r.setCallback("chest", [&](const std::string& e) { events.push_back(e); });
  r.setCallback("chest", QMKitActionReader::Callback());  // ignored
  kit::Node* n = runCopy(r, "chest");
  // This copy fires an event of its own, but no callback is set for "other". Its event must not
  // reach the callback of "chest".
  runCopy(r, "other");

  // 29 frames are about 0.483 s, just short of the delay. The 30th reaches 0.5 s and must bring
  // both events in that same frame.
  frames(29);
  EXPECT_TRUE(events.empty());
  frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"open", "sparkle"}));
  advance(0.25);
  EXPECT_NEAR(n->getScale(), 1.5f, kTol);
  advance(0.25);
  // "sparkle" is not repeated when the Spawn ends, although the Spawn goes on for 0.5 s after the
  // event step is done.
  EXPECT_EQ(events, (std::vector<std::string>{"open", "sparkle", "close"}));
  EXPECT_NEAR(n->getScale(), 2, kTol);
}

TEST_F(QMKitActionReaderFileTest, CallbackMayDestroyTheReader) {
  auto reader = std::make_unique<QMKitActionReader>();
  ASSERT_TRUE(loadText(*reader, kChest));
  std::vector<std::string> events;
  // The callback destroys the reader that is calling it, so the running step has to finish without
  // the reader or its stored callback. "sparkle" and "close" come later, find no reader and are
  // dropped.
  reader->setCallback("chest", [&](const std::string& e) {
    events.push_back(e);
    reader.reset();
  });
  runCopy(*reader, "chest");
  advance(1.0);
  EXPECT_EQ(events, (std::vector<std::string>{"open"}));
}
TEST_F(QMKitActionReaderFileTest, EmptyOrEndlessPartsBecomeTheEmptyStep) {
  QMKitActionReader r;
  // In "endlessPart" the RepeatForever sits inside a Sequence, not directly under Action, so it
  // does not take over the whole action. A sequence could never get past it, hence it shrinks to
  // nothing and the following move starts at once.
  ASSERT_TRUE(loadText(r, R"(
<Action name="emptyParts"><Sequence/><Spawn/><Repeat n="3"/><MoveBy d="1" x="10"/></Action>
<Action name="endlessPart"><Sequence><RepeatForever><MoveBy d="1" x="5"/></RepeatForever></Sequence><MoveBy d="1" x="10"/></Action>
<Action name="instantLoop"><RepeatForever><Place x="3" y="4"/></RepeatForever></Action>
)"));
  for (const char* name : {"emptyParts", "endlessPart"}) {
    SCOPED_TRACE(name);
    auto* a = dynamic_cast<kit::FiniteTimeAction*>(r.getAction(name));
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->getDuration(), 1, kTol);
    kit::Node* n = addNode();
    n->runAction(a);
    // The empty parts take no time, so half of the 1 s move has run and x is 5.
    advance(0.5);
    EXPECT_NEAR(n->getPositionX(), 5, kTol);
  }
  // An instant cannot be repeated forever: the empty step is, instead.
  auto* inner = innerOf<kit::MoveBy>(r, "instantLoop");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->getDuration(), 0);
  EXPECT_EQ(inner->getDelta(), kit::Vec2(0, 0));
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
  capture->runAction(kit::MoveBy::create(3.0f / 60.0f, kit::Vec2(30, 0)));
  // The move lasts three frames, so x goes 10, 20, 30 and a fourth call reports the finish. The
  // two frames left over would reveal extra calls.
  frames(6);
  ASSERT_EQ(seen.size(), 4u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(seen[k].first, 10.0f * (k + 1), 0.01);
    EXPECT_FALSE(seen[k].second);
  }
  EXPECT_TRUE(seen[3].second);
  EXPECT_EQ(target->getChildrenCount(), 0u);
  // The movement appeared on the node given to the listener, while the target has stayed where it
  // was.
  EXPECT_EQ(target->getPositionX(), 0);
  EXPECT_EQ(QMActionCapture::create(nullptr), nullptr);
}

// A kit test: its tear-down empties the autorelease pool that holds the row.
using QMValueNodeTest = qmtest::KitTest;

TEST_F(QMValueNodeTest, CarriesNamedTextsAndNumbers) {
  // The row is never added to a scene or parent, so this reference is what keeps it and its
  // children alive.
  kit::RefPtr<kit::Node> row(kit::Node::create());
  row->addChild(QMValueNode::create("pet_id", "10001"));
  row->addChild(QMValueNode::create("index", 7));
  kit::Node* plain = kit::Node::create();
  plain->setName("plain");
  row->addChild(plain);
  // Lookup goes by child name and then by type. A child of the right name that is no QMValueNode,
  // a missing child and a null parent all lead to the empty result, "" or 0, and not to an error.
  EXPECT_EQ(QMValueNode::getStringFromNode(row.get(), "pet_id"), "10001");
  EXPECT_EQ(QMValueNode::getIntFromNode(row.get(), "index"), 7);
  EXPECT_EQ(QMValueNode::getStringFromNode(row.get(), "plain"), "");
  EXPECT_EQ(QMValueNode::getIntFromNode(row.get(), "missing"), 0);
  EXPECT_EQ(QMValueNode::getStringFromNode(nullptr, "pet_id"), "");
  auto* v = dynamic_cast<QMValueNode*>(row->getChildByName("index"));
  // Text and number are kept apart: after both setters the node returns "x" as its text and 9 as
  // its number, so neither overwrites or converts the other.
  v->setString("x");
  v->setInt(9);
  EXPECT_EQ(QMValueNode::getStringFromNode(row.get(), "index"), "x");
  EXPECT_EQ(QMValueNode::getIntFromNode(row.get(), "index"), 9);
}

}  // namespace
