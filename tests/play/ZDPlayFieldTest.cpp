/*
 * Builds dig fields from small tables and checks the objects, shadows and darkness they produce. A
 * field first makes its map and then materialises it floor by floor, 25 cells at a time, adding
 * nodes to fieldNode and objects to fieldObjects; an index is row * 5 + column, with rows counted
 * on through the floors. Tests use either a fixture field through start or a map spelled out cell
 * by cell through fieldOf. Both stop after floors 0 and 1, so a test that needs floor 2 has to
 * call setupObject itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PlayFieldFixture.h"
#include "play/ZDPlayField.h"

namespace {

class ZDPlayFieldTest : public qmtest::PlayFieldTest {
 protected:
  void SetUp() override {
    PlayFieldTest::SetUp();
    fieldNode = kit::Node::create();
    scene->addChild(fieldNode);
  }
  // The field of that id with floors 0 and 1 materialised, as a dig starts.
  std::unique_ptr<ZDPlayField> start(const std::string& fieldId, std::vector<int> kouka = {}, unsigned seed = 1) {
    auto field = std::make_unique<ZDPlayField>(load(fieldId, std::move(kouka)), fieldNode);
    rng.seed(seed);
    // The map has to exist before setupObject, which turns its ids into objects. The floors follow
    // in order because a cell's place in fieldObjects is its index.
    field->makeFieldMapData(rng);
    field->setupObject(0, rng);
    field->setupObject(1, rng);
    return field;
  }
  // A field whose map is the given ids, for the cells it names.
  std::unique_ptr<ZDPlayField> fieldOf(const std::vector<int>& ids, std::vector<int> kouka = {}) {
    std::string map;
    // Writes 75 cells, three floors of five by five, with 301 wherever ids is too short. A line
    // ends after each fifth cell: i = 4 is followed by a line break, i = 5 starts row 1.
    for (size_t i = 0; i < 75; ++i) map += std::to_string(i < ids.size() ? ids[i] : 301) + (i % 5 == 4 ? "\n" : ",");
    qmtest::writeFile(tempDir() / "ObjectMap7100.csv", map);
    load("none");
    auto field = std::make_unique<ZDPlayField>(describe({{"id", "7100"}, {"地面ID", "300"}, {"最下層の階数", "3"}}, std::move(kouka)),
                                               fieldNode);
    field->makeFieldMapData(rng);
    field->setupObject(0, rng);
    field->setupObject(1, rng);
    return field;
  }

  kit::Node* fieldNode = nullptr;
  // A default-constructed mt19937 yields the same sequence on each run, so fieldOf is repeatable
  // although it does not seed it.
  std::mt19937 rng;
};

TEST_F(ZDPlayFieldTest, TwoFloorsOfObjectsInTheFieldNode) {
  auto field = start("100101");
  ASSERT_EQ(field->fieldObjects.size(), 50u);
  // 50 tiles, 50 drawables, 50 shadows, 50 effect armatures.
  ASSERT_EQ(fieldNode->getChildrenCount(), 200u);
  int tiles = 0;
  for (kit::Node* child : fieldNode->getChildren())
    if (child->getLocalZOrder() == 0 && child->getName() == "bg") ++tiles;
  EXPECT_EQ(tiles, 50);
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    ZDFieldObject* object = field->fieldObjects[size_t(i)];
    EXPECT_EQ(object->column, i % 5);
    EXPECT_EQ(object->row, i / 5);
    // Cell centres, with y running downwards: index 7 is column 2, row 1, at (48 + 192, -48 - 96)
    // = (240, -144).
    const kit::Vec2 at(48.0f + 96.0f * float(i % 5), -48.0f - 96.0f * float(i / 5));
    EXPECT_EQ(object->getDrawable()->getPosition(), at);
    EXPECT_EQ(object->getShadowSprite()->getPosition(), at);
    // The order in depth is tile 0, drawable 1, shadow 2, effect 3, so a shadow darkens the object
    // but not its effect.
    EXPECT_EQ(object->getDrawable()->getLocalZOrder(), 1);
    EXPECT_EQ(object->getShadowSprite()->getLocalZOrder(), 2);
    EXPECT_EQ(object->getEffectArmature()->getLocalZOrder(), 3);
    EXPECT_NE(object->objectId, 0) << "every random cell is drawn";
    EXPECT_EQ(field->getFieldObjectByPoint(i % 5, i / 5), object);
  }
  // Column 5 needs a check of its own: 0 * 5 + 5 is a valid index and would return the first cell
  // of row 1.
  EXPECT_EQ(field->getFieldObjectByPoint(5, 0), nullptr);
  EXPECT_EQ(field->getFieldObjectByPoint(-1, 0), nullptr);
  EXPECT_EQ(field->getFieldObjectByPoint(0, -1), nullptr);
  EXPECT_EQ(field->getFieldObjectByPoint(0, 10), nullptr) << "floor 2 is not materialised yet";
  // 25 cells make a floor, so 49 / 25 = 1 and 50 / 25 = 2.
  EXPECT_EQ(ZDPlayField::getKaisouByFieldObjectIndex(49), 1);
  EXPECT_EQ(ZDPlayField::getKaisouByFieldObjectIndex(50), 2);
}

TEST_F(ZDPlayFieldTest, GameValuesFromTheMasters) {
  // A value that the rows of the table below do not show, so the 7 further down can be told to
  // come from this default.
  tuning("デフォルト耐久度,7\n");
  auto field = fieldOf({101, 200, 302, 502, 501, 600, 620, 400, 700});
  struct Case {
    // The index is the position in the list given to fieldOf. The under values belong to what lies
    // beneath the object.
    int index, durability, stamina, underDurability, underStamina, level;
    bool hidden;
  } cases[] = {
      {0, 4, 3, 1, 0, 0, false},  // ore
      {1, 5, 4, 1, 0, 0, false},  // jewel
      {2, 3, 2, 1, 0, 0, false},  // ground
      {3, 4, 4, 1, 1, 3, true},   // an enemy covered by the field's grass
      {4, 3, 3, 0, 0, 2, true},   // covered by an ore of the field (durability 3 or 4)
      {5, 1, 0, 1, 1, 0, false},  // a trap that shows
      {6, 1, 0, 1, 1, 0, true},   // a hidden gas trap
      {7, 1, 0, 1, 0, 0, false},  // item
      {8, 1, 0, 1, 0, 0, false},  // rock
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    ZDFieldObject* object = field->fieldObjects[size_t(c.index)];
    EXPECT_EQ(object->durability, c.durability);
    EXPECT_EQ(object->staminaCost, c.stamina);
    // The ore beneath this cell is drawn at random, so its values are checked after the loop
    // against the id that came out.
    if (c.index != 4) {
      EXPECT_EQ(object->underDurability, c.underDurability);
      EXPECT_EQ(object->underStaminaCost, c.underStamina);
    }
    EXPECT_EQ(object->level, c.level);
    EXPECT_EQ(object->isHidden, c.hidden);
    // The wrapper is the cover drawn over a hidden object, so the two have to agree.
    EXPECT_EQ(object->getWrapperSprite()->isVisible(), c.hidden);
  }
  ZDFieldObject* covered = field->fieldObjects[4];
  EXPECT_TRUE(covered->underId == 100 || covered->underId == 101);
  EXPECT_EQ(covered->underDurability, covered->underId == 100 ? 3 : 4);
  // A ground without a row of its own takes the default durability.
  std::unique_ptr<ZDFieldObject> unknown(ZDFieldObject::createWithObjectId(305, 300, 0, ""));
  field->setFieldObjectProperty(unknown.get(), 305, 0, 0);
  EXPECT_EQ(unknown->durability, 7);
  EXPECT_EQ(unknown->staminaCost, 0);
  // The hidden trap looks like the grass around it.
  ZDFieldObject* gas = field->fieldObjects[6];
  // The trap's own picture is made transparent and the cover shows in its place.
  EXPECT_EQ(gas->getDrawable()->getOpacity(), 0);
  EXPECT_EQ(gas->underId, 300);
  EXPECT_FALSE(gas->isRevealed);
}

TEST_F(ZDPlayFieldTest, GasTrapsRevealedByThePartyOnTheFirstFloors) {
  // Effect 411 (value 2) shows gas and poison on floors 0 and 1.
  std::vector<int> ids(75, 301);
  // Index 50 is the first cell of floor 2, index 3 is on floor 0, and 30 and 31 are on floor 1.
  // The effect's value of 2 thus separates the first from the rest.
  ids[50] = 620;
  ids[3] = 620;
  ids[30] = 621;
  ids[31] = 600;
  auto field = fieldOf(ids, {411});
  EXPECT_TRUE(field->fieldObjects[3]->isRevealed);
  EXPECT_FALSE(field->fieldObjects[3]->getWrapperSprite()->isVisible());
  EXPECT_TRUE(field->fieldObjects[30]->isRevealed);
  EXPECT_FALSE(field->fieldObjects[31]->isRevealed) << "a trap that shows needs no reveal";
  // fieldOf stops after floor 1, so index 50 does not exist before this call.
  field->setupObject(2, rng);
  EXPECT_TRUE(field->fieldObjects[50]->isHidden);
  EXPECT_FALSE(field->fieldObjects[50]->isRevealed) << "floor 2 lies beyond the effect";
}

// The shadow levels of the cells (column, global row) after a draw.
std::vector<int> levels(ZDPlayField& field, const std::vector<std::pair<int, int>>& cells) {
  // An invisible shadow counts as 0 whatever opacity it still holds. The cells must be
  // materialised, since the lookup gives null for others.
  std::vector<int> out;
  for (const auto& [col, row] : cells) {
    auto* shadow = field.getFieldObjectByPoint(col, row)->getShadowSprite();
    out.push_back(shadow->isVisible() ? shadow->getOpacity() : 0);
  }
  return out;
}

TEST_F(ZDPlayFieldTest, ShadowsByDistanceChestsAndRocks) {
  std::vector<int> ids(75, 301);
  ids[45] = 700;  // (0, 9)
  ids[49] = 800;  // (4, 9)
  const std::vector<std::pair<int, int>> cells{{2, 5}, {3, 5}, {4, 5}, {4, 6}, {4, 7}, {1, 9}, {0, 9}, {4, 9}, {2, 4}};
  // Distance is columns plus rows. With range 4 a cell is fully dark at 4 and 85 lighter for each
  // step nearer: from (2, 5), (4, 5) is 2 away and gets 255 - 2 * 85 = 85, (4, 6) is 3 away and
  // gets 170. With range 6, (4, 7) at distance 4 gets 85 in the same way. The 700 and 800 cells
  // stop at 170 even at distance 6, and (2, 4) belongs to floor 0.
  struct Case {
    const char* name;
    std::vector<int> kouka;
    kit::Vec2 point;
    std::vector<int> expected;
  } cases[] = {
      {"range 4 from (2, 5)", {}, {2, 5}, {0, 0, 85, 170, 255, 255, 170, 170, 0}},
      {"a light effect of 2 widens it to 6", {301}, {2, 5}, {0, 0, 0, 0, 85, 170, 170, 170, 0}},
      {"from the top of floor 0", {}, {2, 0}, {255, 255, 255, 255, 255, 255, 170, 170, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = fieldOf(ids, c.kouka);
    field->drawShadow(c.point, 1, 4, true);
    EXPECT_EQ(levels(*field, cells), c.expected);
    // Floor 0 is lit whatever the distance.
    for (int i = 0; i < 25; ++i) EXPECT_FALSE(field->fieldObjects[size_t(i)]->getShadowSprite()->isVisible());
  }

  // The light skill lights the floors above, and the given floor only with the flag.
  auto field = fieldOf(ids);
  field->skillIsLight = [](int floor) { return floor == 1; };
  field->drawShadow(kit::Vec2(2, 5), 1, 4, false);
  // (4, 7) is 4 away, so 255 is its plain value and shows that the skill did not touch this floor.
  EXPECT_EQ(levels(*field, {{4, 7}}), std::vector<int>{255});
  field->drawShadow(kit::Vec2(2, 5), 1, 4, true);
  EXPECT_EQ(levels(*field, {{4, 7}}), std::vector<int>{0});

  // Cells dug out for good are passed over.
  field->skillIsLight = nullptr;
  field->getFieldObjectByPoint(4, 7)->removeDrawables();
  field->drawShadow(kit::Vec2(2, 5), 1, 4, true);
  // The draw has to get past the cell without drawables; (4, 6), at distance 3, still gets its
  // usual 170.
  EXPECT_EQ(levels(*field, {{4, 6}}), std::vector<int>{170});

  // The current floor's shadows follow the route's first cell.
  field->currentFloor = 1;
  field->map.darknessByFloor[1] = 4;
  // The two route cells give different results, which shows which one counts: (4, 5) is 4 away
  // from the first and gets 255, but would get 85 from the second.
  field->drawShadowOnCurrentKaisou({kit::Vec2(4, 9), kit::Vec2(2, 5)});
  EXPECT_EQ(levels(*field, {{4, 9}, {4, 5}}), (std::vector<int>{0, 255}));
  field->drawShadowOnCurrentKaisou({});
  EXPECT_EQ(levels(*field, {{2, 5}}), std::vector<int>{255}) << "lit from (2, 0), 5 away";
}

TEST_F(ZDPlayFieldTest, BackgroundDarknessInSteps) {
  kit::Node* back = kit::Node::create();
  kit::Node* front = kit::Node::create();
  scene->addChild(back);
  scene->addChild(front);
  struct Case {
    int level;
    std::vector<int> kouka;
    // Effect 301 adds 2 to the level, so level 3 then looks like level 5, at 140. Level 0 is no
    // darker than level 1, and from 7 up the layer is hidden.
    int opacity;
  } cases[] = {{20, {}, 0}, {7, {}, 0},   {6, {}, 76},  {5, {}, 140}, {4, {}, 204},
               {3, {}, 229}, {2, {}, 242}, {1, {}, 249}, {0, {}, 249}, {3, {301}, 140}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    auto field = fieldOf({}, c.kouka);
    // Either layer may be null, so each is drawn by a call of its own. The layers are shared by
    // the cases, and each draw has to replace what the last one left.
    field->drawBgDarkness(c.level, false, back, nullptr);
    field->drawBgDarkness(c.level, false, nullptr, front);
    for (kit::Node* layer : {back, front}) {
      EXPECT_EQ(layer->getOpacity(), c.opacity);
      EXPECT_EQ(layer->isVisible(), c.opacity != 0);
    }
  }

  auto field = fieldOf({});
  field->skillIsLight = [](int) { return true; };
  field->drawBgDarkness(1, true, back, front);
  // The layer stays visible while it fades, although its target is 0; it is hidden at the end of
  // the fade.
  EXPECT_TRUE(back->isVisible());
  advance(0.6);
  EXPECT_EQ(back->getOpacity(), 0);
  EXPECT_FALSE(back->isVisible()) << "hidden once faded out";
  field->skillIsLight = nullptr;
  field->drawBgDarkness(5, true, back, front);
  advance(0.6);
  EXPECT_EQ(front->getOpacity(), 140);
  EXPECT_TRUE(front->isVisible());
}

TEST_F(ZDPlayFieldTest, ReplacedObjectTakesTheOldPlace) {
  tuning("マスのタッチ時縮小率[%],80\n");
  auto field = fieldOf({});
  ZDFieldObject* old = field->fieldObjects[7];
  // The route holds plain pointers, so a replacement has to swap the old object's entry too, or
  // the route would keep pointing at the object it removed.
  std::vector<ZDFieldObject*> route{field->fieldObjects[6], old};
  const size_t children = fieldNode->getChildrenCount();
  field->replaceFieldObject(7, 600, 0, route);
  ZDFieldObject* trap = field->fieldObjects[7];
  ASSERT_NE(trap, old);
  EXPECT_EQ(trap->objectId, 600);
  EXPECT_EQ(trap->underId, 300);
  EXPECT_EQ(trap->column, 2);
  EXPECT_EQ(trap->row, 1);
  EXPECT_EQ(route[1], trap);
  EXPECT_EQ(route[0], field->fieldObjects[6]);
  // 80 % of a full scale of 3. The new object is on the route, so it starts out shrunk as a
  // touched cell.
  EXPECT_FLOAT_EQ(trap->getDrawable()->getScale(), 2.4f) << "dented at once";
  EXPECT_EQ(trap->getDrawable()->getParent(), fieldNode);
  EXPECT_EQ(trap->getDrawable()->getLocalZOrder(), 1);
  EXPECT_EQ(trap->getShadowSprite()->getLocalZOrder(), 2);
  EXPECT_EQ(trap->getEffectArmature()->getLocalZOrder(), 3);
  EXPECT_EQ(trap->getDrawable()->getPosition(), kit::Vec2(240, -144));
  EXPECT_EQ(trap->getShadowSprite()->getPosition(), kit::Vec2(240, -144));
  // An unchanged count shows that the old object's nodes left when the new ones came.
  EXPECT_EQ(fieldNode->getChildrenCount(), children);

  // An enemy keeps what it turns into as written.
  field->replaceFieldObject(8, 501, 0, route);
  // While a floor is set up, the same id 501 gets a real ore beneath it, 100 or 101; a replacement
  // leaves 199 unresolved.
  EXPECT_EQ(field->fieldObjects[8]->underId, 199);
  EXPECT_TRUE(field->fieldObjects[8]->isHidden);
  field->replaceFieldObject(50, 400, 0, route);  // past the materialised cells: nothing
  EXPECT_EQ(field->fieldObjects.size(), 50u);
}

TEST_F(ZDPlayFieldTest, MissingTablesAndMapRowsGiveTheFallback) {
  struct Case {
    const char* name;
    const char* fieldId;
    const char* emptyFile;  // written empty over the fixture's, or nullptr
    QMCSVData::Row row;     // used when the field has no fixture row
  } cases[] = {
      {"the map lacks the last floor's rows", "100001", nullptr, {}},
      {"an empty MstEmeRatio.csv", "100101", "MstEmeRatio.csv", {}},
      {"an empty EmeRatio file", "100101", "EmeRatio100101.csv", {}},
      {"no map, ratio or placement file at all", "7200", nullptr, {{"id", "7200"}, {"最下層の階数", "3"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.emptyFile) qmtest::writeFile(tempDir() / c.emptyFile, "");
    ZDFieldSources sources = load(c.fieldId);
    // For a field without a fixture row the description comes from the case itself and replaces
    // what load returned.
    if (!c.row.empty()) sources = describe(c.row);
    // Clears the nodes of the case before, whose field has already gone out of scope.
    fieldNode->removeAllChildren();
    ZDPlayField field(sources, fieldNode);
    field.makeFieldMapData(rng);
    // Goes one floor past the last index, hence the + 2 in the count: a last index of 2 means
    // floors 0 to 3 and 100 objects.
    for (int floor = 0; floor <= field.map.lastFloorIndex + 1; ++floor) field.setupObject(floor, rng);
    ASSERT_EQ(field.fieldObjects.size(), size_t(field.map.lastFloorIndex + 2) * 25);
    for (ZDFieldObject* object : field.fieldObjects) {
      EXPECT_NE(object->objectId, 0) << "every cell is drawn";
      EXPECT_NE(object->getDrawable(), nullptr);
    }
    // Removed so that the next case does not read the empty file as well.
    if (c.emptyFile) std::filesystem::remove(tempDir() / c.emptyFile);
  }
}

}  // namespace
