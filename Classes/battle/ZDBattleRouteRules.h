#pragma once
// The rules of a confirmed route's drops as plain functions: what a stamina
// meat and a skill bottle give with the living pets' effects, and the
// stamina one destroyed drop costs.
#include <vector>

class ZDMstKouka;

// The meat's stamina: ceil((its "スタミナ回復_討伐" + the living pets'
// group (3, 2) values) x the maximum stamina / bd); the caller caps the sum.
int zdbt_meatGain(int itemValue, const std::vector<int>& livingKoukaIds, const ZDMstKouka& kouka, int maxStamina,
                  double baseDenominator);
// The bottle's skill points: its "スキルゲージ増加_討伐" + the living pets'
// group (3, 3) values.
int zdbt_bottleGain(int itemValue, const std::vector<int>& livingKoukaIds, const ZDMstKouka& kouka);
// The stamina the i-th drop of the route costs: ceil(cost x (100 - r) /
// 100), r the value of the effect 350 + i (first ten drops only) plus the
// strongest group (4, 8) value, capped at 100 so that no drop gives
// stamina back.
int zdbt_dropStaminaCost(int cost, int routeIndex, const std::vector<int>& livingKoukaIds, const ZDMstKouka& kouka);
