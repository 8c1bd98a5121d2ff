/*
 * Turns the generated map into on-screen cell objects and lays darkness over them. The map is
 * generated first, then floors are materialised in ascending order; each floor appends its objects
 * to fieldObjects, so an object's place in that list is also its cell, index = column + 5 * global
 * row. Looking up a cell, replacing one and shading a stretch of the field all rely on that index.
 * Cell shadows go by distance from a light point and the background layers by the light range, and
 * both add the same bonus from the pets' effects.
 */
#include "play/ZDPlayField.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ZDGameCommon.h"
#include "data/ZDMstKouka.h"
#include "data/ZDMstTrap.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameParameter.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"

namespace {

constexpr int kCellsPerFloor = ZDGameCommon::FIELD_X * ZDGameCommon::FIELD_Y;

bool isBlock(int id) {
  return ZDFieldObject::isKouseki(id) || ZDFieldObject::isJewel(id) || ZDFieldObject::isGround(id);
}

// The master table holding an object's durability and stamina cost.
const QMCSVData* valueTable(const ZDFieldSources& src, int id) {
  if (isBlock(id)) return src.blockTable;
  if (ZDFieldObject::isEnemy(id)) return src.enemyTable;
  return nullptr;
}

std::string tableCell(const QMCSVData* table, int id, const std::string& column) {
  return table ? table->getVal(qm_itos(id), column) : std::string();
}

// Only blocks and enemies read a table; every other id has durability 1. A block or enemy without
// a usable table value takes the tuned default, which is itself 0 when the tuning service is
// absent.
int durabilityOf(const ZDFieldSources& src, int id) {
  const QMCSVData* table = valueTable(src, id);
  if (!isBlock(id) && !ZDFieldObject::isEnemy(id)) return 1;
  QMGameParameter* tuning = QMGameParameter::getInstance();
  const int fallback = tuning ? tuning->getInt("デフォルト耐久度", 0) : 0;
  return qm_stoir(tableCell(table, id, "耐久度"), fallback);
}

// An id that is neither block nor enemy has no table, so its cell reads as an empty string and the
// cost comes out as 0.
int staminaCostOf(const ZDFieldSources& src, int id) {
  return qm_stoir(tableCell(valueTable(src, id), id, "スタミナ消費"), 0);
}

}  // namespace

ZDPlayField::ZDPlayField(ZDFieldSources sources, kit::Node* node)
    : generator(std::move(sources)), fieldNode(node) {}

ZDPlayField::~ZDPlayField() {
  for (ZDFieldObject* object : fieldObjects) delete object;
}

// Rows run downwards into negative y from the field node's origin, and the half-cell offset gives
// the centre of the cell. Column 2, row 1 lies at (48 + 192, -48 - 96) = (240, -144).
kit::Vec2 ZDPlayField::cellPosition(int col, int row) {
  return kit::Vec2(ZDGameCommon::FIELD_OBJECT_WIDTH / 2 + col * ZDGameCommon::FIELD_OBJECT_WIDTH,
                   -ZDGameCommon::FIELD_OBJECT_HEIGHT / 2 - row * ZDGameCommon::FIELD_OBJECT_HEIGHT);
}

void ZDPlayField::makeFieldMapData(std::mt19937& rng) { map = generator.makeFieldMapData(rng); }

void ZDPlayField::setupObject(int floor, std::mt19937& rng) {
  // Index of the floor's first cell in the whole field. Cell 7 of floor 1 has index 25 + 7 = 32,
  // which gives column 32 % 5 = 2 and global row 32 / 5 = 6.
  const int first = floor * kCellsPerFloor;
  for (int c = 0; c < kCellsPerFloor; ++c) {
    kit::Sprite* hole = kit::Sprite::create("img_hole.png");
    if (!hole) hole = kit::Sprite::create();
    hole->setName("bg");
    hole->setScale(ZDGameCommon::FIELD_OBJECT_SCALE);
    hole->setPosition(cellPosition((first + c) % 5, (first + c) / 5));
    if (fieldNode) fieldNode->addChild(hole, 0);
  }

  const int ground = generator.groundId();
  const std::string bossId = qm_mvss(generator.sources().fieldRow, "ボスID", "");
  const std::vector<ZDFloorCell> cells = generator.drawFloor(map, floor, rng);
  const size_t firstObject = fieldObjects.size();
  for (int c = 0; c < kCellsPerFloor; ++c) {
    const ZDFloorCell& cell = cells[size_t(c)];
    ZDFieldObject* object = ZDFieldObject::createWithObjectId(cell.objectId, ground, cell.underId, bossId);
    setFieldObjectProperty(object, cell.objectId, cell.underId, floor);
    object->column = (first + c) % 5;
    object->row = (first + c) / 5;
    fieldObjects.push_back(object);
    object->getDrawable()->setPosition(cellPosition(object->column, object->row));
    if (fieldNode) fieldNode->addChild(object->getDrawable(), 1);
  }
  // Shadows and effects follow in a second pass that starts at the first object of this floor, so
  // objects of earlier floors are not attached to the field node twice.
  for (size_t i = firstObject; i < fieldObjects.size(); ++i) {
    ZDFieldObject* object = fieldObjects[i];
    const kit::Vec2& at = object->getDrawable()->getPosition();
    object->getShadowSprite()->setPosition(at);
    object->getEffectArmature()->setPosition(at);
    object->getEffectArmature()->getAnimation()->setFrameEventCallFunc(qm_getSoundFuncForArmature());
    if (fieldNode) {
      fieldNode->addChild(object->getShadowSprite(), 2);
      fieldNode->addChild(object->getEffectArmature(), 3);
    }
  }
}

void ZDPlayField::setFieldObjectProperty(ZDFieldObject* object, int id, int underId, int floor) {
  const ZDFieldSources& src = generator.sources();
  object->getWrapperSprite()->setVisible(false);
  object->underId = underId;

  if (ZDFieldObject::isTrap(id) && src.trapMaster && src.trapMaster->isHidden(id)) {
    object->isHidden = true;
    object->getWrapperSprite()->setVisible(true);
    object->getDrawable()->setOpacity(0);
    if ((id == ZDGameCommon::ID_FIELD_OBJECT_TRAP_GAS || id == ZDGameCommon::ID_FIELD_OBJECT_TRAP_POISON) &&
        src.koukaMaster) {
      // A pet effect of group (4, 1) reveals gas and poison traps down to a depth. A value of 3
      // covers floors 0 to 2, and a value of 0 still covers floor 0 because the limit is kept at 0
      // or more. The trap stays marked as hidden; only isRevealed and the wrapper change.
      for (int kouka : src.petKoukaIds) {
        if (!qm_checkNumberGroup(kouka, 4, 1)) continue;
        if (float(floor) <= std::max(0.0f, src.koukaMaster->getValue(kouka) - 1.0f)) {
          object->isRevealed = true;
          object->getWrapperSprite()->setVisible(false);
          break;
        }
      }
    }
  }
  if (ZDFieldObject::isEnemy(id) && underId != 0) {
    object->isHidden = true;
    object->getWrapperSprite()->setVisible(true);
  }

  object->durability = durabilityOf(src, id);
  if (underId != 0) object->underDurability = durabilityOf(src, underId);
  object->staminaCost = staminaCostOf(src, id);
  if (underId != 0) object->underStaminaCost = staminaCostOf(src, underId);

  // The level comes from the enemy on top, or else from an enemy lying underneath. With neither,
  // the object's level is left as it was created.
  if (ZDFieldObject::isEnemy(id))
    object->level = qm_stoir(tableCell(src.enemyTable, id, "レベル"), 1);
  else if (ZDFieldObject::isEnemy(underId))
    object->level = qm_stoir(tableCell(src.enemyTable, underId, "レベル"), 1);
}

void ZDPlayField::replaceFieldObject(int index, int newId, int floor, std::vector<ZDFieldObject*>& routeObjects) {
  if (index < 0 || size_t(index) >= fieldObjects.size()) return;
  ZDFieldObject* old = fieldObjects[size_t(index)];
  const int ground = generator.rawGroundId();
  int underId = 0;
  if (ZDFieldObject::isTrap(newId))
    underId = ground;
  else if (ZDFieldObject::isEnemy(newId))
    underId = generator.enemyTransform(newId);

  ZDFieldObject* object = ZDFieldObject::createWithObjectId(
      newId, ground, underId, qm_mvss(generator.sources().fieldRow, "ボスID", ""));
  setFieldObjectProperty(object, newId, underId, floor);
  object->column = old->column;
  object->row = old->row;
  // Route entries are matched by cell, which reads the old objects, so this must run before the
  // old object is deleted. A route entry left pointing at it would dangle.
  for (ZDFieldObject*& routed : routeObjects) {
    if (routed->column == object->column && routed->row == object->row) {
      routed = object;
      object->dent(true, true);
    }
  }

  kit::Node* drawable = object->getDrawable();
  if (old->isDrawablesRemoved()) {
    drawable->setPosition(cellPosition(object->column, object->row));
  } else {
    // Position, parents, z-order and tag are taken from the old nodes before removeDrawables
    // detaches them; the new nodes then go into the same parents.
    kit::Node* oldDrawable = old->getDrawable();
    drawable->setPosition(oldDrawable->getPosition());
    kit::Node* parent = oldDrawable->getParent();
    const int z = oldDrawable->getLocalZOrder();
    const int tag = oldDrawable->getTag();
    kit::Node* shadowParent = old->getShadowSprite()->getParent();
    kit::Node* effectParent = old->getEffectArmature()->getParent();
    old->removeDrawables();
    if (parent) parent->addChild(drawable, z, tag);
    if (shadowParent) shadowParent->addChild(object->getShadowSprite(), 2);
    if (effectParent) effectParent->addChild(object->getEffectArmature(), 3);
  }
  object->getShadowSprite()->setPosition(drawable->getPosition());
  object->getEffectArmature()->setPosition(drawable->getPosition());
  delete old;
  fieldObjects[size_t(index)] = object;
}

ZDFieldObject* ZDPlayField::getFieldObjectByPoint(int col, int row) const {
  // A column outside the floor must be refused here, because the index alone would wrap: column 5
  // of row 0 would give index 5, the first cell of row 1.
  if (col < 0 || col >= ZDGameCommon::FIELD_X || row < 0) return nullptr;
  const size_t index = size_t(col) + size_t(row) * ZDGameCommon::FIELD_X;
  return index < fieldObjects.size() ? fieldObjects[index] : nullptr;
}

int ZDPlayField::extraLight() const {
  const ZDFieldSources& src = generator.sources();
  return src.koukaMaster ? int(src.koukaMaster->getMaxKoukaVal(src.petKoukaIds, 3, 0, nullptr)) : 0;
}

void ZDPlayField::drawShadow(const kit::Vec2& point, int floor, int range, bool flag) {
  const int h = range + extraLight();
  // The window runs from the floor above to the first five cells of the floor below: indices 25 to
  // 79 for floor 2, and 0 to 29 for floor 0. The loop also stops at the last materialised object.
  const int from = std::max(0, kCellsPerFloor * floor - kCellsPerFloor);
  const int to = kCellsPerFloor * floor + 30;
  for (int i = from; i < to && size_t(i) < fieldObjects.size(); ++i) {
    ZDFieldObject* object = fieldObjects[size_t(i)];
    if (object->isDrawablesRemoved()) continue;
    const int f = i / kCellsPerFloor;
    // The first floor of the field is never shaded. Elsewhere the light skill clears the floors
    // above the given one, and the given floor and the row below it only when flag is set.
    if (i < kCellsPerFloor || (skillIsLight && skillIsLight(f) && (f < floor || flag))) {
      object->setShadowLevel(0);
      continue;
    }
    // Distance in steps along columns and rows. With h = 4, distances 0 and 1 are clear, 2 gives
    // 85, 3 gives 170, and 4 or more gives 255, or 170 for treasures and obstacles, which stay
    // faintly visible.
    const int g = int(std::fabs(point.x - float(object->column)) + std::fabs(point.y - float(object->row)));
    int level = 0;
    if (g >= h) {
      const bool faint = ZDFieldObject::isTreasure(object->objectId) || ZDFieldObject::isObstacle(object->objectId);
      level = faint ? 170 : 255;
    } else if (g == h - 1) {
      level = 170;
    } else if (g == h - 2) {
      level = 85;
    }
    object->setShadowLevel(level);
  }
}

void ZDPlayField::drawShadowOnCurrentKaisou(const std::vector<kit::Vec2>& routeCells) {
  const kit::Vec2 point = routeCells.empty() ? ZDGameCommon::SHADOW_FIRST_POINT : routeCells.front();
  drawShadow(point, currentFloor, map.darknessOf(currentFloor), true);
}

void ZDPlayField::drawBgDarkness(int level, bool animate, kit::Node* back, kit::Node* front) {
  int c = ZDGameCommon::DEFAULT_DARKNESS_LEVEL;
  if (!(skillIsLight && skillIsLight(currentFloor))) {
    c = level + extraLight();
  }
  static const uint8_t kOpacity[] = {249, 242, 229, 204, 140, 76};
  // The wider the light, the weaker the darkening: 1 or less gives 249, 4 gives 204, 6 gives 76,
  // and 7 or more gives 0. The two outer cases keep the table index within its six entries.
  const uint8_t d = c <= 1 ? kOpacity[0] : (c >= 7 ? 0 : kOpacity[c - 1]);
  for (kit::Node* layer : {back, front}) {
    if (!layer) continue;
    layer->setVisible(true);
    // A fade still running from an earlier call would keep changing the opacity and could hide the
    // layer at its end, so it is stopped before the new level is applied.
    layer->stopAllActions();
    if (animate) {
      layer->runAction(kit::Sequence::create(kit::FadeTo::create(0.5f, d), kit::CallFunc::create([layer] {
                                               if (layer->getOpacity() == 0) layer->setVisible(false);
                                             })));
    } else {
      layer->setOpacity(d);
      if (d == 0) layer->setVisible(false);
    }
  }
}
