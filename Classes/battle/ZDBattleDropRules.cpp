/*
 * Computes drop weights from the boss's row and the living pets' effects, draws drops at random or
 * from a script, and finds the groups of equal drops that vanish. The map from zdbt_dropWeights
 * has the form zdbt_drawDrop takes, and the sizes and number of chains from zdbt_findChains suit
 * the bonus lookups at the end. Nothing is kept between calls: the random state belongs to the
 * caller's engine, and the chain search works on its own copy of the grid.
 */
#include "battle/ZDBattleDropRules.h"

#include <algorithm>
#include <unordered_map>

#include "ZDGameCommon.h"
#include "battle/ZDBattleRules.h"
#include "data/ZDMstKouka.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameParameter.h"

namespace {

bool isAttackDrop(int id) {
  return id == ZDGameCommon::ID_DROP_RED || id == ZDGameCommon::ID_DROP_BLUE || id == ZDGameCommon::ID_DROP_GREEN ||
         id == ZDGameCommon::ID_DROP_YELLOW;
}

// Collects the connected cells of one id, sideways and up or down but not diagonally. Each cell is
// set to -1 before the recursion, so it is taken once and the depth can't exceed the 25 cells. The
// starting cell must hold id.
void flood(int (&work)[5][5], int c, int r, int id, std::vector<std::pair<int, int>>& cells) {
  if (work[c][r] == -1) return;
  work[c][r] = -1;
  cells.emplace_back(c, r);
  if (c < 4 && work[c + 1][r] == id) flood(work, c + 1, r, id, cells);
  if (r < 4 && work[c][r + 1] == id) flood(work, c, r + 1, id, cells);
  if (c > 0 && work[c - 1][r] == id) flood(work, c - 1, r, id, cells);
  if (r > 0 && work[c][r - 1] == id) flood(work, c, r - 1, id, cells);
}

}  // namespace

std::map<int, int> zdbt_dropWeights(const QMStringMap& bossStatus, const std::vector<int>& livingKoukaIds,
                                    const ZDMstKouka& kouka) {
  auto weight = [&bossStatus](const char* column) { return qm_stoir(qm_mvss(bossStatus, column, ""), 0); };
  std::map<int, int> weights = {{ZDGameCommon::ID_DROP_RED, weight("赤比率")},
                                {ZDGameCommon::ID_DROP_BLUE, weight("青比率")},
                                {ZDGameCommon::ID_DROP_GREEN, weight("緑比率")},
                                {ZDGameCommon::ID_DROP_YELLOW, weight("黄比率")},
                                {ZDGameCommon::ID_DROP_GRAY_01, weight("黒比率")},
                                {ZDGameCommon::ID_DROP_STAMINA_MEET, weight("肉比率")},
                                {ZDGameCommon::ID_DROP_SKILL_BOTTLE, weight("瓶比率")}};
  auto strongest = [&](int h, int t) { return int(kouka.getMaxKoukaValForBattle(livingKoukaIds, h, t, nullptr)); };
  // The group (3, 4) value raises both meat and bottle, so it is added to each one's own bonus.
  // Only the strongest effect of a group counts; they don't add up.
  const int both = strongest(3, 4);
  const int meatBonus = both + strongest(4, 4);
  const int bottleBonus = both + strongest(4, 3);
  int& meat = weights[ZDGameCommon::ID_DROP_STAMINA_MEET];
  int& bottle = weights[ZDGameCommon::ID_DROP_SKILL_BOTTLE];
  // The fraction is cut off: weight 10 with a bonus of 35 gives 13.5, stored as 13, so a small
  // weight may not change at all.
  meat = int(double(meat) * (100 + meatBonus) / 100);
  bottle = int(double(bottle) * (100 + bottleBonus) / 100);
  return weights;
}

int zdbt_drawDrop(const std::map<int, int>& weights, const std::set<int>& forbidden, std::mt19937& engine) {
  std::unordered_map<int, int> candidates;
  for (const auto& [id, weight] : weights)
    if (!forbidden.count(id)) candidates[id] = weight;
  return qm_getTargetByRatioData(candidates, engine);
}

int zdbt_staticDropId(const std::vector<std::vector<std::string>>& rows, int column, int k) {
  const int n = int(rows.size());
  if (k < 0 || k >= n || column < 0) return 0;
  // Reads from the bottom of the table: with 3 rows, k = 0 takes rows[2] and k = 2 takes rows[0].
  const std::vector<std::string>& row = rows[size_t(n - 1 - k)];
  if (size_t(column) >= row.size()) return 0;
  switch (qm_stoir(row[size_t(column)], 0)) {
    case 1: return ZDGameCommon::ID_DROP_RED;
    case 2: return ZDGameCommon::ID_DROP_BLUE;
    case 3: return ZDGameCommon::ID_DROP_GREEN;
    case 4: return ZDGameCommon::ID_DROP_YELLOW;
    case 5: return ZDGameCommon::ID_DROP_GRAY_01;
    case 6: return ZDGameCommon::ID_DROP_STAMINA_MEET;
    case 7: return ZDGameCommon::ID_DROP_SKILL_BOTTLE;
    default: return 0;
  }
}

std::vector<ZDBattleChain> zdbt_findChains(const int (&ids)[5][5]) {
  int work[5][5];
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 5; ++r) work[c][r] = ids[c][r];
  std::vector<ZDBattleChain> chains;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      // Already collected by an earlier group, or -1 in the input.
      if (work[c][r] == -1) continue;
      ZDBattleChain chain;
      chain.id = ids[c][r];
      flood(work, c, r, chain.id, chain.cells);
      // Groups that are too small or of a kind that can't chain have still been flooded, so their
      // remaining cells aren't searched again.
      const size_t minimum = chain.id == ZDGameCommon::ID_DROP_GRAY_01 ? 8 : 4;
      const bool canChain = isAttackDrop(chain.id) || chain.id == ZDGameCommon::ID_DROP_GRAY_01;
      if (canChain && chain.cells.size() >= minimum) chains.push_back(std::move(chain));
    }
  }
  return chains;
}

int zdbt_comboBonus(int comboCount) {
  // Counts of 0 and 1 read the key for 2, and 25 reads the key for 20.
  const int v = zdbt_tuningInt("連鎖ボーナス値" + qm_itos(std::clamp(comboCount, 2, 20)));
  return v == 0 ? 100 : v;
}

int zdbt_maxChainAttackUp(int n) { return zdbt_tuningInt("Chain" + qm_itos(n) + "攻撃アップ値"); }

// 25 is the whole 5 x 5 grid; zdbt_maxChainAttackUp applies no such cap.
int zdbt_maxChainCriticalUp(int longest) { return zdbt_tuningInt("Chain" + qm_itos(std::min(longest, 25)) + "クリティカルアップ値"); }
