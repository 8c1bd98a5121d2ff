/*
 * Looks up effect values by id and folds them over the ids of one group. The public max and sum
 * methods share two private templates and differ only in the value getter their lambda passes in:
 * the fractional main value, or the whole-number battle value.
 */
#include "data/ZDMstKouka.h"

#include <algorithm>
#include <cmath>

#include "foundation/QMUtils.h"

ZDMstKouka::ZDMstKouka() : data(std::make_unique<QMCSVData>("MstKouka.csv")) {}

ZDMstKouka::~ZDMstKouka() = default;

std::string ZDMstKouka::getName(int id) const { return data->getVal(qm_itos(id), "名称"); }

float ZDMstKouka::getValue(int id) const {
  const auto& row = data->getDataById(qm_itos(id));
  auto it = row.find("値");
  return it == row.end() ? 0.0f : qm_stofr(it->second, 0.0f);
}

int ZDMstKouka::getValueOption1(int id) const { return qm_stoir(data->getVal(qm_itos(id), "値2"), 0); }
int ZDMstKouka::getValueOption2(int id) const { return qm_stoir(data->getVal(qm_itos(id), "値3"), 0); }
int ZDMstKouka::getValueOption3(int id) const { return qm_stoir(data->getVal(qm_itos(id), "値4"), 0); }

template <typename Value>
float ZDMstKouka::maxOfGroup(const std::vector<int>& ids, int a, int b, int* outId, Value value) const {
  // Starting at 0 with a strict comparison means that negative values and values below 1, which
  // are cut to 0, never win. Of 2.7 and 2.2 both become 2, so the earlier id is kept.
  float best = 0;
  for (int id : ids) {
    if (!qm_checkNumberGroup(id, a, b)) continue;
    float whole = std::trunc(float(value(id)));
    if (whole > best) {
      best = whole;
      if (outId) *outId = id;
    }
  }
  return best;
}

template <typename Value>
float ZDMstKouka::sumOfGroup(const std::vector<int>& ids, int a, int b, Value value) const {
  float sum = 0;
  for (int id : ids) {
    if (qm_checkNumberGroup(id, a, b)) sum += float(value(id));
  }
  return sum;
}

float ZDMstKouka::getMaxKoukaVal(const std::vector<int>& ids, int a, int b, int* outId) const {
  return maxOfGroup(ids, a, b, outId, [this](int id) { return getValue(id); });
}

float ZDMstKouka::getSumKoukaVal(const std::vector<int>& ids, int a, int b) const {
  return sumOfGroup(ids, a, b, [this](int id) { return getValue(id); });
}

float ZDMstKouka::getMaxKoukaValForBattle(const std::vector<int>& ids, int a, int b, int* outId) const {
  return maxOfGroup(ids, a, b, outId, [this](int id) { return getValueOption2(id); });
}

float ZDMstKouka::getSumKoukaValForBattle(const std::vector<int>& ids, int a, int b) const {
  return sumOfGroup(ids, a, b, [this](int id) { return getValueOption2(id); });
}

// With n = 2 the id 123 becomes 125; with n = 5 the id 127 stops at 128, so growth never reaches
// the fixed digit 9 or spills into the group digits. Only the upper end is limited, so n must not
// be negative.
int ZDMstKouka::changeKoukaIdByKakusei(int id, int n) {
  int units = id % 10;
  if (units == 9) return id;
  return id - units + std::min(8, units + n);
}
