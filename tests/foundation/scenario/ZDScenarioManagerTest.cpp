/*
 * Runs small XML and CSV scripts through a scenario manager and checks how the steps act on nodes
 * in a scene, what makes a script pause, and when it ends. The fixture sets up a scene, a manager
 * and a registered widget called "box", and records custom commands in `customs` and finish
 * callbacks in `finished`. A typical test loads a script, calls start(), lets frames, touches or
 * nextAction() move it on, and then compares the nodes with those records. The fixture's listener
 * does not call nextAction(), so a custom command halts the script and serves as a marker of how
 * far it got. The later tests delete the manager from its own callbacks or while a step is still
 * waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/scenario/ZDScenarioManager.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/utils/QMUtilsPlayback.h"
#include "kit/Clock.h"
#include "kit/Director.h"
#include "kit/FileUtils.h"
#include "kit/Label.h"
#include "kit/Log.h"
#include "kit/Scene.h"
#include "kit/Sprite.h"
#include "kit/armature/Armature.h"
#include "kit/ui/GUIReader.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextAtlas.h"
#include "kit/ui/TextBMFont.h"
#include "kit/ui/Widget.h"
#include "tests/support/AssetSamples.h"
#include "tests/support/AssetTestFixture.h"
#include "tests/support/TouchInput.h"
#include "tests/support/ZipFixture.h"
#include "tests/support/foundation/SoundSupport.h"

using namespace kit;
namespace fs = std::filesystem;

namespace {

// One step and whether the script goes on past it.
struct StepCase {
  // An XML fragment without a marker; expectGoesOn() appends that.
  const char* step;
  bool goesOn;
};

class ZDScenarioManagerTest : public qmtest::AssetTest {
 protected:
  // The base set-up comes first, then the scene, then the manager that is built on it. The
  // listener records the call without advancing, so a script stays on a custom command until the
  // test calls nextAction().
  void SetUp() override {
    AssetTest::SetUp();
    scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    manager = std::make_unique<ZDScenarioManager>(scene);
    manager->setCustomActionListener([this](const std::string& name, const ZDScenarioManager::Params& p) {
      customs.push_back(name);
      lastParams = p;
    });
    box = makeWidget("box", Vec2(100, 100));
  }
  // Destroys the manager ahead of the base clean-up. Some tests have already deleted it by then,
  // which is fine because resetting an empty unique_ptr does nothing.
  void TearDown() override {
    manager.reset();
    AssetTest::TearDown();
  }
  // A 100 x 100 widget with its corner at `at`, added to the scene and registered.
  ui::Widget* makeWidget(const std::string& name, const Vec2& at) {
    auto* w = ui::Widget::create();
    // With the anchor at zero, the position is the corner and not the centre. A widget at (100,
    // 100) therefore covers 100 to 200 on both axes: a touch at (150, 150) hits it and one at
    // (300, 300) misses.
    w->setAnchorPoint(Vec2(0, 0));
    w->setContentSize(Size(100, 100));
    w->setPosition(at);
    scene->addChild(w);
    manager->addNodeName(w, name);
    return w;
  }
  // Writes the script to a folder of its own and loads it from there.
  void load(const std::string& xml) {
    // Later calls overwrite the same file, so a test that loads twice depends on the file being
    // read again.
    const fs::path file = tempDir() / "scripts" / "Scenario.xml";
    qmtest::writeFile(file, xml);
    manager->loadFromXMLFile(file.string());
  }
  // Adds to `finished` without clearing it. A test that starts several scripts either resets the
  // counter itself or expects the running total.
  void start() {
    manager->run([this] { ++finished; });
  }
  // Runs each step followed by a custom marker and checks whether the marker
  // is reached within a few frames.
  void expectGoesOn(const std::vector<StepCase>& cases) {
    // The cases share one manager, so default targets, registered names and added nodes carry over
    // from one case to the next; mind the order when adding cases.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.step);
      customs.clear();
      load(std::string(c.step) + "<custom_after/>");
      start();
      // Gives steps that wait for a movement time to end before the marker is judged missing.
      frames(30);
      // The marker halts the script, so it is recorded at most once per case.
      EXPECT_EQ(customs.size(), c.goesOn ? 1u : 0u);
    }
  }
  void tap(const Vec2& p) {
    qmtest::touchDown(p);
    // The fake clock has to be moved by hand; without this the press and the release would fall on
    // the same instant.
    clock.advanceMillis(50);
    qmtest::touchUp(p);
  }

  kit::Scene* scene = nullptr;
  kit::clock::FakeClock clock;
  std::unique_ptr<ZDScenarioManager> manager;
  ui::Widget* box = nullptr;
  // Names of the custom commands in the order they were reached.
  std::vector<std::string> customs;
  // Parameters of the latest custom command, replaced as a whole each time.
  ZDScenarioManager::Params lastParams;
  // Number of finish callbacks so far, summed over the runs of a test.
  int finished = 0;
};

// --- loading --------------------------------------------------------------------------

std::set<std::string> entriesOf(const fs::path& dir) {
  // Lists direct children and does not descend into subfolders. A set makes two listings
  // comparable, since directory iteration has no fixed order.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Has two effects to check: the box disappears, and the marker shows that the script went on past
// that step.
const char* kHideScript = "<hide tg=\"box\"/><custom_done/>";

// Covers both sources with a usable and an unusable writable folder, four runs in all. Comparing
// the folder listing before and after the load catches a leftover file; the unusable folder
// catches one that is written and removed again.
TEST_F(ZDScenarioManagerTest, ScriptsLoadFromArchiveOrFileWithoutTemporaryFiles) {
  const fs::path zip = tempDir() / "arc" / "arc01.zip";
  ASSERT_TRUE(qmtest::makeZip(zip, {{"ScenarioPrologue.xml", kHideScript}}, qmtest::ZipOptions("pw-5678")));
  qmtest::writeFile(tempDir() / "plain" / "ScenarioPrologue.xml", kHideScript);

  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; what they need comes
    // in as arguments.
    void (*load)(ZDScenarioManager&, const fs::path& dir);
  } cases[] = {
      {"archive",
       [](ZDScenarioManager& m, const fs::path& d) {
         m.loadFromXMLFileOfZip((d / "arc" / "arc01.zip").string(), "ScenarioPrologue.xml", "pw-5678");
       }},
      {"plain file",
       [](ZDScenarioManager& m, const fs::path& d) {
         m.loadFromXMLFile((d / "plain" / "ScenarioPrologue.xml").string());
       }},
  };
  // A writable folder that nothing can be written into: a script that went
  // through a file there would not load.
  qmtest::writeFile(tempDir() / "not-a-folder", "");
  const std::string unwritable = (tempDir() / "not-a-folder" / "w").string();
  for (const bool writable : {true, false}) {
    FileUtils::getInstance()->setWritablePath(writable ? tempDir().string() : unwritable);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (writable ? "" : ", unwritable folder"));
      // A new manager per case, so a script left by the previous case cannot pass for a successful
      // load.
      ZDScenarioManager m(scene);
      m.addNodeName(box, "box");
      m.setCustomActionListener([this](const std::string& name, const ZDScenarioManager::Params&) {
        customs.push_back(name);
      });
      // The previous case hid the box, so it must be shown again for the check after the run to
      // mean anything.
      box->setVisible(true);
      customs.clear();
      const std::set<std::string> before = entriesOf(tempDir());
      c.load(m, tempDir());
      EXPECT_EQ(entriesOf(tempDir()), before);
      EXPECT_EQ(m.getFormat(), "xml");
      // Both steps take effect inside run(), before any frame passes. The script then halts on the
      // marker, so the finish callback has nothing to do here.
      m.run([] {});
      EXPECT_FALSE(box->isVisible());
      EXPECT_EQ(customs, std::vector<std::string>{"custom_done"});
    }
  }
}

// Each failure is tried twice: on a new manager, whose format must stay empty, and on one with a
// script loaded, which must still run that script afterwards.
TEST_F(ZDScenarioManagerTest, UnreadableScriptsLeaveTheLoadedOneInPlace) {
  const fs::path zip = tempDir() / "arc01.zip";
  ASSERT_TRUE(qmtest::makeZip(zip, {{"Scenario.xml", "<custom_other/>"}, {"Empty.xml", ""}},
                              qmtest::ZipOptions("pw-5678")));
  qmtest::writeFile(tempDir() / "Empty.xml", "");
  struct Case {
    const char* what;
    void (*load)(ZDScenarioManager&, const std::string& zip, const fs::path& dir);
  } cases[] = {
      {"wrong password",
       [](ZDScenarioManager& m, const std::string& z, const fs::path&) {
         m.loadFromXMLFileOfZip(z, "Scenario.xml", "nope");
       }},
      {"missing entry",
       [](ZDScenarioManager& m, const std::string& z, const fs::path&) {
         // Differs from the stored entry in its first letter alone, so entry names are matched
         // with regard to case.
         m.loadFromXMLFileOfZip(z, "scenario.xml", "pw-5678");
       }},
      {"missing archive",
       [](ZDScenarioManager& m, const std::string&, const fs::path& d) {
         m.loadFromXMLFileOfZip((d / "none.zip").string(), "Scenario.xml", "pw-5678");
       }},
      {"missing file",
       [](ZDScenarioManager& m, const std::string&, const fs::path& d) {
         m.loadFromXMLFile((d / "none.xml").string());
       }},
      {"empty file",
       [](ZDScenarioManager& m, const std::string&, const fs::path& d) {
         // A file of zero bytes counts as unreadable and keeps the old script, unlike a file
         // holding just an XML comment, which loads as an empty script.
         m.loadFromXMLFile((d / "Empty.xml").string());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZDScenarioManager fresh(scene);
    c.load(fresh, zip.string(), tempDir());
    EXPECT_EQ(fresh.getFormat(), "");

    // Loads a good script first, then lets the bad load follow. Reaching "custom_done" shows that
    // the good one survived.
    load(kHideScript);
    c.load(*manager, zip.string(), tempDir());
    customs.clear();
    start();
    EXPECT_EQ(customs, std::vector<std::string>{"custom_done"});
  }
  // Failed reads are silent, in contrast to parse errors, which write a log line.
  EXPECT_EQ(kit::logsink::lines().size(), 0u);
}

// Content that can be read but not parsed does replace the loaded script, and what remains is a
// script without steps.
TEST_F(ZDScenarioManagerTest, ParseErrorsAreLoggedAndLeaveAnEmptyScript) {
  const fs::path zip = tempDir() / "arc01.zip";
  ASSERT_TRUE(qmtest::makeZip(zip, {{"Broken.xml", "<show tg=\"box\"><hide>"}}, qmtest::ZipOptions("pw")));
  load(kHideScript);
  // Cleared right before the load, so the count of one below covers this load alone.
  kit::logsink::clear();
  manager->loadFromXMLFileOfZip(zip.string(), "Broken.xml", "pw");
  // The line names the entry, the line and the error code, never the text
  // of what may be a decrypted entry.
  ASSERT_EQ(kit::logsink::lines().size(), 1u);
  const std::string line = kit::logsink::lines().front();
  EXPECT_NE(line.find("Broken.xml"), std::string::npos) << line;
  EXPECT_NE(line.find("XML_ERROR"), std::string::npos) << line;
  EXPECT_NE(line.find("line 1"), std::string::npos) << line;
  for (const char* text : {"show", "hide", "box"}) EXPECT_EQ(line.find(text), std::string::npos) << line;
  // The script loaded earlier would have recorded "custom_done". Finishing at once with nothing
  // recorded shows that it is gone.
  start();
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(customs.empty());

  kit::logsink::clear();
  // The closing tag does not match the open one. The format is still set to "xml", because the
  // file was read even though parsing failed.
  load("<wait msec=\"1\"></hide>");
  EXPECT_TRUE(kit::logsink::contains("XML_ERROR"));
  EXPECT_EQ(manager->getFormat(), "xml");
}

// The first row names the columns and later rows hold a command with its parameters. The row
// ",box," has no command and is passed over: the text step after it still runs and the script
// finishes.
TEST_F(ZDScenarioManagerTest, CsvScriptsRunTheirRows) {
  box->setVisible(false);
  auto* label = Label::create();
  scene->addChild(label);
  manager->addNodeName(label, "msg");
  qmtest::writeFile(tempDir() / "s.csv",
                    "アクション,tg,val\n"
                    "show,box,\n"
                    ",box,\n"
                    "text,msg,hello\n");
  manager->loadFromFile((tempDir() / "s.csv").string());
  EXPECT_EQ(manager->getFormat(), "csv");
  start();
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(label->getString(), "hello");
  EXPECT_EQ(finished, 1);

  // Custom commands do not reach the listener in this form: the script stops.
  qmtest::writeFile(tempDir() / "c.csv", "アクション,tg\ncustom_x,\nhide,box\n");
  manager->loadFromFile((tempDir() / "c.csv").string());
  // Back to zero, so that the check below shows this run did not finish.
  finished = 0;
  start();
  EXPECT_TRUE(customs.empty());
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(finished, 0);

  // A header alone is an empty script; a missing file changes nothing.
  qmtest::writeFile(tempDir() / "h.csv", "アクション,tg\n");
  manager->loadFromFile((tempDir() / "h.csv").string());
  start();
  EXPECT_EQ(finished, 1);
  // The script with the header alone stays loaded, so the next start finishes once more and the
  // total goes from 1 to 2.
  manager->loadFromFile((tempDir() / "none.csv").string());
  start();
  EXPECT_EQ(finished, 2);
}

// --- running --------------------------------------------------------------------------

TEST_F(ZDScenarioManagerTest, StepsAdvanceOnTimersAndTheListenersNextAction) {
  box->setVisible(false);
  // The XML comment is no step. The wait ends between the two checks, at 0.45 s and 0.55 s, after
  // which the show and the custom step run together.
  load("<!-- intro --><wait msec=\"500\"/><show tg=\"box\"/><custom_point x=\"3\"/>");
  start();
  advance(0.45);
  EXPECT_FALSE(box->isVisible());
  advance(0.1);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(customs, std::vector<std::string>{"custom_point"});
  EXPECT_EQ(qm_mapAt(lastParams, "x"), "3");
  EXPECT_EQ(finished, 0);
  // The custom step was the last one, so moving on from it ends the script and calls the finish
  // callback.
  manager->nextAction();
  EXPECT_EQ(finished, 1);
}

// Steps that go on at once, also through the listener's nextAction(), run in
// a loop: a long script needs no deep stack, and each step is found in
// constant time.
TEST_F(ZDScenarioManagerTest, LongScriptsOfStepsThatGoOnAtOnceRunToTheEnd) {
  constexpr int kSteps = 100000;
  int nexts = 0;
  // Calls nextAction() from inside the listener, while the manager is still busy with that very
  // step. If each such call ran the next step itself, 50000 of them would nest on the stack.
  manager->setCustomActionListener([&](const std::string&, const ZDScenarioManager::Params&) {
    ++nexts;
    manager->nextAction();
  });
  std::string xml;
  std::string csv = "アクション,tg\n";
  // Each round adds two steps to both scripts, so kSteps / 2 rounds give 100000 steps.
  for (int i = 0; i < kSteps / 2; ++i) {
    xml += "<hide tg=\"box\"/><custom_next/>";
    csv += "hide,box\nshow,box\n";
  }
  qmtest::writeFile(tempDir() / "long.csv", csv);
  const struct {
    const char* what;
    std::function<void()> load;
    // Expected listener calls: every second XML step is a custom one, which makes 50000, while the
    // CSV script has none.
    int nexts;
  } cases[] = {
      {"xml", [&] { load(xml); }, kSteps / 2},
      {"csv", [&] { manager->loadFromFile((tempDir() / "long.csv").string()); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.load();
    nexts = 0;
    finished = 0;
    const auto begin = std::chrono::steady_clock::now();
    start();
    // A generous limit meant to catch quadratic cost, not to measure speed. Finding each step by
    // walking from the first would take about 100000 * 100000 / 2, or 5 billion, visits.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(nexts, c.nexts);
    // At the end the index equals the number of steps, one past the last valid index.
    EXPECT_EQ(manager->getStepIndex(), kSteps);
  }
}

// No script and an empty script are different states. Without a script neither run() nor
// nextAction() reports a finish; an empty one has reached its end as soon as it starts.
TEST_F(ZDScenarioManagerTest, RunWithoutScriptNeverFinishesAndAnEmptyScriptFinishesAtOnce) {
  start();
  manager->nextAction();
  EXPECT_EQ(finished, 0);
  load("<!-- nothing but a comment -->");
  start();
  EXPECT_EQ(finished, 1);
}

// With neither text nor attribute the key is absent rather than empty, and the value from the step
// before does not linger.
TEST_F(ZDScenarioManagerTest, ElementTextIsTheValParameterUnlessAnAttributeSetsIt) {
  load("<custom_a>hello</custom_a><custom_b val=\"attr\">text</custom_b><custom_c/>");
  start();
  EXPECT_EQ(qm_mapAt(lastParams, "val"), "hello");
  manager->nextAction();
  EXPECT_EQ(qm_mapAt(lastParams, "val"), "attr");
  manager->nextAction();
  EXPECT_EQ(lastParams.count("val"), 0u);
}

TEST_F(ZDScenarioManagerTest, MissingTargetsStopSomeCommandsAndNotOthers) {
  // The outcome depends on the command, not on a common rule: fadeout stops on an unknown node
  // while fadein and fadeto go on. "box:ghost" has a known first part and an unknown child. The
  // text steps stand before setDefaultTextTarget and no default is set at that point, so they have
  // nothing to fall back to.
  expectGoesOn({
      {"<show tg=\"ghost\"/>", false},
      {"<hide tg=\"ghost\"/>", false},
      {"<moveto tg=\"ghost\" x=\"1\"/>", false},
      {"<moveby tg=\"ghost\" x=\"1\"/>", false},
      {"<fadeout tg=\"ghost\" dur=\"100\"/>", false},
      {"<text tg=\"ghost\">t</text>", false},
      {"<text tg=\"box\">a widget that shows no text</text>", false},
      {"<wait_touch_began tg=\"ghost\"/>", false},
      {"<wait_tap tg=\"ghost\"/>", false},
      {"<show tg=\"box:ghost\"/>", false},
      {"<fadein tg=\"ghost\" dur=\"100\"/>", true},
      {"<fadeto tg=\"ghost\" dur=\"100\" op=\"3\"/>", true},
      {"<setOpacity tg=\"ghost\" op=\"3\"/>", true},
      {"<setSize tg=\"ghost\" w=\"3\"/>", true},
      {"<flipx tg=\"ghost\" on=\"1\"/>", true},
      {"<flipy tg=\"ghost\" on=\"1\"/>", true},
      {"<setDefaultTouchTarget tg=\"ghost\"/>", true},
      {"<setDefaultTextTarget tg=\"ghost\"/>", true},
      {"<no_such_command/>", false},
  });
  // A custom command without listener stops as well.
  manager->setCustomActionListener(nullptr);
  load("<custom_x/><show tg=\"box\"/>");
  // Hidden beforehand, so the show step would give itself away if the script got past the custom
  // command.
  box->setVisible(false);
  finished = 0;
  start();
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(finished, 0);
}

TEST_F(ZDScenarioManagerTest, NodeCommandsChangeTheirTarget) {
  auto* sprite = Sprite::create();
  scene->addChild(sprite);
  manager->addNodeName(sprite, "spr");
  // The moves add up: (10, 20) and then (+5, -5) give (15, 15). An opacity of 300 is cut to 255,
  // and a height of 40.5 keeps its fraction. The flips use different axes on the two nodes, so a
  // mix-up of axis or target would show.
  load("<moveto tg=\"box\" dur=\"0\" x=\"10\" y=\"20\"/>"
       "<moveby tg=\"box\" x=\"5\" y=\"-5\"/>"
       "<setOpacity tg=\"box\" op=\"300\"/>"
       "<fadeto tg=\"spr\" dur=\"0\" op=\"40\"/>"
       "<setSize tg=\"box\" w=\"30\" h=\"40.5\"/>"
       "<flipx tg=\"box\" on=\"1\"/>"
       "<flipy tg=\"box\" on=\"0\"/>"
       "<flipy tg=\"spr\" on=\"1\"/>"
       "<hide tg=\"box\"/>"
       "<custom_end/>");
  start();
  frames(1);
  EXPECT_EQ(box->getPosition(), Vec2(15, 15));
  EXPECT_EQ(box->getOpacity(), 255);
  EXPECT_EQ(sprite->getOpacity(), 40);
  EXPECT_EQ(box->getContentSize(), Size(30, 40.5f));
  EXPECT_TRUE(box->isFlippedX());
  EXPECT_FALSE(box->isFlippedY());
  EXPECT_TRUE(sprite->isFlippedY());
  EXPECT_FALSE(sprite->isFlippedX());
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(customs.size(), 1u);
}

// Moves and fades with a duration do not hold the script. The marker is reached inside start()
// while the box is still at its old place, and the movement follows as time passes.
TEST_F(ZDScenarioManagerTest, TimedMovesAndFadesRunWhileTheScriptGoesOn) {
  load("<moveto tg=\"box\" dur=\"500\" x=\"300\" y=\"100\"/>"
       "<fadeout tg=\"box\" dur=\"500\"/>"
       "<custom_next/>");
  start();
  EXPECT_EQ(customs.size(), 1u);
  EXPECT_EQ(box->getPosition(), Vec2(100, 100));
  advance(0.6);
  EXPECT_EQ(box->getPosition(), Vec2(300, 100));
  EXPECT_EQ(box->getOpacity(), 0);

  // Continues from the state left above, at (300, 100) and opacity 0. The missing y counts as no
  // change, so the box ends at (250, 100).
  load("<moveby tg=\"box\" dur=\"500\" x=\"-50\"/><fadein tg=\"box\" dur=\"200\"/>");
  start();
  // The finish does not wait for actions that are still running on the nodes.
  EXPECT_EQ(finished, 1);
  advance(0.6);
  EXPECT_EQ(box->getPosition(), Vec2(250, 100));
  EXPECT_EQ(box->getOpacity(), 255);
}

TEST_F(ZDScenarioManagerTest, TextGoesToEveryKindOfTextNodeOrTheDefaultTarget) {
  auto* text = ui::Text::create();
  auto* label = Label::create();
  auto* atlas = ui::TextAtlas::create();
  auto* bmfont = ui::TextBMFont::create();
  for (Node* n : std::vector<Node*>{text, label, atlas, bmfont}) scene->addChild(n);
  manager->addNodeName(text, "text");
  manager->addNodeName(label, "label");
  manager->addNodeName(atlas, "atlas");
  manager->addNodeName(bmfont, "bmfont");
  // The label is written three times: "t2", then "fallback" through the default target, then
  // "ghostly". The last one shows that with a default set, an unknown name goes to the default
  // instead of stopping the script.
  load("<text tg=\"text\">t1</text><text tg=\"label\">t2</text>"
       "<text tg=\"atlas\">t3</text><text tg=\"bmfont\">t4</text>"
       "<setDefaultTextTarget tg=\"label\"/><text>fallback</text><text tg=\"ghost\">ghostly</text>"
       "<custom_end/>");
  start();
  EXPECT_EQ(text->getString(), "t1");
  EXPECT_EQ(atlas->getString(), "t3");
  EXPECT_EQ(bmfont->getString(), "t4");
  EXPECT_EQ(label->getString(), "ghostly");
  EXPECT_EQ(manager->getDefaultTextTarget(), label);
  EXPECT_EQ(customs.size(), 1u);
}

// The step gives the name without an extension and the request is made for "SE_001.aac". The
// script goes on without waiting for the sound.
TEST_F(ZDScenarioManagerTest, PlaySeRequestsTheEffect) {
  qmtest::startSoundWithEffectsOn(tempDir())->setScene(scene);
  load("<play_se name=\"SE_001\"/><custom_end/>");
  start();
  EXPECT_EQ(QMSoundManager::getInstance()->pendingEffects().count("SE_001.aac"), 1u);
  EXPECT_EQ(customs.size(), 1u);
  QMSoundManager::createInstance();
}

// --- layout animations and armatures ------------------------------------------------

TEST_F(ZDScenarioManagerTest, LayoutActionsPlayPauseAndStopByLayoutAndName) {
  qmtest::writeFile(tempDir() / "Home.ExportJson", qmtest::homeLayoutJson());
  ui::Widget* home = ui::GUIReader::getInstance()->widgetFromJsonFile((tempDir() / "Home.ExportJson").string());
  ASSERT_NE(home, nullptr);
  scene->addChild(home);
  Node* ok = home->getChildByName("g_ok");
  ASSERT_NE(ok, nullptr);
  // The layout is addressed by its file name without the extension and was not registered with
  // addNodeName(). An unknown layout, an unknown action and empty attributes are passed over, as
  // reaching "custom_end" shows.
  load("<play_action json=\"Home\" action=\"出現\"/><custom_playing/>"
       "<pause_action json=\"Home\" action=\"出現\"/><custom_paused/>"
       "<stop_action json=\"Home\" action=\"出現\"/>"
       "<play_action json=\"Nothing\" action=\"出現\"/><stop_action json=\"Home\" action=\"ない\"/>"
       "<pause_action json=\"\" action=\"\"/><custom_end/>");
  start();
  EXPECT_EQ(customs, std::vector<std::string>{"custom_playing"});
  EXPECT_TRUE(qm_isUIPlaying("Home.ExportJson", "出現"));
  // Stops part of the way through the animation, so that a pause can be told from both a start and
  // an end position.
  frames(15);
  const Vec2 halfway = ok->getPosition();
  EXPECT_GT(halfway.x, 0);
  EXPECT_LT(halfway.x, 100);
  // Runs the pause step and halts on "custom_paused". The 15 frames after it would move the node
  // on if the animation were still playing.
  manager->nextAction();
  frames(15);
  EXPECT_EQ(ok->getPosition(), halfway);
  // Runs the stop step and then those that match nothing, up to the last marker.
  manager->nextAction();
  EXPECT_FALSE(qm_isUIPlaying("Home.ExportJson", "出現"));
  EXPECT_EQ(customs.back(), "custom_end");
}

TEST_F(ZDScenarioManagerTest, ArmaturesAreAddedRegisteredAndPlayed) {
  FileUtils::getInstance()->addSearchPath(tempDir().string());
  qmtest::writeFile(tempDir() / "Miner.ExportJson", qmtest::minerArmatureJson());
  qmtest::writeFile(tempDir() / "miner0.plist", qmtest::minerAtlasPlist());
  qmtest::writeFile(tempDir() / "miner0.png", qmtest::pngBytes(64, 32));

  // Without nowait the script waits for the movement to end; with nowait="1" it goes on at once.
  // The new armature is registered under its name attribute, which is how the later steps find it.
  load("<addArmature name=\"Miner\" parent=\"box\"/>"
       "<playArmature tg=\"Miner\" animation=\"dig\" d=\"0\" loop=\"0\"/><custom_dug/>"
       "<playArmature tg=\"Miner\" animation=\"walk\" nowait=\"1\"/><custom_walking/>"
       "<playArmature tg=\"Miner\" animation=\"walk\"/><custom_looped/>");
  start();
  auto* miner = dynamic_cast<armature::Armature*>(manager->getNode("Miner"));
  ASSERT_NE(miner, nullptr);
  EXPECT_EQ(miner->getParent(), box);
  EXPECT_NE(miner->getBone("pick"), nullptr);
  EXPECT_EQ(miner->getAnimation()->getCurrentMovementID(), "dig");
  // "dig" ends on the sixth frame: nothing is recorded after five, and the marker follows one
  // frame later.
  frames(5);
  EXPECT_TRUE(customs.empty());
  frames(1);
  EXPECT_EQ(customs, std::vector<std::string>{"custom_dug"});

  manager->nextAction();
  EXPECT_EQ(customs.back(), "custom_walking");
  EXPECT_EQ(miner->getAnimation()->getCurrentMovementID(), "walk");
  frames(9);  // loops go by without advancing the script
  EXPECT_EQ(customs.size(), 2u);

  // Waiting on a looping movement goes on at every loop.
  manager->nextAction();
  frames(3);
  EXPECT_EQ(customs.back(), "custom_looped");
  EXPECT_EQ(finished, 0);
  // Nobody calls nextAction() here. The listener for the looping movement is still active, so the
  // next loop, three frames on, moves the script past the marker and to its end.
  frames(3);
  EXPECT_EQ(finished, 1);
}

TEST_F(ZDScenarioManagerTest, ArmatureStepsWithoutTheirNodesOrMovements) {
  FileUtils::getInstance()->addSearchPath(tempDir().string());
  qmtest::writeFile(tempDir() / "Miner.ExportJson", qmtest::minerArmatureJson());
  load("<addArmature name=\"Miner\" parent=\"box\"/>");
  start();
  ASSERT_NE(manager->getNode("Miner"), nullptr);
  // An armature without a data file is still created, empty, and added. A missing movement such as
  // "fly" stops the script if it is waited for, because no end is reported, but does no harm with
  // nowait.
  expectGoesOn({
      {"<addArmature name=\"\" parent=\"box\"/>", false},
      {"<addArmature name=\"Miner\" parent=\"ghost\"/>", false},
      {"<addArmature name=\"Nobody\" parent=\"box\"/>", true},
      {"<playArmature tg=\"box\" animation=\"dig\" nowait=\"1\"/>", false},
      {"<playArmature tg=\"ghost\" animation=\"dig\" nowait=\"1\"/>", false},
      {"<playArmature tg=\"Miner\" animation=\"fly\"/>", false},
      {"<playArmature tg=\"Miner\" animation=\"fly\" nowait=\"1\"/>", true},
  });
  // The steps with an empty name or an unknown parent added nothing.
  EXPECT_EQ(box->getChildrenCount(), 2u);  // Miner and the empty Nobody
}

// --- touches --------------------------------------------------------------------------

TEST_F(ZDScenarioManagerTest, WaitTouchBeganAdvancesOnTheFirstTouchStart) {
  int earlier = 0;
  // The waiting step takes over the widget's listener, so this one gets no call, and after the
  // touch the widget has no listener left.
  box->addTouchEventListener([&](Ref*, ui::Widget::TouchEventType) { ++earlier; });
  load("<wait_touch_began tg=\"box\"/><custom_touched/>");
  start();
  // Nothing in the test enabled touches; the step did so itself.
  EXPECT_TRUE(box->isTouchEnabled());
  qmtest::touchDown(Vec2(300, 300));  // outside
  qmtest::touchUp(Vec2(300, 300));
  EXPECT_TRUE(customs.empty());
  qmtest::touchDown(Vec2(150, 150));
  // Checked before the release, since the start of the touch is what counts here.
  EXPECT_EQ(customs.size(), 1u);
  qmtest::touchUp(Vec2(150, 150));
  qmtest::touchDown(Vec2(150, 150));
  qmtest::touchUp(Vec2(150, 150));
  EXPECT_EQ(customs.size(), 1u);
  EXPECT_EQ(earlier, 0);
  EXPECT_FALSE(box->hasTouchEventListener());

  // A node that is no widget never advances.
  auto* plain = Node::create();
  scene->addChild(plain);
  manager->addNodeName(plain, "plain");
  customs.clear();
  load("<wait_touch_began tg=\"plain\"/><custom_touched/>");
  start();
  qmtest::touchDown(Vec2(150, 150));
  qmtest::touchUp(Vec2(150, 150));
  EXPECT_TRUE(customs.empty());
}

TEST_F(ZDScenarioManagerTest, WaitTapAdvancesOnOneTapOfTheTargetOrTheDefaultTarget) {
  ui::Widget* other = makeWidget("other", Vec2(300, 300));
  box->setTouchEnabled(true);  // as the layout's buttons are
  other->setTouchEnabled(true);
  // The second wait names no target and so uses the default set just before it.
  load("<wait_tap tg=\"box\"/><custom_1/>"
       "<setDefaultTouchTarget tg=\"other\"/><wait_tap/><custom_2/>");
  start();
  qmtest::touchDown(Vec2(150, 150));
  EXPECT_TRUE(customs.empty());  // not before the touch ends
  clock.advanceMillis(50);
  qmtest::touchUp(Vec2(150, 150));
  EXPECT_EQ(customs, std::vector<std::string>{"custom_1"});
  // Leaves the marker, sets the default target and arms the second wait, all within this call.
  manager->nextAction();
  EXPECT_EQ(manager->getDefaultTouchTarget(), other);
  tap(Vec2(150, 150));  // the first target no longer advances
  EXPECT_EQ(customs.size(), 1u);
  tap(Vec2(350, 350));
  EXPECT_EQ(customs, (std::vector<std::string>{"custom_1", "custom_2"}));
  tap(Vec2(350, 350));
  EXPECT_EQ(customs.size(), 2u);
}

// --- node names -----------------------------------------------------------------------

TEST_F(ZDScenarioManagerTest, NodeNamesAndPaths) {
  // The two inner nodes are not registered. They are found by the names set on them, starting from
  // the registered "box".
  auto* child = ui::Widget::create();
  child->setName("child");
  auto* grandchild = ui::Widget::create();
  grandchild->setName("leaf");
  child->addChild(grandchild);
  box->addChild(child);

  EXPECT_EQ(manager->getNode("box"), box);
  EXPECT_EQ(manager->getNode("box:child"), child);
  EXPECT_EQ(manager->getNode("box:child:leaf"), grandchild);
  // Each part of a path must be a direct child of the one before; "leaf" is a grandchild of the
  // box and is not searched for deeper down.
  EXPECT_EQ(manager->getNode("box:leaf"), nullptr);
  EXPECT_EQ(manager->getNode(""), nullptr);

  // The first registration of a name wins; names with ":" are refused.
  manager->addNodeName(child, "box");
  EXPECT_EQ(manager->getNode("box"), box);
  manager->addNodeName(child, "a:b");
  EXPECT_EQ(manager->getNode("a:b"), nullptr);
  EXPECT_EQ(manager->getNode("a"), nullptr);

  // Looking up a name before it is registered does not hold the name.
  EXPECT_EQ(manager->getNode("late"), nullptr);
  EXPECT_EQ(manager->getNode("later:child"), nullptr);
  manager->addNodeName(child, "late");
  manager->addNodeName(grandchild, "later");
  EXPECT_EQ(manager->getNode("late"), child);
  EXPECT_EQ(manager->getNode("later"), grandchild);

  // A script that refers to a name before the owner registers it.
  box->setVisible(false);
  auto* late = Node::create();
  late->setVisible(false);
  scene->addChild(late);
  // setOpacity goes on when its target is unknown, so "pending" has already been looked up once in
  // vain when the script halts for the registration. The show step must then find the node.
  load("<setOpacity tg=\"pending\" op=\"1\"/><custom_register/><show tg=\"pending\"/><custom_end/>");
  start();
  manager->addNodeName(late, "pending");
  manager->nextAction();
  EXPECT_TRUE(late->isVisible());
  EXPECT_EQ(customs.back(), "custom_end");
}

// --- lifetime -------------------------------------------------------------------------

TEST_F(ZDScenarioManagerTest, TwoManagersAdvanceOnlyTheirOwnScripts) {
  ui::Widget* second = makeWidget("second", Vec2(300, 300));
  // Shares the scene with the fixture's manager but has its own names, script and timer.
  ZDScenarioManager other(scene);
  other.addNodeName(second, "second");
  int otherFinished = 0;
  qmtest::writeFile(tempDir() / "other.xml", "<wait msec=\"1000\"/><hide tg=\"second\"/>");
  other.loadFromXMLFile((tempDir() / "other.xml").string());
  load("<wait msec=\"200\"/><hide tg=\"box\"/><wait_tap tg=\"box\"/>");
  start();
  other.run([&] { ++otherFinished; });
  // After 0.3 s the 200 ms wait is over and the 1000 ms wait is not. A timer that reached the
  // wrong manager would hide "second" too early.
  advance(0.3);
  EXPECT_FALSE(box->isVisible());
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(other.getStepIndex(), 0);
  advance(0.8);
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(otherFinished, 1);
  EXPECT_EQ(finished, 0);
  // Index 2 is wait_tap, counted from zero after the wait and the hide. It stays there because the
  // other manager's finish has no effect on it.
  EXPECT_EQ(manager->getStepIndex(), 2);
}

TEST_F(ZDScenarioManagerTest, ManagerMayBeDeletedByItsFinishCallbackOrBeforeItsTimersFire) {
  load("<show tg=\"box\"/>");
  // The manager is destroyed while its own run() is still on the stack, so run() must not touch
  // its members after the callback.
  manager->run([this] { manager.reset(); });
  EXPECT_EQ(manager, nullptr);

  // Deleted by a step in the middle of a run of steps that go on at once.
  manager = std::make_unique<ZDScenarioManager>(scene);
  // Names and listeners belong to one manager, so a new one needs them again.
  manager->addNodeName(box, "box");
  manager->setCustomActionListener([this](const std::string&, const ZDScenarioManager::Params&) {
    manager.reset();
  });
  // The box still being visible shows that the loop stopped after the deletion and did not go on
  // to the hide step.
  load("<show tg=\"box\"/><custom_quit/><hide tg=\"box\"/>");
  start();
  EXPECT_EQ(manager, nullptr);
  EXPECT_TRUE(box->isVisible());

  manager = std::make_unique<ZDScenarioManager>(scene);
  manager->addNodeName(box, "box");
  load("<wait msec=\"100\"/><hide tg=\"box\"/>");
  start();
  manager->setCustomActionListener(nullptr);
  manager.reset();
  // Passes the moment at which the 100 ms wait would have ended; a timer still alive would reach
  // the deleted manager.
  advance(0.2);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(finished, 0);

  manager = std::make_unique<ZDScenarioManager>(scene);
  manager->addNodeName(box, "box");
  box->setTouchEnabled(true);
  load("<wait_tap tg=\"box\"/><hide tg=\"box\"/>");
  start();
  manager.reset();
  // The box is still in the scene and takes touches, so a listener left behind by the deleted
  // manager would be called here.
  tap(Vec2(150, 150));
  EXPECT_TRUE(box->isVisible());
}

TEST_F(ZDScenarioManagerTest, AWaitingStepMayEndInAFinishCallbackThatDeletesTheManager) {
  // The timer's and the tap's next step reach the end; the finish deletes
  // the manager while the step loop still runs.
  for (const char* script : {"<wait msec=\"100\"/>", "<wait_tap tg=\"box\"/>"}) {
    SCOPED_TRACE(script);
    manager = std::make_unique<ZDScenarioManager>(scene);
    manager->addNodeName(box, "box");
    box->setTouchEnabled(true);
    load(script);
    manager->run([this] {
      // Counts before deleting, since the callback itself may go away with the manager.
      ++finished;
      manager.reset();
    });
    // For the first script the timer brings the end and the tap finds no manager. For the second
    // the time passes without effect and the tap brings the end. Both loops therefore finish once,
    // which gives 2.
    advance(0.2);
    tap(Vec2(150, 150));
    EXPECT_EQ(manager, nullptr);
  }
  EXPECT_EQ(finished, 2);
}

TEST_F(ZDScenarioManagerTest, HasStepsTellsAScriptWithStepsFromNoneLoadedOrEmpty) {
  EXPECT_FALSE(manager->hasSteps()) << "nothing loaded";
  load("<!-- nothing but a comment -->");
  EXPECT_FALSE(manager->hasSteps());
  load("<broken");
  EXPECT_FALSE(manager->hasSteps()) << "a parse error leaves no step";
  load("<show tg=\"box\"/>");
  EXPECT_TRUE(manager->hasSteps());
  // The one data row has empty cells and gives no step, and it replaces the script with a step
  // loaded just before.
  qmtest::writeFile(tempDir() / "steps.csv", std::string("アクション,tg\n,\n"));
  manager->loadFromFile((tempDir() / "steps.csv").string());
  EXPECT_FALSE(manager->hasSteps()) << "rows without a command";
  qmtest::writeFile(tempDir() / "steps.csv", std::string("アクション,tg\nshow,box\n"));
  manager->loadFromFile((tempDir() / "steps.csv").string());
  EXPECT_TRUE(manager->hasSteps());
}

}  // namespace
