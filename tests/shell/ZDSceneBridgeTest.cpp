// The bridge: its scene types, the tip of the heavy scenes and the wait for
// a tap when the player touched the screen while the next scene was built.
#include <gmock/gmock.h>

#include <random>
#include <string>
#include <vector>

#include "StartUpFixture.h"
#include "shell/ZDSceneTips.h"

using namespace qmtest;

namespace {

class BridgeTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    startToTitle();
  }
  void TearDown() override {
    ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_PLAY, {});
    ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_HOME, {});
    StartUpTest::TearDown();
  }
  // A maker of a plain scene whose layer has the name; `during` runs while
  // the scene is built.
  static ZDSceneBridge::SceneMaker maker(const std::string& name, std::function<void()> during = {}) {
    return [name, during] {
      if (during) during();
      kit::Scene* scene = kit::Scene::create();
      kit::Node* node = kit::Node::create();
      node->setName(name);
      scene->addChild(node);
      return scene;
    };
  }
  static kit::Node* tipsWindow() { return find(layer(), "Ui_Tips"); }
};

TEST_F(BridgeTest, LightScenesReplaceTheBridgeAtOnceWithoutATip) {
  for (const auto& [type, next] : std::vector<std::pair<int, std::string>>{
           {ZDSceneBridge::SCENE_TYPE_TITLE, "ZDSceneTitle"}, {ZDSceneBridge::SCENE_TYPE_PROLOGUE, "ZDScenePrologue"},
           {ZDSceneBridge::SCENE_TYPE_SPLASH, "ZDSceneSplashScreen"}}) {
    SCOPED_TRACE(next);
    replaceScene(ZDSceneBridge::scene(type));
    ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneBridge"); }));
    EXPECT_FALSE(shown(tipsWindow()));
    ASSERT_TRUE(runUntil([this, next = next] { return onScene(next); }, 5));
  }
}

TEST_F(BridgeTest, AHeavySceneShowsATipAndFollowsWithoutATapWhenNotTouched) {
  ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_PLAY, maker("Dig"));
  replaceScene(ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_PLAY));
  ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneBridge"); }));
  EXPECT_TRUE(shown(tipsWindow()));
  // Only the tips of weight above 0 are drawn, the first row of an id counting.
  const std::string body = textOf(find(layer(), "g_tips_body"));
  EXPECT_NE(body, "");
  EXPECT_NE(body, "重みが0のヒントは出ません");
  ASSERT_TRUE(runUntil([this] { return onScene("Dig"); }, 5));
}

// The bridges of one process share one generator: each bridge's tip is the
// draw after the one before, not the start of a sequence of its own.
TEST_F(BridgeTest, BridgesInARowDrawConsecutiveTips) {
  // A seed whose draws differ from one to the next, with the rarer tip among
  // them, so that a fresh sequence per bridge would show other tips.
  ZDSceneTips tips;
  ASSERT_TRUE(tips.load());
  const int bridges = 8;
  std::vector<std::string> expected;
  for (unsigned seed = 1; seed < 1000; ++seed) {
    std::mt19937 generator(seed);
    std::vector<std::string> bodies(bridges);
    std::string title;
    for (std::string& body : bodies) tips.pick(generator, title, body);
    int changes = 0;
    for (int i = 1; i < bridges; ++i) changes += bodies[size_t(i)] != bodies[size_t(i) - 1];
    if (changes >= 4) {
      ZDSceneBridge::seedTips(seed);
      expected = bodies;
      break;
    }
  }
  ASSERT_FALSE(expected.empty());
  ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_PLAY, maker("Dig"));
  ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_HOME, maker("Home"));
  std::vector<std::string> shownTips;
  for (int i = 0; i < bridges; ++i) {
    const bool play = i % 2 == 0;
    replaceScene(ZDSceneBridge::scene(play ? ZDSceneBridge::SCENE_TYPE_PLAY : ZDSceneBridge::SCENE_TYPE_HOME));
    ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneBridge"); }));
    shownTips.push_back(textOf(find(layer(), "g_tips_body")));
    ASSERT_TRUE(runUntil([this, play] { return onScene(play ? "Dig" : "Home"); }, 5));
  }
  EXPECT_EQ(shownTips, expected);
}

TEST_F(BridgeTest, ATouchDuringTheBuildWaitsForOneMoreTap) {
  // A touch made while the main thread builds arrives once the build is over.
  ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_HOME, maker("Home", [] {
                                 kit::Director::getInstance()->getScheduler()->runOnMainThread([] {
                                   touchDown(kit::Vec2(270, 480));
                                   touchUp(kit::Vec2(270, 480));
                                 });
                               }));
  replaceScene(ZDSceneBridge::scene(ZDSceneBridge::SCENE_TYPE_HOME));
  ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneBridge"); }));
  ASSERT_TRUE(runUntil([] { return shown(find(layer(), "g_bridge_tap_next")); }, 5));
  steps(3);
  EXPECT_EQ(sceneName(), "ZDSceneBridge");
  tapNode(find(layer(), "g_bridge_bg"));
  ASSERT_TRUE(runUntil([this] { return onScene("Home"); }, 5));
}

TEST_F(BridgeTest, ATypeWithoutASceneLeavesTheBridgeOnScreen) {
  for (int type : std::vector<int>{ZDSceneBridge::SCENE_TYPE_HOME /* no maker */, 7, -1}) {
    SCOPED_TRACE(type);
    replaceScene(ZDSceneBridge::scene(type));
    ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneBridge"); }));
    steps(2);
    EXPECT_EQ(sceneName(), "ZDSceneBridge");
  }
}

}  // namespace
