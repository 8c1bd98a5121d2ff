#pragma once
// The rules of the battle's drops as plain functions: the weights of the
// seven kinds from the boss and the living pets, the weighted draw with
// forbidden ids, the codes of a scripted drop table, and the chain search
// over the visible grid with the bonuses of a turn's combos and longest
// chains.
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/utils/QMStringMap.h"

class ZDMstKouka;

// The weights of the drop kinds: the boss's "赤比率" to "瓶比率", the meat
// and the bottle raised by the living pets' effects (3, 4), (4, 4), (4, 3).
std::map<int, int> zdbt_dropWeights(const QMStringMap& bossStatus, const std::vector<int>& livingKoukaIds,
                                    const ZDMstKouka& kouka);
// An id drawn by the weights from the kinds not forbidden; 0 when no
// candidate has a positive weight.
int zdbt_drawDrop(const std::map<int, int>& weights, const std::set<int>& forbidden, std::mt19937& engine);
// The drop id of the k-th scripted drop of a column (rows used from the
// last toward the first); 0 ends the column's script: a code 0, a row past
// the table's start, a row without that cell or a code outside 1 to 7.
int zdbt_staticDropId(const std::vector<std::vector<std::string>>& rows, int column, int k);

// One chain: the drop id and its cells (column, row) in flood-fill order.
struct ZDBattleChain {
  int id = 0;
  std::vector<std::pair<int, int>> cells;
};
// The groups of the visible 5 x 5 ids (ids[column][row]) large enough to
// vanish: 4 of an attack colour, 8 black; meat, bottles and empty cells
// never chain. Groups in the order their first cell is met, row by row
// from row 0, columns 0 to 4.
std::vector<ZDBattleChain> zdbt_findChains(const int (&ids)[5][5]);
// The combo bonus numerator: "連鎖ボーナス値" + the combo count clamped to
// 2 to 20; 100 for 0.
int zdbt_comboBonus(int comboCount);
// The attack numerator of a longest chain of n ("Chain" + n + "攻撃アップ値",
// 0 for none) and the critical bonus of the turn's longest chain n (the key
// for min(n, 25)).
int zdbt_maxChainAttackUp(int n);
int zdbt_maxChainCriticalUp(int longest);
