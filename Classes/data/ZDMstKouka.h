#pragma once
// The effects that pets and skills apply ("MstKouka.csv"). An effect id has
// three digits: the hundreds and tens digits name the kind of effect (its
// group), the units digit its strength; a units digit of 9 never changes.
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/QMCSVData.h"

class ZDMstKouka {
 public:
  ZDMstKouka();
  ~ZDMstKouka();
  ZDMstKouka(const ZDMstKouka&) = delete;
  ZDMstKouka& operator=(const ZDMstKouka&) = delete;

  QMCSVData* getData() const { return data.get(); }

  std::string getName(int id) const;  // "名称"
  float getValue(int id) const;       // "値"
  int getValueOption1(int id) const;  // "値2"
  int getValueOption2(int id) const;  // "値3"
  int getValueOption3(int id) const;  // "値4"

  // Over the ids of group (a, b): the largest value cut to a whole number.
  // Only a strictly larger value than the one so far (0 at the start)
  // replaces it and writes its id to outId, so the first of equal values wins
  // and outId stays untouched when no value exceeds 0. outId may be null.
  float getMaxKoukaVal(const std::vector<int>& ids, int a, int b, int* outId) const;
  // The sum of the values of the group's ids, not cut.
  float getSumKoukaVal(const std::vector<int>& ids, int a, int b) const;
  // The same over the battle value "値3".
  float getMaxKoukaValForBattle(const std::vector<int>& ids, int a, int b, int* outId) const;
  float getSumKoukaValForBattle(const std::vector<int>& ids, int a, int b) const;

  // The effect id after n awakenings: the units digit grows by n up to 8;
  // a units digit of 9 stays.
  static int changeKoukaIdByKakusei(int id, int n);

 private:
  template <typename Value>
  float maxOfGroup(const std::vector<int>& ids, int a, int b, int* outId, Value value) const;
  template <typename Value>
  float sumOfGroup(const std::vector<int>& ids, int a, int b, Value value) const;

  std::unique_ptr<QMCSVData> data;
};
