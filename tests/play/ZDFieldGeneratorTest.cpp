/*
 * Pins how a field is generated from its row, an object map file and ratio tables, in two stages.
 * makeFieldMapData() fixes the cell ids of all floors, the nests and the darkness; drawFloor()
 * then turns one floor into objects and draws the cells that are still 0. Both take random numbers
 * from the engine passed in, so the order and number of draws are part of the result. field()
 * writes a map file and make() runs the first stage with a fixed seed. A floor is 25 cells, five
 * to a row, indexed from 0, while the row's nest columns count floors from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "PlayFieldFixture.h"
#include "play/ZDFieldGenerator.h"
#include "tests/support/data/GameDataArchive.h"

namespace {

using qmtest::writeFile;

// A map file of n values, the value of cell i being ids[i % ids.size()].
std::string mapOf(size_t n, const std::vector<int>& ids) {
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    text += std::to_string(ids[i % ids.size()]);
    // A count that is no multiple of 5 leaves a trailing comma: mapOf(1, {301}) is "301,". The
    // index restarts in each call, so joined pieces can give lines of other lengths.
    text += (i % 5 == 4) ? "\n" : ",";
  }
  return text;
}

class ZDFieldGeneratorTest : public qmtest::PlayFieldTest {
 protected:
  // A field of our own: its row, and its object map written as a file.
  ZDFieldSources field(QMCSVData::Row row, const std::string& map, std::vector<int> kouka = {}) {
    // The map file is written after load(), so it is read no earlier than describe(). The row must
    // bring an "id", because it names the file.
    load("none");
    writeFile(tempDir() / ("ObjectMap" + row["id"] + ".csv"), map);
    return describe(row, std::move(kouka));
  }
  ZDFieldMap make(const ZDFieldSources& s, unsigned seed = 1) {
    std::mt19937 rng(seed);
    return ZDFieldGenerator(s).makeFieldMapData(rng);
  }
  static std::vector<int> floorCells(const ZDFieldMap& map, int floor) {
    // Floor 2 is cells 50 to 74. The map must hold (floor + 1) * 25 cells, or the range runs past
    // its end.
    return std::vector<int>(map.cellIds.begin() + floor * 25, map.cellIds.begin() + floor * 25 + 25);
  }
};

// n floors make n - 1 the last index, but with a minimum: 1 for ordinary and timed fields, 0 for
// battle fields. So a count of "1" gives 1, except for "戦闘", where it gives 0. Of these kinds only
// the empty one gets the chest row.
TEST_F(ZDFieldGeneratorTest, LastFloorAndTreasureRowByFieldKind) {
  struct Case {
    const char* floors;
    const char* kind;
    int lastFloor;
    bool treasure;
  } cases[] = {
      {"", "", 1, true},        {"1", "", 1, true},          {"10", "", 9, true},
      {"1", "戦闘", 0, false},  {"0", "戦闘", 0, false},     {"3", "戦闘", 2, false},
      {"5", "タイマー", 4, false}, {"1", "タイマー", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.floors) + "/" + c.kind);
    ZDFieldMap map = make(field({{"id", "7001"}, {"最下層の階数", c.floors}, {"形式", c.kind}}, mapOf(250, {700})));
    EXPECT_EQ(map.lastFloorIndex, c.lastFloor);
    // Stops before the loop reads past the end. With 10 floors the bottom row is cells 245 to 249,
    // the last five of the 250 in the file.
    ASSERT_GE(map.cellIds.size(), size_t(c.lastFloor + 1) * 25);
    for (int col = 0; col < 5; ++col) {
      // The map is all rock, so the bottom row holds chests only when placed.
      EXPECT_EQ(map.cellIds[size_t(c.lastFloor * 25 + 20 + col)], c.treasure ? 800 + col : 700);
    }
  }
}

TEST_F(ZDFieldGeneratorTest, MapValuesBecomeCellsAndUnknownIdsBecomeGround) {
  // 30 values on two floors: 20 random cells are appended.
  ZDFieldMap shortMap = make(field({{"id", "7002"}, {"最下層の階数", "2"}, {"地面ID", "302"}},
                                   mapOf(30, {100, 999, 0, 301, 500, 600})));
  ASSERT_EQ(shortMap.cellIds.size(), 50u);
  EXPECT_EQ(floorCells(shortMap, 0)[0], 100);
  EXPECT_EQ(floorCells(shortMap, 0)[1], 302) << "an id no table knows becomes the ground";
  EXPECT_EQ(floorCells(shortMap, 0)[2], 0) << "random stays random";
  EXPECT_EQ(floorCells(shortMap, 0)[3], 301);
  EXPECT_EQ(floorCells(shortMap, 0)[4], 500);
  EXPECT_EQ(floorCells(shortMap, 0)[5], 600);
  // Ends at 45 because cells 45 to 49 are the chest row of the last floor.
  for (size_t i = 30; i < 45; ++i) EXPECT_EQ(shortMap.cellIds[i], 0) << i;

  // A longer map stays whole.
  ZDFieldMap longMap = make(field({{"id", "7003"}, {"最下層の階数", "2"}}, mapOf(80, {301})));
  EXPECT_EQ(longMap.cellIds.size(), 80u);
  EXPECT_EQ(longMap.cellIds[79], 301);

  // Ground ids outside 300-309 are replaced by grass.
  struct Ground {
    const char* text;
    int ground;
  } grounds[] = {{"305", 305}, {"301", 301}, {"310", 300}, {"400", 300}, {"", 300}, {"abc", 300}};
  for (const auto& g : grounds) {
    SCOPED_TRACE(g.text);
    ZDFieldMap map = make(field({{"id", "7004"}, {"地面ID", g.text}}, mapOf(1, {999})));
    // 999 is an unknown id, so cell 0 shows the ground that was chosen, and groundId() must agree
    // with it.
    EXPECT_EQ(map.cellIds[0], g.ground);
    EXPECT_EQ(ZDFieldGenerator(describe({{"地面ID", g.text}})).groundId(), g.ground);
  }
}

TEST_F(ZDFieldGeneratorTest, NestRedrawsItsFloorKeepingRocks) {
  // Floor index 2 of five: a rock on it, another in the treasure row.
  std::vector<int> cells(125, 301);
  // This is cell 57, inside the nest's floor. The next one is cell 122, column 2 of the last
  // floor's chest row, and so becomes chest 802.
  cells[2 * 25 + 7] = 700;
  cells[4 * 25 + 22] = 700;
  std::string map;
  for (size_t i = 0; i < cells.size(); ++i) map += std::to_string(cells[i]) + (i % 5 == 4 ? "\n" : ",");
  // Both depth columns are 3, which leaves the nest only the third floor, index 2, and a chance of
  // 100 makes it certain.
  ZDFieldMap generated = make(field({{"id", "7005"},
                                     {"最下層の階数", "5"},
                                     {"特率_鉱山", "100"},
                                     {"特浅_鉱山", "3"},
                                     {"特深_鉱山", "3"},
                                     {"特割ID_鉱山", "9001"}},
                                    map));
  ASSERT_EQ(generated.floorNestKinds.size(), 1u);
  EXPECT_EQ(generated.floorNestKinds.at(2), "vein");
  for (int c = 0; c < 25; ++c) {
    int id = generated.cellIds[size_t(50 + c)];
    if (c == 7)
      EXPECT_EQ(id, 700) << "a rock in a nest floor survives the redraw";
    else
      EXPECT_TRUE(id == 100 || id == 101) << c << ": " << id;
  }
  EXPECT_EQ(generated.cellIds[4 * 25 + 22], 802) << "a rock in the treasure row does not";
  for (int floor : {0, 1, 3}) EXPECT_EQ(floorCells(generated, floor), std::vector<int>(25, 301));
}

TEST_F(ZDFieldGeneratorTest, NestPlacementRules) {
  // Equal depth columns pin each nest to one floor, so no case hangs on a floor draw: 4 and 4
  // becomes key 3 in kinds. Depth 3 of three floors, or 1 of one, is the deepest floor and gets no
  // nest.
  struct Case {
    const char* name;
    QMCSVData::Row row;
    std::vector<int> kouka;
    std::map<int, std::string> kinds;
  } cases[] = {
      {"no nest on the deepest floor",
       {{"最下層の階数", "3"}, {"特率_鉱山", "100"}, {"特浅_鉱山", "3"}, {"特深_鉱山", "3"}, {"特割ID_鉱山", "9001"}},
       {},
       {}},
      {"no nest at all on a one-floor battle field",
       {{"最下層の階数", "1"}, {"形式", "戦闘"}, {"特率_罠", "100"}, {"特浅_罠", "1"}, {"特深_罠", "1"}, {"特割ID_罠", "9003"}},
       {},
       {}},
      {"a zero chance places nothing",
       {{"最下層の階数", "5"}, {"特率_鉱山", "0"}, {"特浅_鉱山", "2"}, {"特深_鉱山", "2"}, {"特割ID_鉱山", "9001"}},
       {},
       {}},
      {"a pet effect raises the vein chance",
       {{"最下層の階数", "5"}, {"特率_鉱山", "-60"}, {"特浅_鉱山", "2"}, {"特深_鉱山", "2"}, {"特割ID_鉱山", "9001"}},
       {431},
       {}},
      {"an enemy nest effect raises its chance to certain",
       {{"最下層の階数", "5"}, {"特率_敵", "80"}, {"特浅_敵", "4"}, {"特深_敵", "4"}, {"特割ID_敵", "9002"}},
       {441},
       {{3, "monsterNest"}}},
      {"an enemy nest kept off the first floors",
       {{"最下層の階数", "5"}, {"特率_敵", "100"}, {"特浅_敵", "3"}, {"特深_敵", "3"}, {"特割ID_敵", "9002"}},
       {311},
       {}},
      {"an enemy nest below the kept-off floors",
       {{"最下層の階数", "5"}, {"特率_敵", "100"}, {"特浅_敵", "4"}, {"特深_敵", "4"}, {"特割ID_敵", "9002"}},
       {311},
       {{3, "monsterNest"}}},
      {"a nest table without weight places nothing",
       {{"最下層の階数", "5"}, {"特率_罠", "100"}, {"特浅_罠", "2"}, {"特深_罠", "2"}, {"特割ID_罠", "404"}},
       {},
       {}},
      {"the second kind on a taken floor keeps the first kind's name",
       {{"最下層の階数", "5"}, {"特率_鉱山", "100"}, {"特浅_鉱山", "2"}, {"特深_鉱山", "2"}, {"特割ID_鉱山", "9001"},
        {"特率_罠", "100"}, {"特浅_罠", "2"}, {"特深_罠", "2"}, {"特割ID_罠", "9003"}},
       {},
       {{1, "vein"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // c is a reference, so the id stays in the row. The use of cases[8] after the loop relies on
    // this to name its map file.
    c.row["id"] = "7006";
    ZDFieldMap map = make(field(c.row, mapOf(1, {301}), c.kouka));
    EXPECT_EQ(map.floorNestKinds, c.kinds);
  }
  // The trap nest redrew the vein's floor from its own table.
  ZDFieldMap both = make(field(cases[8].row, mapOf(1, {301})));
  for (int id : floorCells(both, 1)) EXPECT_TRUE(id == 600 || id == 620) << id;
}

TEST_F(ZDFieldGeneratorTest, FixedPlacementsTakeRandomCellsOnly) {
  // Placement floors count from 0. 400 asks for floor 0, which has no cell of 0; 401 asks for
  // floor 1, where cell 25 + 13 = 38 is open. The rows with an empty id or an empty minimum must
  // not change that cell afterwards.
  writeFile(tempDir() / "RanPosition7007.csv", "objectID,min,max\n400,0,0\n401,1,1\n,1,1\n402,,1\n");
  std::vector<int> cells(50, 301);
  cells[25 + 13] = 0;  // the one random cell of floor 1
  std::string map;
  for (size_t i = 0; i < cells.size(); ++i) map += std::to_string(cells[i]) + (i % 5 == 4 ? "\n" : ",");
  writeFile(tempDir() / "ObjectMap7007.csv", map);
  // load() gets the field's own id here, once its placement file is written. field() does not fit,
  // as it loads "none".
  load("7007");
  ZDFieldMap generated = make(describe({{"id", "7007"}, {"最下層の階数", "2"}}));
  EXPECT_EQ(floorCells(generated, 0), std::vector<int>(25, 301)) << "floor 0 has no random cell";
  EXPECT_EQ(generated.cellIds[38], 401);
}

TEST_F(ZDFieldGeneratorTest, DarknessByFloor) {
  // Darkness rows hold level, first floor and last floor, counted from 1. {2, 2, 10} covers
  // indexes 1 to 4 only, because a field of five floors ends at index 4.
  ZDFieldMap dark = make(field({{"id", "7008"}, {"最下層の階数", "5"}, {"暗闇レベル", "暗さ2"}}, mapOf(1, {301})));
  // {20, 1, 1} {2, 2, 10} {1, 11, 10000}: a row starting past the field still marks its first floor.
  std::map<int, int> expected{{0, 20}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {10, 1}};
  EXPECT_EQ(dark.darknessByFloor, expected);
  EXPECT_EQ(dark.darknessOf(3), 2);

  ZDFieldMap unknown = make(field({{"id", "7008"}, {"最下層の階数", "5"}, {"暗闇レベル", "暗さ9"}}, mapOf(1, {301})));
  EXPECT_TRUE(unknown.darknessByFloor.empty());
  // A floor without an entry answers 20, not 0.
  EXPECT_EQ(unknown.darknessOf(0), 20);
}

TEST_F(ZDFieldGeneratorTest, FloorDrawsAndUnderIds) {
  ZDFieldSources s = load("100101");
  ZDFieldGenerator generator(s);
  // Floors 1-4 fall back to floor 0's ratio row, floors 5 on use their own.
  EXPECT_EQ(generator.floorRatioTable(3), generator.floorRatioTable(0));
  EXPECT_EQ(generator.floorRatioTable(9).at(501), 2);
  // at() throws on a missing key, so this also proves that the entry exists.
  EXPECT_EQ(generator.floorRatioTable(0).at(501), 0) << "kept with its weight 0, never drawn";

  // A map built by hand tests drawFloor() without the first stage. Cells 0 to 3 carry fixed ids
  // and must keep them, while the 0 cells after them are drawn.
  ZDFieldMap map;
  map.lastFloorIndex = 1;
  map.cellIds = std::vector<int>(50, 0);
  map.cellIds[0] = 600;
  map.cellIds[1] = 500;
  map.cellIds[2] = 501;
  map.cellIds[3] = 502;
  std::mt19937 rng(3);
  auto cells = generator.drawFloor(map, 0, rng);
  EXPECT_EQ(cells[0].underId, 301) << "a trap covers the ground";
  EXPECT_EQ(cells[1].underId, 0);
  EXPECT_TRUE(cells[2].underId == 100 || cells[2].underId == 101) << "a random ore of the field";
  EXPECT_EQ(cells[3].underId, 301) << "turns into the field's ground";
  std::set<int> drawable{100, 101, 200, 301, 400, 500, 600};
  for (int c = 4; c < 25; ++c) EXPECT_TRUE(drawable.count(cells[size_t(c)].objectId)) << cells[size_t(c)].objectId;

  // Below the deepest floor: rock, or the raw ground on timed fields.
  for (const auto& cell : generator.drawFloor(map, 2, rng)) EXPECT_EQ(cell.objectId, 700);
  // groundId() would turn 555 into 300, since it lies outside 300-309. Seeing 555 below shows that
  // the row's own value is used.
  ZDFieldSources timed = describe({{"形式", "タイマー"}, {"地面ID", "555"}});
  for (const auto& cell : ZDFieldGenerator(timed).drawFloor(map, 2, rng)) EXPECT_EQ(cell.objectId, 555);

  // A field that lists no ore gives the covered enemy ore 100.
  s.fieldOres.clear();
  std::mt19937 again(3);
  EXPECT_EQ(ZDFieldGenerator(s).drawFloor(map, 0, again)[2].underId, 100);
}

TEST_F(ZDFieldGeneratorTest, SameSeedSameField) {
  ZDFieldGenerator generator(load("100101"));
  // Both stages share one engine and the floors are drawn in rising order, since each result
  // depends on the draws before it. Object and covered id are packed into one number: 501 over 100
  // gives 501100.
  auto all = [&](unsigned seed) {
    std::mt19937 rng(seed);
    ZDFieldMap map = generator.makeFieldMapData(rng);
    std::vector<int> ids;
    for (int floor = 0; floor <= map.lastFloorIndex; ++floor)
      for (const auto& cell : generator.drawFloor(map, floor, rng)) ids.push_back(cell.objectId * 1000 + cell.underId);
    return std::make_pair(ids, map.floorNestKinds);
  };
  EXPECT_EQ(all(42), all(42));
  EXPECT_NE(all(42).first, all(43).first);
}

TEST_F(ZDFieldGeneratorTest, DrawCountsArePinned) {
  // Steps the old engine until its state equals the new one; n is then the number of engine
  // outputs taken. A draw that took two outputs would count as two. -1 means that no match came
  // within 1000 steps.
  auto consumed = [](std::mt19937 before, const std::mt19937& after) {
    for (int n = 0; n < 1000; ++n, before.discard(1))
      if (before == after) return n;
    return -1;
  };
  // No nest: one chance draw per kind; a fixed placement with candidates: one.
  writeFile(tempDir() / "RanPosition7009.csv", "objectID,min,max\n400,0,1\n401,5,6\n");
  load("7009");
  writeFile(tempDir() / "ObjectMap7009.csv", mapOf(1, {301}));
  {
    std::mt19937 rng(9);
    const std::mt19937 start = rng;
    ZDFieldMap map = ZDFieldGenerator(describe({{"id", "7009"}, {"最下層の階数", "2"}})).makeFieldMapData(rng);
    // Four nest chances and one pick for 400. The placement for floors 5 and 6 finds no candidate
    // in a field of two floors and spends nothing.
    EXPECT_EQ(consumed(start, rng), 4 + 1);
    // Floor 0 holds one fixed cell (301) and 24 random cells.
    const std::mt19937 floorStart = rng;
    ZDFieldGenerator(describe({{"id", "7009"}})).drawFloor(map, 0, rng);
    EXPECT_EQ(consumed(floorStart, rng), 24);
  }
  // Nests on a field of three floors whose floor 1 holds one rock (cell 25).
  writeFile(tempDir() / "ObjectMap7010.csv", mapOf(25, {301}) + mapOf(1, {700}) + mapOf(49, {301}));
  load("7010");
  // Depth 2 is index 1, cells 25 to 49, so the rock at cell 25 is the first cell of the vein's
  // floor.
  const QMCSVData::Row vein{{"特率_鉱山", "100"}, {"特浅_鉱山", "2"}, {"特深_鉱山", "2"}, {"特割ID_鉱山", "9001"}};
  struct Case {
    const char* name;
    QMCSVData::Row trap;
    int draws;
  } cases[] = {
      // Four chances, the vein's floor, its 24 cells other than the rock.
      {"a vein", {}, 4 + 1 + 24},
      // The trap nest finds its one floor taken: ten floor draws, then the same 24 cells.
      {"a vein and a trap nest on its floor",
       {{"特率_罠", "100"}, {"特浅_罠", "2"}, {"特深_罠", "2"}, {"特割ID_罠", "9003"}},
       4 + 1 + 24 + 10 + 24},
      // A nest dropped for its floor still spent its floor draw.
      {"a vein and a trap nest on the deepest floor",
       {{"特率_罠", "100"}, {"特浅_罠", "3"}, {"特深_罠", "3"}, {"特割ID_罠", "9003"}},
       4 + 1 + 24 + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMCSVData::Row row = vein;
    // insert() leaves existing keys alone. The two rows share none, so the merged row describes
    // both nests.
    row.insert(c.trap.begin(), c.trap.end());
    row["id"] = "7010";
    row["最下層の階数"] = "3";
    std::mt19937 rng(9);
    const std::mt19937 start = rng;
    ZDFieldMap map = ZDFieldGenerator(describe(row)).makeFieldMapData(rng);
    // The totals are 29, 63 and 30. One draw more or less shifts the random numbers behind it and
    // can change later cells of a seeded field.
    EXPECT_EQ(consumed(start, rng), c.draws);
    EXPECT_EQ(map.cellIds[25], 700);
  }

  // A covered enemy that becomes a random ore draws once more.
  ZDFieldMap map;
  map.lastFloorIndex = 1;
  map.cellIds = std::vector<int>(50, 301);
  map.cellIds[4] = 501;
  map.cellIds[5] = 0;
  std::mt19937 rng(9);
  const std::mt19937 start = rng;
  // One draw picks the ore under 501 and one fills the 0 cell; the 301 cells take none.
  ZDFieldGenerator(describe({})).drawFloor(map, 0, rng);
  EXPECT_EQ(consumed(start, rng), 2);
}

TEST_F(ZDFieldGeneratorTest, MissingFilesGiveTheFallback) {
  // The tutorial field's map holds two of its three floors.
  ZDFieldSources tutorial = load("100001");
  std::mt19937 rng(5);
  ZDFieldGenerator generator(tutorial);
  ZDFieldMap map = generator.makeFieldMapData(rng);
  ASSERT_EQ(map.lastFloorIndex, 2);
  // The missing third floor is filled up to 3 * 25 cells, and drawFloor() has to draw it below.
  ASSERT_EQ(map.cellIds.size(), 75u);
  auto floor2 = generator.drawFloor(map, 2, rng);
  for (int c = 0; c < 20; ++c) EXPECT_NE(floor2[size_t(c)].objectId, 0) << "drawn from floor 0's ratio row";
  EXPECT_EQ(floor2[20].objectId, 800);

  // An empty ratio master: every random cell is the ground, nests drop out.
  writeFile(tempDir() / "MstEmeRatio.csv", "");
  ZDFieldSources empty = load("100101");
  ZDFieldGenerator plain(empty);
  map = plain.makeFieldMapData(rng);
  EXPECT_TRUE(map.floorNestKinds.empty());
  for (int floor = 0; floor <= map.lastFloorIndex; ++floor) {
    for (const auto& cell : plain.drawFloor(map, floor, rng)) {
      EXPECT_NE(cell.objectId, 0);
      EXPECT_NE(cell.objectId, 100) << "no ore without a ratio row";
    }
  }

  // No field row: two floors of grass, no darkness, a map named without an id.
  writeFile(tempDir() / "ObjectMap.csv", mapOf(3, {999}));
  load("missing");
  // Without a floor count the last index is the minimum, 1, and the unknown 999 shows the default
  // ground, 300.
  map = make(describe({}));
  EXPECT_EQ(map.lastFloorIndex, 1);
  EXPECT_EQ(map.cellIds[0], 300);
  EXPECT_TRUE(map.darknessByFloor.empty());
  EXPECT_TRUE(map.floorNestKinds.empty());
}

TEST_F(ZDFieldGeneratorTest, ObjectMapComesOutOfTheGameDataArchive) {
  ASSERT_TRUE(qmtest::useTestGameDataKeys(tempDir().string()));
  std::vector<qmtest::ZipEntry> entries;
  for (const char* name : {"ObjectMap100101.csv", "MstField.csv", "MstBlock.csv", "MstEnemy.csv", "MstEmeRatio.csv",
                           "EmeRatio100101.csv", "RanPosition100101.csv", "MstItem.csv", "MstTrap.csv", "MstKouka.csv"})
    entries.push_back({name, qmtest::readFile(qmtest::fixturesDir() / "play" / name)});
  ASSERT_TRUE(qmtest::packGameDataArchive(entries));
  // Loose copies that must not be read.
  writeFile(tempDir() / "ObjectMap100101.csv", mapOf(250, {999}));

  fieldTable = std::make_unique<QMCSVData>("MstField.csv");
  masters = std::make_unique<ZDFieldMasters>("100101");
  ZDFieldSources fromArchive = masters->sources(fieldTable->getDataById("100101"), {}, {100, 101});
  EXPECT_EQ(fromArchive.objectMapArchivePath, qmtest::gameDataArchivePath());
  std::mt19937 rng(1);
  ZDFieldMap map = ZDFieldGenerator(fromArchive).makeFieldMapData(rng);
  const std::string fixture = qmtest::readFile(qmtest::fixturesDir() / "play" / "ObjectMap100101.csv");
  EXPECT_EQ(map.cellIds[0], std::stoi(fixture.substr(0, fixture.find(',')))) << "the archive's map, not the loose one";
  // The 250 unknown ids of the loose map would become ground 301 except in the chest row and in
  // nests, so a high count points to the wrong source.
  EXPECT_LT(std::count(map.cellIds.begin(), map.cellIds.end(), 301), 200) << "the loose map is ground only";
  qmtest::dropTestGameDataKeys();
}

}  // namespace
