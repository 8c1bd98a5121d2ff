#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BattleFixture.h"
#include "battle/ZDBattleDropRules.h"
#include "kit/armature/ArmatureDataManager.h"

namespace {

using Battle = ZDScenePlay::ImplBattle;

// A 5 x 5 grid written top row first: R red, B blue, G green, Y yellow,
// K black, M meat, 0 empty, "." a filler of green and yellow in a
// checkerboard, which never chains.
struct Grid {
  int ids[5][5] = {};
};
Grid gridOf(const std::vector<std::string>& rowsTopFirst) {
  Grid g;
  for (int r = 0; r < 5; ++r) {
    const std::string& line = rowsTopFirst[size_t(4 - r)];
    for (int c = 0; c < 5; ++c) {
      switch (line[size_t(c)]) {
        case 'R': g.ids[c][r] = 842; break;
        case 'B': g.ids[c][r] = 841; break;
        case 'G': g.ids[c][r] = 843; break;
        case 'Y': g.ids[c][r] = 840; break;
        case 'K': g.ids[c][r] = 850; break;
        case 'M': g.ids[c][r] = 400; break;
        case '0': g.ids[c][r] = 0; break;
        default: g.ids[c][r] = (c + r) % 2 ? 843 : 840;
      }
    }
  }
  return g;
}

class ZDScenePlayBattleChainsTest : public qmtest::BattleTest {
 protected:
  // The dig with a grid of these drops, the ball pool and a damage label
  // per attack colour.
  Battle* openWith(const std::vector<std::string>& rowsTopFirst) {
    Battle* battle = open();
    if (!battle) return nullptr;
    kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Anim_Drop.ExportJson");
    battle->createBattleField();
    battle->staticDropIndices.assign(5, 0);
    const Grid g = gridOf(rowsTopFirst);
    for (int c = 0; c < 5; ++c)
      for (int r = 0; r < 5; ++r)
        if (g.ids[c][r] != 0) battle->makeDropById(c, r, g.ids[c][r]);
    battle->createLightBallPool();
    for (int color : Battle::ATTACK_DROPS) {
      kit::ui::Layout* parent = kit::ui::Layout::create();
      parent->setPosition(kit::Vec2(100, 800));
      w("g_Anim_disp_pets_HUD")->addChild(parent);
      kit::ui::TextBMFont* label = kit::ui::TextBMFont::create("0", "");
      parent->addChild(label);
      battle->damageLabels[color] = label;
      battle->damageLabelPositions[color] = parent->getPosition();
    }
    return battle;
  }
  static int ballsShown(Battle* battle) {
    int shown = 0;
    for (kit::armature::Armature* ball : battle->lightBallPool) shown += ball->isVisible() ? 1 : 0;
    return shown;
  }
};

TEST_F(ZDScenePlayBattleChainsTest, ChainSearchOverTheVisibleGrid) {
  struct Case {
    const char* name;
    std::vector<std::string> grid;
    std::vector<size_t> sizes;
  };
  const Case cases[] = {
      {"four reds in an L", {".....", ".....", ".....", "R....", "RRR.."}, {4}},
      {"three in a row stay", {".....", ".....", ".....", ".....", "RRR.."}, {}},
      {"seven blacks stay", {".....", ".....", ".....", "KKK..", "KKKK."}, {}},
      {"eight blacks vanish", {".....", ".....", ".....", "KKKK.", "KKKK."}, {8}},
      {"two red groups", {"RRRR.", ".....", ".....", "RR...", "RRR.."}, {5, 4}},
      {"meat never chains", {".....", ".....", ".....", ".....", "MMMMM"}, {}},
      {"empty cells never chain", {"00000", "00000", "00000", "00000", "00000"}, {}},
  };
  for (const Case& c : cases) {
    const Grid g = gridOf(c.grid);
    std::vector<size_t> sizes;
    for (const ZDBattleChain& chain : zdbt_findChains(g.ids)) sizes.push_back(chain.cells.size());
    EXPECT_EQ(sizes, c.sizes) << c.name;
  }
}

TEST_F(ZDScenePlayBattleChainsTest, RemovedChainsAddPointsSendBallsAndRefillTheirColumns) {
  tuning("ドロップ係数値,10\nbp017,0.3\n");
  Battle* battle = openWith({"RRRR.", ".....", ".....", "RR...", "RRR.."});
  ASSERT_NE(battle, nullptr);
  battle->dropRatios = {{841, 1}};
  int reported = -1;
  battle->checkChainAndDelete([&](int n) { reported = n; });
  EXPECT_EQ(reported, -1) << "reported after 0.4 s";
  EXPECT_EQ(battle->maxChainByColor[842], 5);
  EXPECT_DOUBLE_EQ(battle->dropAttackPoints[842], 90) << "9 drops of 10 points";
  EXPECT_EQ(ballsShown(battle), 9);
  EXPECT_EQ(battle->field.dropIds[0][0], 0);
  EXPECT_EQ(battle->field.dropIds[0][5], 841) << "a new drop above the column";
  advance(0.5);
  EXPECT_EQ(reported, 2);
  EXPECT_EQ(ballsShown(battle), 0) << "arrived and put back";
  advance(0.5);
  EXPECT_EQ(battle->damageLabels[842]->getString(), "90");

  reported = -1;
  battle->checkChainAndDelete([&](int n) { reported = n; });
  EXPECT_EQ(reported, 0) << "at once when nothing chains";
}

TEST_F(ZDScenePlayBattleChainsTest, EightBlacksVanishWithoutPointsOrBalls) {
  Battle* battle = openWith({".....", ".....", ".....", "KKKK.", "KKKK."});
  ASSERT_NE(battle, nullptr);
  int reported = -1;
  battle->checkChainAndDelete([&](int n) { reported = n; });
  EXPECT_EQ(ballsShown(battle), 0);
  EXPECT_TRUE(battle->dropAttackPoints.empty() || battle->dropAttackPoints[850] == 0);
  EXPECT_EQ(battle->field.dropIds[3][1], 0);
  advance(0.5);
  EXPECT_EQ(reported, 1);
}

TEST_F(ZDScenePlayBattleChainsTest, ComboBonusMultipliesEveryColour) {
  tuning("連鎖ボーナス値3,120\n連鎖ボーナス値20,200\nbp017,1\n");
  Battle* battle = openWith({".....", ".....", ".....", ".....", "....."});
  ASSERT_NE(battle, nullptr);
  battle->roll = [](int lo, int) { return lo; };
  battle->comboCount = 3;
  battle->dropAttackPoints = {{842, 60}, {841, 0}, {843, 0}, {840, 0}};
  bool done = false;
  battle->doComboBonus([&] { done = true; });
  EXPECT_DOUBLE_EQ(battle->dropAttackPoints[842], 72);
  EXPECT_EQ(ballsShown(battle), 12) << "three per colour";
  advance(1.1);
  EXPECT_TRUE(done);

  battle->comboCount = 25;
  battle->dropAttackPoints[842] = 60;
  battle->doComboBonus({});
  EXPECT_DOUBLE_EQ(battle->dropAttackPoints[842], 120) << "the key of 20";
  EXPECT_EQ(ballsShown(battle), 30) << "ten per colour, the pool's 30 first";
  advance(1.5);
  EXPECT_EQ(ballsShown(battle), 0);
}

TEST_F(ZDScenePlayBattleChainsTest, TheLongestChainsBonus) {
  tuning("Chain8攻撃アップ値,150\nChain8クリティカルアップ値,20\nChain25クリティカルアップ値,40\n"
         "Chain30攻撃アップ値,120\nbp025,0.5\n");
  Battle* battle = openWith({".....", ".....", ".....", ".....", "....."});
  ASSERT_NE(battle, nullptr);
  battle->petTurnNumber = -1;
  bool shown = true;
  battle->doMaxChainBonus([&](bool s) { shown = s; });
  EXPECT_FALSE(shown) << "no pet on stage";

  battle->petTurnNumber = 0;
  battle->maxChainByColor = {{842, 8}, {841, 3}};
  battle->dropAttackPoints = {{842, 72}, {841, 30}};
  int calls = 0;
  battle->doMaxChainBonus([&](bool s) {
    shown = s;
    ++calls;
  });
  EXPECT_DOUBLE_EQ(battle->dropAttackPoints[842], 108);
  EXPECT_DOUBLE_EQ(battle->dropAttackPoints[841], 30);
  EXPECT_EQ(battle->maxChainCriticalUp, 20);
  advance(0.6);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(shown);

  battle->maxChainCriticalUp = 0;
  battle->maxChainByColor = {{843, 30}};
  battle->dropAttackPoints = {{843, 100}};
  battle->doMaxChainBonus({});
  EXPECT_EQ(battle->maxChainCriticalUp, 40) << "the critical key stops at 25";
  EXPECT_DOUBLE_EQ(battle->dropAttackPoints[843], 120) << "the attack key of 30";
  advance(1.0);

  battle->maxChainByColor = {{842, 3}};
  battle->doMaxChainBonus([&](bool s) { shown = s; });
  EXPECT_FALSE(shown) << "no colour with a bonus";
}

TEST_F(ZDScenePlayBattleChainsTest, BallsBeyondThePoolAreMadeAndRemoved) {
  Battle* battle = openWith({".....", ".....", ".....", ".....", "....."});
  ASSERT_NE(battle, nullptr);
  ASSERT_EQ(battle->lightBallPool.size(), 30u);
  kit::armature::Armature* ball = battle->lightBallPool.front();
  EXPECT_NE(ball->getBone("img_hikaritama"), nullptr);
  EXPECT_EQ(ball->getBone("img_combo"), nullptr);
  EXPECT_EQ(ball->getBone("spark"), nullptr) << "removed with its parent";
  kit::Node* area = w("g_battle_effect");
  const size_t before = area->getChildren().size();
  for (int i = 0; i < 31; ++i) battle->createLightBall(kit::Vec2(100, 100), 842, 5, 0.5f, i == 0);
  EXPECT_EQ(ballsShown(battle), 30);
  EXPECT_EQ(area->getChildren().size(), before + 1);
  advance(0.8);
  EXPECT_EQ(ballsShown(battle), 0);
  EXPECT_EQ(area->getChildren().size(), before) << "the extra ball is gone";
  const auto sounds = effects();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SE_104.aac"), 1);
}

}  // namespace
