#pragma once
// The leader pet's active skill as a value: its row of "MstActiveSkill.csv",
// the one type word its kind (id / 100) gives, the floors it is in force on
// and the uses it has left (perfect-quality rolls and the four trap guards).
// Copies are member by member; the default value is the empty skill.
#include <set>
#include <string>
#include <vector>

#include "foundation/services/QMCSVData.h"

class ZDActiveSkillKouka {
 public:
  // The empty skill: no floors, no uses, no type, an empty row.
  ZDActiveSkillKouka() = default;
  // The skill of that id: its row (empty for an id the table lacks), its
  // type and the uses its "値" gives; the floors stay -1. The table is read
  // for this construction alone.
  explicit ZDActiveSkillKouka(const std::string& skillId);

  // The type words of a skill id: one, or none for a kind outside the table.
  static std::vector<std::string> getSkillTypeStrings(const std::string& skillId);

  bool isType(const std::string& type) const { return types.count(type) > 0; }
  QMCSVData::Row getMstData() const { return mstData; }
  // True when the floor lies in [firstFloor, lastFloor].
  bool isInForceOn(int floor) const { return firstFloor <= floor && floor <= lastFloor; }

  int firstFloor = -1;
  int lastFloor = -1;
  int pqCount = 0;
  int staminaGuardCount = 0;
  int skillGuardCount = 0;
  int timeGuardCount = 0;
  int slowGuardCount = 0;
  int attackDoubleEnd = 0;
  QMCSVData::Row mstData;
  std::set<std::string> types;
};
