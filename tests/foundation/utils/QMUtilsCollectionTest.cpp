#include <gtest/gtest.h>

#include "foundation/QMUtils.h"

namespace {

using Texts = std::vector<std::string>;

TEST(QMUtilsCollectionTest, LookupsWithDefaults) {
  const QMStringMap m{{"a", "1"}};
  EXPECT_EQ(qm_mapAt(m, "a"), "1");
  EXPECT_EQ(qm_mapAt(m, "b"), "");

  const std::unordered_map<std::string, QMStringMap> nested{{"row", m}};
  EXPECT_EQ(qm_mapAt(nested, "row"), m);
  EXPECT_TRUE(qm_mapAt(nested, "none").empty());

  const std::string def = "dflt";
  EXPECT_EQ(&qm_mvss(m, "a", def), &m.at("a"));
  EXPECT_EQ(&qm_mvss(m, "b", def), &def);
  EXPECT_EQ(&qm_mvpss(&m, "a", def), &m.at("a"));
  EXPECT_EQ(&qm_mvpss(&m, "b", def), &def);
  EXPECT_EQ(&qm_mvpss(nullptr, "a", def), &def);
}

TEST(QMUtilsCollectionTest, ContainsAndUnique) {
  EXPECT_TRUE(qm_vector_contains({"x", "y"}, "y"));
  EXPECT_FALSE(qm_vector_contains({"x", "y"}, "Y"));
  EXPECT_FALSE(qm_vector_contains({}, ""));
  EXPECT_EQ(qm_vector_unique({"b", "a", "b"}), (Texts{"a", "b"}));
  EXPECT_EQ(qm_vector_unique({"10", "9", "", "10"}), (Texts{"", "10", "9"}));
}

Texts ids(const std::vector<QMStringMap>& rows) {
  Texts out;
  for (const auto& r : rows) out.push_back(qm_mapAt(r, "id"));
  return out;
}

TEST(QMUtilsCollectionTest, RowsSortByTextOrNumberEitherWay) {
  const std::vector<QMStringMap> rows{
      {{"id", "a"}, {"lv", "10"}},
      {{"id", "b"}, {"lv", "9"}},
      {{"id", "c"}},  // no value: "" or 0
      {{"id", "d"}, {"lv", "-1"}},
  };
  struct Case {
    bool descending, numeric;
    Texts order;
  } cases[] = {
      {false, false, {"c", "d", "a", "b"}},
      {true, false, {"b", "a", "d", "c"}},
      {false, true, {"d", "c", "b", "a"}},
      {true, true, {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) {
    auto sorted = rows;
    qm_getSortedByKeyname(sorted, "lv", c.descending, c.numeric);
    EXPECT_EQ(ids(sorted), c.order) << c.descending << c.numeric;
  }
  auto byText = rows;
  qm_getSortedByKeyname(byText, "lv", false);
  EXPECT_EQ(ids(byText), cases[0].order);
}

TEST(QMUtilsCollectionTest, IntRowsAndPairsSort) {
  std::vector<std::unordered_map<std::string, int>> rows{{{"v", 3}}, {{"v", -2}}, {}, {{"v", 10}}};
  qm_getSortedByKeyname(rows, "v", true);
  std::vector<int> got;
  for (auto& r : rows) got.push_back(r.count("v") ? r["v"] : 0);
  EXPECT_EQ(got, (std::vector<int>{10, 3, 0, -2}));

  std::vector<std::pair<std::string, std::string>> pairs{{"10", "x"}, {"9", "y"}, {"100", "z"}};
  qm_getSortedByKeyname(pairs, false, true);
  EXPECT_EQ(pairs.front().second, "y");
  EXPECT_EQ(pairs.back().second, "z");
  qm_getSortedByKeyname(pairs, false, false);
  EXPECT_EQ(pairs.front().first, "10");
  EXPECT_EQ(pairs.back().first, "9");
}

// The first 32-bit outputs of std::mt19937 for the seeds used below, read
// from a separate generator so that each expected key can be worked out by
// hand: r = output mod total, then the first key (ascending) whose running
// sum of weights exceeds r.
uint32_t firstOutput(uint32_t seed) {
  std::mt19937 g(seed);
  return g();
}

TEST(QMUtilsCollectionTest, WeightedPickWithFixedSeedsGivesHandWorkedKeys) {
  // First outputs: seed 1 gives 1791095845, seed 42 1608637542, seed 5489
  // (the default) 3499211612.
  ASSERT_EQ(firstOutput(1u), 1791095845u);
  ASSERT_EQ(firstOutput(5489u), 3499211612u);
  ASSERT_EQ(firstOutput(42u), 1608637542u);
  struct Case {
    uint32_t seed;
    std::unordered_map<int, int> weights;
    int expected;
  } cases[] = {
      // total 7, r = 1791095845 mod 7 = 0: the lowest key.
      {1u, {{10007, 1}, {10001, 1}, {10005, 1}, {10002, 1}, {10006, 1}, {10004, 1}, {10003, 1}}, 10001},
      // total 7, r = 3499211612 mod 7 = 1: the second lowest key.
      {5489u, {{10007, 1}, {10001, 1}, {10005, 1}, {10002, 1}, {10006, 1}, {10004, 1}, {10003, 1}}, 10002},
      // total 7 with uneven weights, r = 1: sums 1 (key 4), 3 (key 6): key 6.
      {5489u, {{9, 4}, {6, 2}, {4, 1}}, 6},
      // total 100, r = 42: sums 80 (200), 93 (300): key 200.
      {42u, {{500, 7}, {100, 0}, {300, 13}, {200, 80}}, 200},
      // Same weights, the zero and negative weights skipped: total 10,
      // r = 1608637542 mod 10 = 2, sums 5 (key 3), 10 (key 8): key 3.
      {42u, {{8, 5}, {1, -1000}, {3, 5}, {2, 0}}, 3},
      // total 100, r = 3499211612 mod 100 = 12: sums 30 (key 1): key 1.
      {5489u, {{3, 20}, {1, 30}, {2, 50}}, 1},
  };
  for (const auto& c : cases) {
    std::mt19937 gen(c.seed);
    EXPECT_EQ(qm_getTargetByRatioData(c.weights, gen), c.expected) << "seed " << c.seed;
    // Exactly one number was drawn.
    std::mt19937 oneDrawLater(c.seed);
    oneDrawLater();
    EXPECT_EQ(gen, oneDrawLater) << "seed " << c.seed;
  }
}

TEST(QMUtilsCollectionTest, WeightedPickWithoutPositiveWeightsDrawsNothing) {
  for (const auto& weights : {std::unordered_map<int, int>{}, std::unordered_map<int, int>{{1, 0}, {2, 0}},
                              std::unordered_map<int, int>{{1, -1}, {2, 0}, {3, -2147483647}}}) {
    std::mt19937 gen(99u);
    const std::mt19937 untouched(99u);
    EXPECT_EQ(qm_getTargetByRatioData(weights, gen), 0);
    EXPECT_EQ(gen, untouched);
  }
}

TEST(QMUtilsCollectionTest, NegativeWeightDoesNotSwallowTheDraw) {
  // Read as unsigned, -1 would add 4294967295 to the total and take nearly
  // every draw; skipped, key 2 always wins.
  std::unordered_map<int, int> weights{{1, -1}, {2, 10}};
  std::mt19937 gen(2024u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(qm_getTargetByRatioData(weights, gen), 2);
}

TEST(QMUtilsCollectionTest, WeightedPickFollowsTheWeightsOverManyDraws) {
  std::unordered_map<int, int> weights{{1, 1}, {2, 3}};
  std::mt19937 gen(123u);
  int twos = 0;
  for (int i = 0; i < 4000; ++i) twos += qm_getTargetByRatioData(weights, gen) == 2;
  EXPECT_NEAR(twos / 4000.0, 0.75, 0.03);
}

}  // namespace
