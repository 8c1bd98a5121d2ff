// The prologue: its script over the layout, the blinking "next" cue, and the
// end tap that hands the tutorial loadout to the dig through the bridge.
#include <gmock/gmock.h>

#include "StartUpFixture.h"
#include "data/ZDPlayData.h"
#include "shell/ZDScenePrologue.h"

using namespace qmtest;

namespace {

class PrologueTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    startToTitle();
    ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_PLAY, [] {
      kit::Scene* scene = kit::Scene::create();
      kit::Node* node = kit::Node::create();
      node->setName("Dig");
      scene->addChild(node);
      return scene;
    });
    replaceScene(ZDScenePrologue::scene());
    ASSERT_TRUE(runUntil([this] { return onScene("ZDScenePrologue"); }));
  }
  void TearDown() override {
    ZDSceneBridge::setSceneMaker(ZDSceneBridge::SCENE_TYPE_PLAY, {});
    StartUpTest::TearDown();
  }
  kit::Node* widget(const std::string& name) const { return find(layer(), name); }
  // The cue's visibility at each tenth of a second over `seconds`.
  std::string cueTrace(double seconds) {
    std::string trace;
    for (int i = 0; i < seconds * 10; ++i) {
      trace += widget("g_plg_next_icon")->isVisible() ? '#' : '.';
      steps(0.1);
    }
    return trace;
  }
};

TEST_F(PrologueTest, TheScriptShowsItsPagesWithABlinkingCue) {
  EXPECT_EQ(textOf(widget("g_plg_text")), "むかしむかし、星の奥深くに眠る鉱石がありました。");
  EXPECT_FALSE(widget("dummy")->isVisible());
  // 0.7 s shown, 0.7 s hidden, over and over, until the page is tapped
  // (looked at between the switches).
  steps(0.05);
  EXPECT_EQ(cueTrace(2.8), "#######.......#######.......");
  tapNode(widget("g_plg_bg"));
  steps(0.1);
  EXPECT_EQ(textOf(widget("g_plg_text")), "あなたの採掘の旅が、いま始まります。");
  steps(0.1);
  EXPECT_EQ(sceneName(), "ZDScenePrologue");
}

TEST_F(PrologueTest, TheTapAfterTheScriptHandsTheTutorialToTheDig) {
  ZDPlayData::getInstance()->petIds = {10010};
  ZDPlayData::getInstance()->petGrowRanks = {3};
  for (int page = 0; page < 2; ++page) {
    tapNode(widget("g_plg_bg"));
    steps(0.2);
  }
  EXPECT_EQ(sceneName(), "ZDScenePrologue");  // the script has ended; the next tap leaves
  tapNode(widget("g_plg_bg"));
  ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneBridge"); }));
  ZDPlayData* play = ZDPlayData::getInstance();
  EXPECT_EQ(play->fieldId, "100001");
  EXPECT_EQ(play->toolIds, std::vector<int>{7010});
  EXPECT_TRUE(play->petIds.empty());
  EXPECT_TRUE(play->petGrowRanks.empty());
  ASSERT_TRUE(runUntil([this] { return onScene("Dig"); }, 5));
}

}  // namespace
