#include "play/ZDActiveSkillKouka.h"

#include <map>

#include "foundation/QMUtils.h"

namespace {

// Skill kind (id / 100) to its type word.
const std::map<int, std::string>& typeByKind() {
  static const std::map<int, std::string> table = {
      {10, "木変化"},         {11, "石変化"},         {12, "銅変化"},       {13, "鉄変化"},
      {14, "銀変化"},         {15, "スタミナヒール"}, {16, "HQ化"},         {17, "PQ化"},
      {18, "タイムリカバー"}, {19, "エネミースマッシュ"}, {20, "ハイスピード"}, {21, "スタミナセーブ"},
      {22, "トラップサーチ"}, {23, "トラップマスター"}, {24, "ダブルアップ"}, {25, "オールディグ"},
      {26, "ライト"},         {27, "エネミーサーチ"}, {28, "エスケープ"},   {29, "スタミナガード"},
      {30, "スキルガード"},   {31, "タイムガード"},   {32, "スロウガード"}, {80, "攻撃力倍加"},
  };
  return table;
}

}  // namespace

ZDActiveSkillKouka::ZDActiveSkillKouka(const std::string& skillId) {
  {
    QMCSVData table("MstActiveSkill.csv");
    mstData = table.getDataById(skillId);
  }
  // An id the table lacks is no skill at all, whatever its kind would be.
  if (mstData.empty()) return;
  for (const std::string& type : getSkillTypeStrings(skillId)) types.insert(type);
  const int value = qm_stoir(qm_mvss(mstData, "値", ""), 0);
  if (isType("PQ化")) {
    pqCount = value;
  } else if (isType("スタミナガード")) {
    staminaGuardCount = value;
  } else if (isType("スキルガード")) {
    skillGuardCount = value;
  } else if (isType("タイムガード")) {
    timeGuardCount = value;
  } else if (isType("スロウガード")) {
    slowGuardCount = value;
  } else if (isType("攻撃力倍加")) {
    attackDoubleEnd = qm_stoir(qm_mvss(mstData, "終了", ""), 0);
  }
}

std::vector<std::string> ZDActiveSkillKouka::getSkillTypeStrings(const std::string& skillId) {
  const int id = qm_stoir(skillId, -1);
  if (id < 0) return {};
  auto found = typeByKind().find(id / 100);
  if (found == typeByKind().end()) return {};
  return {found->second};
}
