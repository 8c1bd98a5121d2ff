/*
 * Turns item values and stamina costs into final amounts using the living pets' effects; meat and
 * bottle gains sum a whole effect group, while the cost reduction takes only its group's strongest
 * value.
 */
#include "battle/ZDBattleRouteRules.h"

#include <algorithm>
#include <cmath>

#include "battle/ZDBattleRules.h"
#include "data/ZDMstKouka.h"

int zdbt_meatGain(int itemValue, const std::vector<int>& livingKoukaIds, const ZDMstKouka& kouka, int maxStamina,
                  double baseDenominator) {
  const double value = itemValue + zdbt_sumOfGroup(kouka, livingKoukaIds, 3, 2);
  // baseDenominator must not be zero. Rounds up: 15 x 333 / 100 = 49.95 gives 50.
  return int(std::ceil(value * maxStamina / baseDenominator));
}

int zdbt_bottleGain(int itemValue, const std::vector<int>& livingKoukaIds, const ZDMstKouka& kouka) {
  return itemValue + int(zdbt_sumOfGroup(kouka, livingKoukaIds, 3, 3));
}

int zdbt_dropStaminaCost(int cost, int routeIndex, const std::vector<int>& livingKoukaIds, const ZDMstKouka& kouka) {
  int reduction = 0;
  if (routeIndex >= 0 && routeIndex < 10) {
    const int id = 350 + routeIndex;
    if (std::find(livingKoukaIds.begin(), livingKoukaIds.end(), id) != livingKoukaIds.end())
      reduction += kouka.getValueOption2(id);
  }
  reduction += int(kouka.getMaxKoukaValForBattle(livingKoukaIds, 4, 8, nullptr));
  reduction = std::min(reduction, 100);
  // Rounding up keeps a partly reduced cost above zero: 10 at 35 percent off costs 7, and 1 at 99
  // percent off still costs 1.
  return std::max(0, int(std::ceil(double(cost) * (100 - reduction) / 100.0)));
}
