/*
 * Checks how an active skill is built from an id. The id's number alone picks one type word, but
 * the constructor also needs a row in the master table before the skill gets a type or uses. The
 * parameterized suite calls the static lookup with no scene behind it; the fixture tests build
 * whole skills and read their counts, floors and row. Counts and floors are plain members that can
 * change after construction, so copies are checked for independence too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScenePlayFixture.h"
#include "foundation/QMUtils.h"
#include "play/ZDActiveSkillKouka.h"

namespace {

struct KindCase {
  const char* id;
  const char* type;  // "" for none
};

class ZDActiveSkillKoukaKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ZDActiveSkillKoukaKindTest, TheKindOfTheIdGivesOneTypeWord) {
  const KindCase& c = GetParam();
  const std::vector<std::string> types = ZDActiveSkillKouka::getSkillTypeStrings(c.id);
  if (std::string(c.type).empty()) {
    EXPECT_TRUE(types.empty()) << c.id;
  } else {
    EXPECT_EQ(types, std::vector<std::string>{c.type}) << c.id;
  }
}

// The ids stand on both sides of the borders: 999 gives nothing and 1000 a word, 3299 a word and
// 3300 nothing, 7999 nothing and 8000 a word. Text that is no number, an empty id and a negative
// number must give an empty list.
INSTANTIATE_TEST_SUITE_P(Ids, ZDActiveSkillKoukaKindTest,
                         ::testing::Values(KindCase{"1000", "木変化"}, KindCase{"1499", "銀変化"},
                                           KindCase{"1599", "スタミナヒール"}, KindCase{"1900", "エネミースマッシュ"},
                                           KindCase{"2500", "オールディグ"}, KindCase{"2800", "エスケープ"},
                                           KindCase{"3299", "スロウガード"}, KindCase{"8000", "攻撃力倍加"},
                                           KindCase{"999", ""}, KindCase{"3300", ""}, KindCase{"7999", ""},
                                           KindCase{"abc", ""}, KindCase{"", ""}, KindCase{"-1500", ""}));

class ZDActiveSkillKoukaTest : public qmtest::ScenePlayTest {};

TEST_F(ZDActiveSkillKoukaTest, ARowGivesItsTypeAndItsUsesButNoFloors) {
  struct Case {
    const char* id;
    const char* type;
    int pq, staminaGuard, skillGuard, attackDoubleEnd;
  };
  // Each row sets at most one count, so a value that lands in the wrong member fails twice. 1500
  // has a type but no count.
  for (const Case& c : {Case{"1700", "PQ化", 1, 0, 0, 0}, Case{"2900", "スタミナガード", 0, 2, 0, 0},
                        Case{"3000", "スキルガード", 0, 0, 1, 0}, Case{"8000", "攻撃力倍加", 0, 0, 0, 4},
                        Case{"1500", "スタミナヒール", 0, 0, 0, 0}}) {
    SCOPED_TRACE(c.id);
    const ZDActiveSkillKouka skill(c.id);
    EXPECT_TRUE(skill.isType(c.type));
    EXPECT_EQ(skill.types.size(), 1u);
    EXPECT_EQ(skill.pqCount, c.pq);
    EXPECT_EQ(skill.staminaGuardCount, c.staminaGuard);
    EXPECT_EQ(skill.skillGuardCount, c.skillGuard);
    EXPECT_EQ(skill.attackDoubleEnd, c.attackDoubleEnd);
    EXPECT_EQ(skill.firstFloor, -1);
    EXPECT_EQ(skill.lastFloor, -1);
    EXPECT_EQ(qm_mvss(skill.getMstData(), "id", ""), c.id);
  }
  // The battle reads the value of the attack skill from its row.
  EXPECT_EQ(qm_mvss(ZDActiveSkillKouka("8000").getMstData(), "値", ""), "2");
}

TEST_F(ZDActiveSkillKoukaTest, AnIdMissingFromTheTableIsAnEmptySkill) {
  // 1234 would be of the kind "銅変化", 9900 has a row of no kind.
  for (const char* id : {"1234", "0", "9900"}) {
    SCOPED_TRACE(id);
    const ZDActiveSkillKouka skill(id);
    EXPECT_TRUE(skill.types.empty());
    EXPECT_EQ(skill.pqCount + skill.staminaGuardCount + skill.skillGuardCount + skill.attackDoubleEnd, 0);
    EXPECT_FALSE(skill.isInForceOn(0));
  }
  // Only 1234 is checked for an empty row, since 9900 does have one.
  EXPECT_TRUE(ZDActiveSkillKouka("1234").getMstData().empty());
}

TEST_F(ZDActiveSkillKoukaTest, CopiesAreIndependentValues) {
  ZDActiveSkillKouka skill("2900");
  ZDActiveSkillKouka copy = skill;
  --copy.staminaGuardCount;
  copy.firstFloor = 3;
  EXPECT_EQ(skill.staminaGuardCount, 2);
  EXPECT_EQ(skill.firstFloor, -1);
  // Assignment carries over the lowered count, 2 - 1 = 1, and keeps the row.
  skill = copy;
  EXPECT_EQ(skill.staminaGuardCount, 1);
  EXPECT_EQ(qm_mvss(skill.mstData, "名称", ""), "水よけ");
}

}  // namespace
