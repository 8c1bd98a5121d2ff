/*
 * Reads layouts from JSON files and from archive entries and checks the node trees and animations
 * they give. The JSON tests write a layout and its atlas to the temporary folder, read them with
 * GUIReader and add the root to the running scene; animations are then fetched by file name and
 * advanced with frames(). The binary tests pack JSON with binaryLayout into an archive with a
 * password, point the loaders at it and use CSLoader, which answers a failure with an empty node
 * or timeline where GUIReader gives null.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "kit/ArchiveSettings.h"
#include "kit/Director.h"
#include "kit/Log.h"
#include "kit/Scene.h"
#include "kit/SpriteFrameCache.h"
#include "kit/ui/Button.h"
#include "kit/ui/CSLoader.h"
#include "kit/ui/GUIReader.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/LayoutAnimation.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "tests/support/AssetTestFixture.h"
#include "tests/support/AssetSamples.h"

namespace {

using kit::ui::Widget;

// Holds a single 8 × 8 frame, which is why the tests expect a sprite frame count of 1 once a
// layout has been read, or 0 when atlases are skipped.
const char* kAtlas = R"(<plist version="1.0"><dict><key>frames</key><dict>
  <key>star.png</key><dict><key>frame</key><string>{{0,0},{8,8}}</string></dict></dict></dict></plist>)";

class LayoutReaderTest : public qmtest::AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    // readHome adds its roots to this scene, so it has to exist before a test reads a layout.
    scene_ = kit::Scene::create();
    kit::Director::getInstance()->runWithScene(scene_);
  }
  // Writes the layout under ui/ in the temporary folder and reads it.
  Widget* readHome(const std::string& json) {
    qmtest::writeFile(tempDir() / "ui/Home.ExportJson", json);
    // Written before the read, because reading the layout also loads its atlas.
    qmtest::writeFile(tempDir() / "ui/home_ui.plist", kAtlas);
    Widget* w = kit::ui::GUIReader::getInstance()->widgetFromJsonFile((tempDir() / "ui/Home.ExportJson").string());
    // A null result is passed on untouched, so tests can check for refused layouts.
    if (w) scene_->addChild(w);
    return w;
  }
  kit::Scene* scene_ = nullptr;
};

TEST_F(LayoutReaderTest, BuildsTheWidgetTreeWithItsProperties) {
  Widget* root = readHome(qmtest::homeLayoutJson());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getContentSize(), kit::Size(540, 960));
  auto* title = root->getChildByName<kit::ui::Text>("g_title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->getTag(), 7);
  EXPECT_EQ(title->getString(), "s013");
  EXPECT_EQ(title->getFontSize(), 24);
  EXPECT_EQ(title->getFontName(), "fonts/round.ttf");
  EXPECT_EQ(title->getLocalZOrder(), 3);
  auto* ok = root->getChildByName<kit::ui::Button>("g_ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->getTitleText(), "OK");
  // The image path is resolved against the folder of the layout file.
  EXPECT_EQ(ok->getNormalTexture(), (tempDir() / "ui/img/btn.png").string());
  EXPECT_TRUE(ok->isTouchEnabled());
  EXPECT_FALSE(ok->isVisible());
  EXPECT_EQ(ok->getActionTag(), 41);
  auto* pic = root->getChildByName<kit::ui::ImageView>("pic");
  ASSERT_NE(pic, nullptr);
  auto* star = pic->getChildByName<kit::ui::ImageView>("star");
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->getTextureFile(), "star.png");  // sprite frames keep their name
  EXPECT_EQ(star->getTextureResType(), kit::ui::ImageView::TextureResType::PLIST);
  auto* list = root->getChildByName<kit::ui::ListView>("g_list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->getItems().size(), 2u);
  EXPECT_EQ(list->getItem(1)->getName(), "model_list_row");
  ASSERT_NE(list->getItemModel(), nullptr);
  EXPECT_EQ(list->getItemModel()->getName(), "row_model");
  kit::Node* plain = root->getChildByName("plain");
  ASSERT_NE(plain, nullptr);
  // The tree may also hold plain nodes that are not widgets, and these can have widgets as
  // children.
  EXPECT_EQ(dynamic_cast<Widget*>(plain), nullptr);
  EXPECT_NE(plain->getChildByName<kit::ui::Text>("inner"), nullptr);
  EXPECT_EQ(kit::SpriteFrameCache::getInstance()->getSpriteFrameCount(), 1u);
}

TEST_F(LayoutReaderTest, VersionChoosesTheReader) {
  // The last part counts as a whole number and not digit by digit: 0.2.49 still goes to the older
  // reader and 0.2.50 to the newer one.
  struct Case {
    const char* version;
    bool newer;
  } cases[] = {{"", false}, {"0.2.5", false}, {"0.2.49", false}, {"0.2.50", true}, {"0.3.0", true}, {"1.0.0", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Widget* root = readHome(qmtest::homeLayoutJson(c.version));
    ASSERT_NE(root, nullptr);
    // (270, 240) is 50 and 25 percent of the 540 × 960 root; the older reader keeps the plain
    // position (10, 20).
    auto* title = root->getChildByName<Widget>("g_title");
    // The newer reader places by percent and keeps the custom property.
    EXPECT_EQ(title->getPosition(), c.newer ? kit::Vec2(270, 240) : kit::Vec2(10, 20));
    EXPECT_EQ(title->getCustomProperty(), c.newer ? "kind=title" : "");
  }
  // The middle part counts in hundreds: "0.2.5" gives 2 × 100 + 5 = 205. A missing part counts as
  // 0, so "0.3" gives 300, and text without a number gives 0.
  EXPECT_EQ(kit::ui::layoutVersionNumber("0.2.5"), 205);
  EXPECT_EQ(kit::ui::layoutVersionNumber("0.3"), 300);
  EXPECT_EQ(kit::ui::layoutVersionNumber("junk"), 0);
}

TEST_F(LayoutReaderTest, SkipSwitchLeavesTheLayoutAtlasesOut) {
  kit::LoaderSettings::shared().layoutReader.qmIsSkipLoadingTextures = true;
  // The layout itself must still be read; the switch leaves out only its sprite frames.
  ASSERT_NE(readHome(qmtest::homeLayoutJson()), nullptr);
  EXPECT_EQ(kit::SpriteFrameCache::getInstance()->getSpriteFrameCount(), 0u);
}

TEST_F(LayoutReaderTest, UnreadableLayoutsGiveNull) {
  // In order: no text, a cut text, a list where an object belongs, a widget that is no object, and
  // a root whose class is Node.
  for (const char* text : {"", "{", "[1, 2]", R"({"widget": 3})", R"({"widget": {"class": "Node"}})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(readHome(text), nullptr);
  }
  EXPECT_EQ(kit::ui::GUIReader::getInstance()->widgetFromJsonFile("missing.ExportJson"), nullptr);
}

TEST_F(LayoutReaderTest, ValuesOfTheWrongKindOrRangeAreReadSafely) {
  // Numbers beyond the int range end at its limits: 1e300 and 3e9 become INT_MAX and -1e300
  // becomes INT_MIN. Colour parts match a cut to int followed by keeping the low byte: 1.5 gives
  // 1, 4e9 gives 255 and -2.5 gives 254. One text among the cap insets voids all four.
  Widget* root = readHome(R"({"widget": {"class": "Layout", "tag": 1e300, "z_order": -1e300,
      "action_tag": 3e9, "opacity": 1e20, "color": [1.5, 4e9, -2.5], "background_opacity": 1e300,
      "children": [{"class": "ImageView", "name": "img", "cap_insets": [1, "2", 3, 4]},
                   {"class": "TextAtlas", "name": "atlas", "item_width": 1e300, "item_height": -1e300}]},
    "animations": [{"name": "far", "timelines": [{"action_tag": 3e9, "frames": [
       {"frame": -1e300, "opacity": 0}, {"frame": 30, "opacity": 255}]}]}]})");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getTag(), INT_MAX);
  EXPECT_EQ(root->getLocalZOrder(), INT_MIN);
  EXPECT_EQ(root->getActionTag(), INT_MAX);
  EXPECT_EQ(root->getColor(), kit::Color3B(1, 255, 254));
  ASSERT_NE(root->getChildByName("img"), nullptr);
  EXPECT_EQ(root->getChildByName<kit::ui::ImageView>("img")->getCapInsets(), kit::Rect());
  kit::ui::LayoutAnimation* far = kit::ui::LayoutAnimationManager::getInstance()->getActionByName("Home.ExportJson", "far");
  ASSERT_NE(far, nullptr);
  // The first key lies at a huge negative frame and the last at 30, so after two frames the
  // animation must still be running.
  far->play();
  frames(2);
  EXPECT_TRUE(far->isPlaying());

  struct Case {
    const char* version;
    int number;
  } versions[] = {{"99999999999.0.0", INT_MAX}, {"-99999999999", INT_MIN}, {"1.99999999999", INT_MAX}};
  // A part that is too large holds the result at the end of the int range instead of wrapping
  // round, even when the part before it is small.
  for (const Case& c : versions) EXPECT_EQ(kit::ui::layoutVersionNumber(c.version), c.number) << c.version;
}

// A widget chain `levels` deep (each level an object and its children array).
std::string chainLayout(int levels) {
  // Each level opens two brackets. chainLayout(1) gives {"widget": {"class": "Layout", "name":
  // "link", "children": [{}]}}, and the outer object and the innermost {} add two more, so 200
  // levels nest 402 deep and 300 levels 602.
  std::string json = R"({"widget": )";
  for (int i = 0; i < levels; ++i) json += R"({"class": "Layout", "name": "link", "children": [)";
  json += "{}";
  for (int i = 0; i < levels; ++i) json += "]}";
  return json + "}";
}

TEST_F(LayoutReaderTest, DeeplyNestedLayoutsAreRefused) {
  // The accepted depth ends somewhere between the two chains. Nesting in a member that is no part
  // of the widget counts as well, so the third case is refused despite its valid widget. The last
  // name ends in an escaped quote, which must not be taken for the end of the text.
  struct Case {
    std::string json;
    bool read;
  } cases[] = {
      {chainLayout(200), true},
      {chainLayout(300), false},
      {R"({"widget": {}, "extra": )" + std::string(100000, '[') + std::string(100000, ']') + "}", false},
      // Brackets inside texts do not count.
      {R"({"widget": {"name": ")" + std::string(100000, '[') + R"(\""}})", true},
  };
  for (const Case& c : cases) {
    // Shortened because some of these texts are over 100000 characters long.
    SCOPED_TRACE(c.json.substr(0, 60));
    EXPECT_EQ(readHome(c.json) != nullptr, c.read);
    useArchiveEverywhere(makeArchive({{"Deep.csb", qmtest::binaryLayout(c.json)}}, "deep-pw"), "deep-pw");
    // The same JSON goes through the binary path and must get the same verdict. Every readable
    // case names its root, so an empty name marks the empty node of a refusal.
    EXPECT_EQ(!kit::ui::CSLoader::createNode("Deep.csb")->getName().empty(), c.read);  // else an empty node
    // Drops the archive settings made for this case before the next one is read from a plain file.
    kit::LoaderSettings::shared().reset();
  }
}

TEST_F(LayoutReaderTest, NamedAnimationPlaysToItsEndAndCallsBack) {
  Widget* root = readHome(qmtest::homeLayoutJson());
  ASSERT_NE(root, nullptr);
  auto* manager = kit::ui::LayoutAnimationManager::getInstance();
  EXPECT_EQ(manager->getActionByName("Home.ExportJson", "消える"), nullptr);
  EXPECT_EQ(manager->getActionByName("Other.ExportJson", "出現"), nullptr);
  kit::ui::LayoutAnimation* show = manager->getActionByName("ui/Home.ExportJson", "出現");
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show, manager->getActionByName("Home.ExportJson", "出現"));  // keyed by the file's last part
  Widget* ok = root->getChildByName<Widget>("g_ok");
  // Moved off the start position so the check after play() shows that the first key is applied at
  // once, before any frame is stepped.
  ok->setPosition(kit::Vec2(5, 5));
  int ended = 0;
  show->play([&] { ++ended; });
  EXPECT_TRUE(show->isPlaying());
  EXPECT_EQ(ok->getPosition(), kit::Vec2(0, 0));
  frames(9);
  EXPECT_FALSE(ok->isVisible());
  frames(6);  // frame 15 of 30
  EXPECT_TRUE(ok->isVisible());
  // Half way from (0, 0) to (100, 200) is (50, 100).
  EXPECT_NEAR(ok->getPositionX(), 50, 0.01);
  EXPECT_NEAR(ok->getPositionY(), 100, 0.01);
  // Half of 255 is 127.5, so either way of rounding is accepted.
  EXPECT_NEAR(ok->getOpacity(), 128, 1);
  // 9 + 6 + 14 = 29 frames, one short of the end; the next frame finishes the animation and runs
  // the callback.
  frames(14);
  EXPECT_EQ(ended, 0);
  frames(1);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(show->isPlaying());
  EXPECT_EQ(ok->getPosition(), kit::Vec2(100, 200));
  // Stepping on past the end must not run the callback a second time.
  frames(40);
  EXPECT_EQ(ended, 1);
}

TEST_F(LayoutReaderTest, StopPauseAndLoop) {
  Widget* root = readHome(qmtest::homeLayoutJson());
  auto* manager = kit::ui::LayoutAnimationManager::getInstance();
  kit::ui::LayoutAnimation* show = manager->getActionByName("Home.ExportJson", "出現");
  Widget* ok = root->getChildByName<Widget>("g_ok");
  int ended = 0;
  show->play([&] { ++ended; });
  frames(6);
  show->pause();
  // Kept to show that ten frames under pause move nothing and that resume() goes on from this
  // place.
  const kit::Vec2 paused = ok->getPosition();
  frames(10);
  EXPECT_EQ(ok->getPosition(), paused);
  show->resume();
  frames(3);
  EXPECT_GT(ok->getPositionX(), paused.x);
  show->stop();
  EXPECT_FALSE(show->isPlaying());
  // More frames than the animation has left. The end callback stays silent, because stop() is not
  // the same as reaching the end.
  frames(60);
  EXPECT_EQ(ended, 0);

  kit::ui::LayoutAnimation* shake = manager->getActionByName("Home.ExportJson", "ゆれる");
  ASSERT_NE(shake, nullptr);
  shake->play([&] { ++ended; });
  frames(3);
  // At half way the eased progress is 0.5 squared = 0.25, so the rotation is a quarter of 12,
  // which is 3.
  EXPECT_NEAR(ok->getRotation(), 12 * 0.25, 0.01);  // rate-2 ease-in at half way
  // A looping animation has no end, so it is still playing after 60 more frames and its callback
  // has not run.
  frames(60);
  EXPECT_TRUE(shake->isPlaying());
  EXPECT_EQ(ended, 0);
}

// --- binary layouts ------------------------------------------------------------------

const char* kPanelChild = R"({"widget": {"class": "Layout", "name": "root", "size": [200, 100], "anchor": [0.5, 0.5],
  "children": [{"class": "Widget", "name": "child", "action_tag": 5, "position": [10, 10]},
               {"class": "ProjectNode", "name": "badge", "file": "Badge.csb"}]},
  "animations": [{"name": "slide", "timelines": [{"action_tag": 5, "frames": [
     {"frame": 0, "position": [0, 0]}, {"frame": 4, "position": [40, 0]}]}]}]})";

// The layout that the panel nests as "badge". Its dot is hidden at frame 0 and shown at frame 2,
// so visibility alone tells whether the nested timeline runs.
const char* kBadge = R"({"widget": {"class": "Widget", "name": "badge_root", "children": [
    {"class": "Widget", "name": "dot", "action_tag": 9}]},
  "animations": [{"name": "blink", "timelines": [{"action_tag": 9, "frames": [
     {"frame": 0, "visible": false}, {"frame": 2, "visible": true}]}]}]})";

// Serves the layouts from an archive. The third entry holds the panel's JSON without the binary
// wrapping, so a test can ask for an entry that exists but is no binary layout.
class BinaryLayoutTest : public LayoutReaderTest {
 protected:
  void SetUp() override {
    LayoutReaderTest::SetUp();
    zip_ = makeArchive({{"Panel.csb", qmtest::binaryLayout(kPanelChild)},
                        {"Badge.csb", qmtest::binaryLayout(kBadge)},
                        {"Plain.ExportJson", kPanelChild}},
                       "csb-pw");
    useArchiveEverywhere(zip_, "csb-pw");
  }
  std::string zip_;
};

TEST_F(BinaryLayoutTest, ModifiedSwitchOffsetsChildrenOfPanelsByTheParentAnchor) {
  // The panel measures 200 × 100 with anchor (0.5, 0.5), so its anchor point lies at (100, 50).
  // With the switch on, that is added to the child's (10, 10), giving (110, 60).
  struct Case {
    bool modified;
    kit::Vec2 child;
  } cases[] = {{false, kit::Vec2(10, 10)}, {true, kit::Vec2(110, 60)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modified);
    kit::LoaderSettings::shared().binaryLayoutReader.qmEnableModefied = c.modified;
    // Created anew in each pass, because the switch acts while the layout is being read.
    kit::Node* root = kit::ui::CSLoader::createNode("Panel.csb");
    ASSERT_NE(root->getChildByName("child"), nullptr);
    EXPECT_EQ(root->getChildByName("child")->getPosition(), c.child);
  }
}

TEST_F(BinaryLayoutTest, MissingOrForeignEntriesGiveEmptyNodesAndTimelines) {
  // One name that is absent, one that differs from an entry only in case, and one entry that is no
  // binary layout.
  for (const char* file : {"Missing.csb", "panel.csb", "Plain.ExportJson"}) {
    SCOPED_TRACE(file);
    kit::Node* node = kit::ui::CSLoader::createNode(file);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getChildrenCount(), 0u);
    kit::ui::ActionTimeline* t = kit::ui::CSLoader::createTimeline(file);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getAnimationCount(), 0u);
  }
  // Failed reads leave nothing in the timeline cache. They also log no assertion, unlike the
  // archive that cannot be opened below.
  EXPECT_EQ(kit::ui::CSLoader::getCachedTimelineCount(), 0u);
  EXPECT_FALSE(kit::logsink::contains("Assert failed"));

  kit::LoaderSettings::shared().timeline.setZipInfo((tempDir() / "gone.zip").string(), "csb-pw");
  EXPECT_EQ(kit::ui::CSLoader::createTimeline("Panel.csb")->getAnimationCount(), 0u);
  EXPECT_TRUE(kit::logsink::contains("Assert failed"));
}

TEST_F(BinaryLayoutTest, TimelineIsCachedAndPlaysOnItsNode) {
  kit::LoaderSettings::shared().timelineReader.qmEnableModefied = true;
  kit::Node* root = kit::ui::CSLoader::createNode("Panel.csb");
  scene_->addChild(root);
  kit::ui::ActionTimeline* t = kit::ui::CSLoader::createTimeline("Panel.csb");
  EXPECT_EQ(kit::ui::CSLoader::getCachedTimelineCount(), 2u);  // with the nested layout's
  EXPECT_NE(t, kit::ui::CSLoader::createTimeline("Panel.csb"));  // each call a copy
  ASSERT_TRUE(t->IsAnimationInfoExists("slide"));
  root->runAction(t);
  int ended = 0;
  t->setLastFrameCallFunc([&] { ++ended; });
  t->play("slide", false);
  // Frame 2 of 4 is half way from 0 to 40, so x is 20 + 100 = 120 and y is 0 + 50.
  frames(2);
  // Move frames are offset by the panel's anchor point in points (100, 50).
  EXPECT_NEAR(root->getChildByName("child")->getPositionX(), 120, 0.01);
  EXPECT_NEAR(root->getChildByName("child")->getPositionY(), 50, 0.01);
  frames(2);
  // Four frames in all reach the last key. As play() was told not to loop, the callback has run
  // once and the timeline stands still.
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(t->isPlaying());
}

TEST_F(BinaryLayoutTest, LayoutsNestedInThemselvesEndInAnEmptyNode) {
  // Builds a layout whose only child, "inner", stands for another layout file, so that files can
  // be made to refer to themselves or to each other.
  auto nesting = [](const char* name, const char* file) {
    return qmtest::binaryLayout(std::string(R"({"widget": {"class": "Widget", "name": ")") + name +
                                R"(", "children": [{"class": "ProjectNode", "name": "inner", "file": ")" + file +
                                R"("}]}})");
  };
  useArchiveEverywhere(makeArchive({{"Self.csb", nesting("self", "Self.csb")},
                                    {"Ping.csb", nesting("ping", "Pong.csb")},
                                    {"Pong.csb", nesting("pong", "Ping.csb")}},
                                   "loop-pw"),
                       "loop-pw");
  // A file that is already being read further up the chain gives an empty node. Self.csb meets
  // itself in its first "inner"; Ping.csb first reads Pong.csb, whose own "inner" would be
  // Ping.csb again, so the chain ends one level lower.
  struct Case {
    const char* file;
    int depth;  // nodes named "inner" until the empty one
  } cases[] = {{"Self.csb", 1}, {"Ping.csb", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    kit::Node* node = kit::ui::CSLoader::createNode(c.file);
    for (int level = 0; level < c.depth; ++level) {
      node = node->getChildByName("inner");
      ASSERT_NE(node, nullptr);
    }
    EXPECT_EQ(node->getChildrenCount(), 0u);
  }
  // A layout nested twice side by side is no cycle.
  useArchiveEverywhere(makeArchive({{"Pair.csb", qmtest::binaryLayout(R"({"widget": {"class": "Widget", "children": [
                                        {"class": "ProjectNode", "name": "a", "file": "Badge.csb"},
                                        {"class": "ProjectNode", "name": "b", "file": "Badge.csb"}]}})")},
                                    {"Badge.csb", qmtest::binaryLayout(kBadge)}},
                                   "pair-pw"),
                       "pair-pw");
  // Both children must be filled: only files open in the current chain count as a cycle, not files
  // that were merely read before.
  kit::Node* pair = kit::ui::CSLoader::createNode("Pair.csb");
  for (const char* name : {"a", "b"}) {
    ASSERT_NE(pair->getChildByName(name), nullptr) << name;
    EXPECT_NE(pair->getChildByName(name)->getChildByName("dot"), nullptr) << name;
  }
}

TEST_F(BinaryLayoutTest, NestedLayoutComesWithItsRunningTimeline) {
  kit::Node* root = kit::ui::CSLoader::createNode("Panel.csb");
  // The root has to be in the running scene for frames() to advance the nested timeline.
  scene_->addChild(root);
  kit::Node* badge = root->getChildByName("badge");
  ASSERT_NE(badge, nullptr);  // the nested root takes the project node's name
  ASSERT_NE(badge->getChildByName("dot"), nullptr);
  // The test runs no action itself; createNode has already put the nested layout's timeline on the
  // badge. It carries no tag of its own, so it is found under the invalid tag.
  auto* timeline = dynamic_cast<kit::ui::ActionTimeline*>(badge->getActionByTag(kit::Action::kInvalidTag));
  ASSERT_NE(timeline, nullptr);
  timeline->play("blink", false);
  // play() applies frame 0 at once, so the dot is hidden before any frame is stepped.
  EXPECT_FALSE(badge->getChildByName("dot")->isVisible());
  frames(2);
  EXPECT_TRUE(badge->getChildByName("dot")->isVisible());
}

}  // namespace
