// The route the player draws over the cells of the current floor: touches
// add cells downwards or sideways with an arrow each, a step back takes the
// last one back, and lifting the finger confirms a route that reached the
// goal row or drops it. A preview on the stamina gauge shows its cost.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

#include "ZDGameCommon.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "kit/ActionInterval.h"
#include "play/ZDCursor.h"
#include "play/ZDScenePlay.h"

namespace {

// Serves as both width and height of a cell in the hit tests below.
constexpr int kCell = ZDGameCommon::FIELD_OBJECT_WIDTH;

// Half-open on both axes: the left and lower edges belong to the square, the right and upper ones
// do not. A point on the border of two neighbouring cells therefore hits just one of them.
bool inSquare(const kit::Vec2& point, const kit::Vec2& lowerLeft) {
  return point.x >= lowerLeft.x && point.x < lowerLeft.x + kCell && point.y >= lowerLeft.y && point.y < lowerLeft.y + kCell;
}

// The armature is visible only while the movement runs; the callback hides it again. A null
// armature is ignored, so callers can pass getEffectArmature() unchecked.
void playOnce(kit::armature::Armature* armature, const std::string& movement) {
  if (!armature) return;
  armature->setVisible(true);
  qm_armSafePlay(armature, movement, [armature] { armature->setVisible(false); });
}

// Tuning values are in milliseconds: 250 gives 0.25. Without the parameter service the result is
// 0, which tweenGauge takes as a jump without animation.
float tuningSeconds(const char* key) {
  QMGameParameter* tuning = QMGameParameter::getInstance();
  return tuning ? float(tuning->getInt(key, 0)) / 1000.0f : 0.0f;
}

}  // namespace

// A battle receives every phase through doBattleTouch. The route has one handler for began and
// moved, and a separate one for the lifted finger.
void ZDScenePlay::xtTouchesBegan(const kit::Vec2& point) {
  if (isBattleRunning) {
    doBattleTouch("began", point);
  } else {
    doTouch("began", point);
  }
}

void ZDScenePlay::xtTouchesMoved(const kit::Vec2& point) {
  if (isBattleRunning) {
    doBattleTouch("moved", point);
  } else {
    doTouch("moved", point);
  }
}

void ZDScenePlay::xtTouchesEnded(const kit::Vec2& point) {
  if (isBattleRunning) {
    doBattleTouch("ended", point);
  } else {
    doTouchEnded(point);
  }
}

// Rows count on through the floors, so the goal of floor f is normally the first row of floor f +
// 1, at FIELD_Y * (f + 1). The last floor of an ordinary dig has nothing to step down to, so its
// own bottom row, one less, is the goal.
int ZDScenePlay::goalRow() const {
  const int floor = currentFloor();
  if (floor == lastFloorIndex() && !isTimeAttack && !isBattleField) return ZDGameCommon::FIELD_Y * (floor + 1) - 1;
  return ZDGameCommon::FIELD_Y * (floor + 1);
}

bool ZDScenePlay::isLastCursorObjectOn() const { return !cursors.empty() && cursors.back()->row == goalRow(); }

void ZDScenePlay::setHudButtonsBright(bool bright) {
  for (kit::ui::Widget* button : {buttonTool, buttonMenu}) {
    if (!button) continue;
    button->setBright(bright);
    qm_safeSetVisible(button->getChildByName("img_on"), bright);
  }
  // The skill button also needs isSkillEnable(), so bright alone does not light it.
  if (buttonSkill) buttonSkill->setBright(bright && isSkillEnable());
}

// Goes over the whole chain, because adding or removing one cursor also changes the neighbour of
// the one before it. The first gets null as its predecessor and the last null as its successor.
void ZDScenePlay::relinkCursors(bool red) {
  for (size_t i = 0; i < cursors.size(); ++i) {
    cursors[i]->setPrevAndNextZDCursor(i > 0 ? cursors[i - 1] : nullptr, i + 1 < cursors.size() ? cursors[i + 1] : nullptr);
    cursors[i]->setColorRed(red);
    cursors[i]->updateSprite();
  }
}

// The list must not be empty. cursors owns its raw pointers, so the object is deleted here. The
// cursor before it still has its old links until the caller runs relinkCursors.
void ZDScenePlay::removeLastCursor() {
  delete cursors.back();
  cursors.pop_back();
}

// Handles began and moved alike, as a route grows under a dragged finger. The phase matters only
// for a touch on the last cell, where began alone brings up the popups.
void ZDScenePlay::doTouch(const std::string& phase, const kit::Vec2& point) {
  if (isMining || isBusy || !field || field->fieldObjects.empty()) return;
  setHudButtonsBright(false);
  if (buttonSkill) buttonSkill->setBright(false);

  // A step back onto the cell before the last, or upwards from a complete route.
  if (cursors.size() >= 2) {
    // The position of a cursor is the centre of its cell, while inSquare wants the lower left
    // corner, hence the half cell taken off.
    const kit::Vec2 centre = fieldNode->convertToWorldSpace(cursors[cursors.size() - 2]->position);
    const bool onPrevious = inSquare(point, centre - kit::Vec2(kCell / 2.0f, kCell / 2.0f));
    // The larger value applies in the same case in which goalRow() picks the bottom row of the
    // floor itself.
    const float threshold = (currentFloor() == lastFloorIndex() && !isTimeAttack && !isBattleField) ? 270.0f : 170.0f;
    if (onPrevious || (isLastCursorObjectOn() && point.y > threshold)) {
      // One call takes back one cell. cursors and routeObjects run in parallel, index for index,
      // so both lose their last entry, and the preview is drawn from what remains.
      removeLastCursor();
      relinkCursors(true);
      routeObjects.back()->dent(false, false);
      routeObjects.pop_back();
      drawStaminaSimulation();
      return;
    }
  }
  // A route on the goal row takes no more cells; until the finger lifts, only the step back above
  // can change it.
  if (isLastCursorObjectOn()) return;

  const std::vector<ZDFieldObject*>& objects = field->fieldObjects;
  const int first = currentFloor() * 25;
  // 30 cells are the 25 of this floor and the first five of the next, where the goal row usually
  // lies. On floor 2 the scan starts at index 50 and stops before 80 at the latest.
  const int end = std::min(int(objects.size()) - 1, first + 30);
  ZDFieldObject* hit = nullptr;
  for (int i = first; i < end && !hit; ++i) {
    const kit::Vec2 cellCentre = ZDPlayField::cellPosition(objects[size_t(i)]->column, objects[size_t(i)]->row);
    if (inSquare(point, fieldNode->convertToWorldSpace(cellCentre - kit::Vec2(kCell / 2.0f, kCell / 2.0f))))
      hit = objects[size_t(i)];
  }
  if (!hit) return;

  bool showPopups = false;
  std::vector<ZDFieldObject*> added;
  if (ZDFieldObject::isObstacle(hit->objectId)) {
    kit::armature::Armature* effect = hit->getEffectArmature();
    // Moved touches arrive repeatedly over the same obstacle; the isPlaying test keeps them from
    // restarting the effect each time.
    if (effect && effect->getAnimation() && !effect->getAnimation()->isPlaying()) playOnce(effect, "通行不可");
    return;
  }
  if (routeObjects.empty()) {
    // An empty route can begin only in row 0. On lower floors releaseCursors leaves the entry cell
    // in place, so a new drag there goes on from that cell.
    if (hit->row != 0) return;
    isRouteTouchActive = true;
    hideFieldObjectTouchTarget();
    added.push_back(hit);
  } else {
    ZDCursor* last = cursors.back();
    if (!isRouteTouchActive && cursors.size() == 1) {
      // With a single cursor left and no active drag, the touch has to land on that cell or
      // directly beside, above or below it. From column 2, row 5, column 3 of row 5 is at distance
      // 1 and starts the drag; column 3 of row 6 is at distance 2 and does not. Once active, the
      // distance no longer matters, as the walk below fills the gap.
      if (std::abs(hit->column - last->column) + std::abs(hit->row - last->row) <= 1) isRouteTouchActive = true;
    }
    if (isRouteTouchActive) {
      hideFieldObjectTouchTarget();
      const bool inRoute = std::find(routeObjects.begin(), routeObjects.end(), hit) != routeObjects.end();
      if (hit->column == last->column && hit->row == last->row) {
        // Moving within the last cell must not bring the popups up again and again.
        showPopups = phase == "began";
      } else if (hit->row >= last->row && !inRoute) {
        // A fast finger can skip cells between two touches, so the cells on the line between the
        // last cursor and the hit cell are worked out. Lower or equal rows only: a route never
        // climbs.
        const auto walk = createTileRoute(kit::Vec2(float(last->column), float(last->row)),
                                          kit::Vec2(float(hit->column), float(hit->row)));
        // Entry 0 is the cell of the last cursor, which is in the route already.
        for (size_t w = 1; w < walk.size(); ++w) {
          // Objects are stored row by row, five to a row: column 3 of row 6 is index 33.
          const size_t index = size_t(int(walk[w].x) + 5 * int(walk[w].y));
          if (index >= objects.size()) continue;
          ZDFieldObject* cell = objects[index];
          // Stops the walk rather than skipping the cell, since cells beyond an obstacle would not
          // be connected to the route. The same holds for a cell already used.
          if (ZDFieldObject::isObstacle(cell->objectId)) break;
          if (std::find(routeObjects.begin(), routeObjects.end(), cell) != routeObjects.end()) break;
          if (std::find(added.begin(), added.end(), cell) != added.end()) break;
          added.push_back(cell);
        }
      }
    }
  }
  // k counts the cells of this one touch and staggers their effects.
  for (size_t k = 0; k < added.size(); ++k) addRouteCell(added[k], int(k));
  // Runs after all cells are in, because the popups are worked out for the last cursor.
  if (showPopups || !added.empty()) drawPetKoukaPopupForSimulation();
}

// Appends one cell to both parallel lists. The cursor has to be in the list before relinkCursors
// and drawStaminaSimulation run, since both read cursors; this is also how isLastCursorObjectOn()
// sees the new cell and takes the red off a completed route.
void ZDScenePlay::addRouteCell(ZDFieldObject* cell, int k) {
  auto* cursor = new ZDCursor();
  cursor->column = cell->column;
  cursor->row = cell->row;
  cursor->setDrawable(kit::Node::create());
  cursor->position = ZDPlayField::cellPosition(cell->column, cell->row);
  cursors.push_back(cursor);
  relinkCursors(!isLastCursorObjectOn());
  fieldNode->addChild(cursor->getDrawable(), 6);
  drawStaminaSimulation();
  cell->dent(true, false);
  routeObjects.push_back(cell);
  if (routeObjects.size() == 1)
    field->drawShadow(kit::Vec2(float(cell->column), float(cell->row)), currentFloor(),
                      field->map.darknessOf(currentFloor()), true);
  // Taken by value now, because the route may have changed by the time the delayed call runs.
  const int length = int(routeObjects.size());
  // The cells of one drag light up one after another: the third, with k = 2, after 0.1 seconds.
  qm_delay(
      0.05f * float(k),
      [cell, length] {
        playOnce(cell->getEffectArmature(), "マス選択");
        // The event carries a pointer to this local, which is valid only during the sendEvent
        // call.
        int count = length;
        if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent("GAME_EVENT_CURSOR_SELECTED", &count);
      },
      this);
}

void ZDScenePlay::doTouchEnded(const kit::Vec2&) {
  // Cleared before the early return, so a finger lifted during mining does not leave the drag
  // active.
  isRouteTouchActive = false;
  if (isMining || isBusy) return;
  setHudButtonsBright(true);
  if (routeObjects.empty()) return;
  QMGameEvent* bus = QMGameEvent::getInstance();
  if (!isLastCursorObjectOn()) {
    if (bus) bus->sendEvent("GAME_EVENT_ROUTE_CANCELED");
    // The order matters: on lower floors the touch target is the first route cell, so the route is
    // cut back to it before the targets are shown.
    releaseCursors();
    showFieldObjectTouchTarget();
    return;
  }
  const bool deepest = currentFloor() == lastFloorIndex();
  // On lower floors index 0 is the entry cell and is left alone. Above the deepest floor the last
  // cell, on the goal row, is left alone too. A route of 7 cells on floor 1 resets indexes 1 to 5.
  const size_t from = currentFloor() == 0 ? 0 : 1;
  const size_t to = deepest ? routeObjects.size() : routeObjects.size() - 1;
  for (size_t i = from; i < to; ++i) routeObjects[i]->dent(false, false);
  if (bus) bus->sendEvent("GAME_EVENT_ROUTE_CONFIRMED");
  if (kit::Node* last = routeObjects.back()->getDrawable()) last->stopAllActions();
  routeStep = 0;
  if (buttonSkill) buttonSkill->setBright(false);
  // Fades the preview out; drawStaminaSimulation stops this action and restores full opacity when
  // it next draws the bars.
  for (kit::ui::LoadingBar* bar : {gaugeStaminaRed, gaugeStaminaBlue})
    if (bar) bar->runAction(kit::FadeOut::create(1.0f));
  drawStamina();
  lastSkillPoints = skillPoints;
  for (ZDFieldObject* cell : routeObjects) playOnce(cell->getEffectArmature(), "ルート決定");
  doMining();
}

// Lists the cells on the straight line between two cells, the start included, with sideways and
// downward steps only. It expects to.y to be no smaller than from.y; in a straight column a
// smaller one gives an empty list.
std::vector<kit::Vec2> ZDScenePlay::createTileRoute(const kit::Vec2& from, const kit::Vec2& to) {
  std::vector<kit::Vec2> cells;
  const int dx = int(to.x - from.x);
  const int dy = int(to.y - from.y);
  if (dx == 0) {
    for (int i = 0; i <= dy; ++i) cells.emplace_back(from.x, from.y + float(i));
    return cells;
  }
  const float k = float(dy) / float(dx);
  // Samples the line ten times per column and rounds each sample to the nearest cell. From (0,0)
  // to (2,1) the slope is 0.5, and the samples give (0,0), (1,0), (1,1) and (2,1). Repeated cells
  // are skipped.
  const double step = double(0.1f);
  bool havePrevious = false;
  int pc = 0, pr = 0;
  for (double x = from.x; std::fabs(double(to.x) - x) > step; x += dx > 0 ? step : -step) {
    const int c = int(x + 0.5);
    const int r = int(double(from.y) - double(from.x) * double(k) + x * double(k) + 0.5);
    if (havePrevious && c == pc && r == pr) continue;
    // A sum of 2 means column and row changed together. The cell beside the old one goes in first,
    // so the route never moves diagonally: (0,0) to (1,1) becomes (0,0), (1,0), (1,1).
    if (havePrevious && std::abs(c - pc) + std::abs(r - pr) == 2) cells.emplace_back(float(c), float(r - 1));
    cells.emplace_back(float(c), float(r));
    havePrevious = true;
    pc = c;
    pr = r;
  }
  return cells;
}

// Drops the drawn route. Floor 0 loses all of it, while a lower floor keeps its first cursor and
// cell, the entry from which the next drag continues.
void ZDScenePlay::releaseCursors() {
  const size_t from = currentFloor() == 0 ? 0 : 1;
  for (size_t i = from; i < routeObjects.size(); ++i) routeObjects[i]->dent(false, false);
  if (currentFloor() > 0 && !cursors.empty()) {
    while (cursors.size() > 1) {
      removeLastCursor();
      // The preview reads cursors only, so it can be redrawn here while routeObjects still has its
      // full length.
      drawStaminaSimulation();
    }
    // The min keeps resize from growing an empty list with a null entry.
    routeObjects.resize(std::min<size_t>(routeObjects.size(), 1));
    relinkCursors(true);
    return;
  }
  while (!cursors.empty()) removeLastCursor();
  routeObjects.clear();
  drawStaminaSimulation();
}

// True when the route cannot go on from its last cell without stepping back. A single cursor is
// never a dead end.
bool ZDScenePlay::isDeadEnd() const {
  if (cursors.size() < 2) return false;
  const ZDCursor* last = cursors.back();
  // The bottom row of the whole field has nothing below it and counts as an end.
  if (last->row == (lastFloorIndex() + 1) * 5 - 1) return true;
  // A lookup that finds no cell counts as blocked, just like an obstacle.
  auto blocked = [this](int c, int r) {
    ZDFieldObject* cell = field->getFieldObjectByPoint(c, r);
    return !cell || ZDFieldObject::isObstacle(cell->objectId);
  };
  if (!blocked(last->column, last->row + 1)) return false;
  const ZDCursor* prev = cursors[cursors.size() - 2];
  // Reached from above, the route could still turn either way, so both sides must be blocked.
  // Reached sideways, only the side ahead counts, as the other is the route itself: coming from
  // column 1 to 2, column 3 is tested.
  if (prev->row < last->row) return blocked(last->column - 1, last->row) && blocked(last->column + 1, last->row);
  if (prev->column < last->column) return blocked(last->column + 1, last->row);
  if (prev->column > last->column) return blocked(last->column - 1, last->row);
  return true;
}

namespace {

// The cells where a route may begin: the entry cell below floor 0, the top row on it.
std::vector<ZDFieldObject*> touchTargets(const ZDScenePlay& play) {
  std::vector<ZDFieldObject*> cells;
  if (play.currentFloor() > 0) {
    if (!play.routeObjects.empty()) cells.push_back(play.routeObjects.front());
    return cells;
  }
  // The first FIELD_X objects are row 0, because the list is stored row by row.
  for (size_t i = 0; i < size_t(ZDGameCommon::FIELD_X) && play.field && i < play.field->fieldObjects.size(); ++i)
    if (!ZDFieldObject::isObstacle(play.field->fieldObjects[i]->objectId)) cells.push_back(play.field->fieldObjects[i]);
  return cells;
}

}  // namespace

void ZDScenePlay::showFieldObjectTouchTarget() {
  for (ZDFieldObject* cell : touchTargets(*this)) {
    kit::armature::Armature* effect = cell->getEffectArmature();
    if (!effect) continue;
    effect->setVisible(true);
    qm_armSafePlay(effect, "フォーカス", -1, 1, {});
  }
}

// Has to run while touchTargets still gives the cells that were lit, so doTouch calls it before it
// adds to the route.
void ZDScenePlay::hideFieldObjectTouchTarget() {
  for (ZDFieldObject* cell : touchTargets(*this)) {
    kit::armature::Armature* effect = cell->getEffectArmature();
    if (!effect) continue;
    qm_armSafeStop(effect);
    effect->setVisible(false);
  }
}

// Spreads the effects evenly over the tuned total. With 1 second, 5 cells and firstIndex 2 they
// start at 0.4, 0.6 and 0.8 seconds. done is called when the effect of the last cell starts, not
// when it ends.
void ZDScenePlay::doEffectRouteConfirmed(int firstIndex, std::function<void()> done) {
  const float total = tuningSeconds("ルート決定時全体エフェクト時間[ms]");
  const size_t n = routeObjects.size();
  for (size_t j = size_t(std::max(0, firstIndex)); j < n; ++j) {
    ZDFieldObject* cell = routeObjects[j];
    if (!cell->getEffectArmature()) continue;
    const bool lastCell = j + 1 == n;
    qm_delay(
        total / float(n) * float(j),
        [cell, lastCell, done] {
          playOnce(cell->getEffectArmature(), "ルート決定");
          if (lastCell && done) done();
        },
        this);
  }
}

// The step number handed to the cost calculators. A cell FIELD_Y or more rows below the start
// already belongs to the next floor, so it counts as step 0 again.
int ZDScenePlay::simulationStep(size_t i) const {
  if (i > 0 && cursors[i]->row - cursors[0]->row >= ZDGameCommon::FIELD_Y) return 0;
  return int(i);
}

void ZDScenePlay::drawStaminaSimulation() {
  // The calculators may use the skill's guards up; the preview keeps them.
  const ZDActiveSkillKouka keptSkill = activeSkill;
  const int stamina = getStamina();
  const int max = getMaxStamina();
  // A copy that lasts over the whole loop, so the trap calculator works on this and not on the
  // real remaining counts.
  PetKoukaTrapAvoidRemainding remaining = trapAvoidRemaining;
  const ZDMstTrap* traps = fieldMasters->trapMaster.get();
  int total = 0;
  for (size_t i = 0; i < cursors.size(); ++i) {
    ZDFieldObject* cell = field ? field->getFieldObjectByPoint(cursors[i]->column, cursors[i]->row) : nullptr;
    if (!cell || cell->isInvisibleByShadow()) continue;
    const int s = simulationStep(i);
    std::vector<int> ids;
    const int id = cell->objectId;
    // An enemy still hidden and not revealed is costed with the general call used for ore and
    // ground instead of the enemy one.
    const bool seen = !cell->isHidden || cell->isRevealed;
    if (ZDFieldObject::isKouseki(id) || ZDFieldObject::isJewel(id) || ZDFieldObject::isGround(id)) {
      total += getRequiredStaminaTotal(cell, s, ids);
    } else if (ZDFieldObject::isEnemy(id)) {
      total += seen ? getRequiredStaminaEnemy(cell, s, ids) : getRequiredStaminaTotal(cell, s, ids);
    } else if (ZDFieldObject::isTrap(id)) {
      bool guarded = false;
      total += (!traps->isHidden(id) || cell->isRevealed) ? getRequiredStaminaTrap(cell, s, remaining, ids, guarded)
                                                          : getRequiredStaminaTotal(cell, s, ids);
    }
    total -= getStaminaRecoveryValueTotal(cell, s, ids);
    // Clamped after each cell, since the order of loss and gain matters. With 80 of 100 stamina
    // the total stays between -20 and 80: a recovery of 50 counts as -20, and a following cost of
    // 30 gives 10.
    total = std::max(std::min(total, stamina), stamina - max);
  }
  // Restored before the return for a missing gauge, so no path leaves the simulated skill behind.
  activeSkill = keptSkill;
  // A maximum of 0 or below leaves the preview empty.
  const float p = max > 0 ? std::min(100.0f, std::max(-100.0f, float(total) * 100.0f / float(max))) : 0.0f;
  if (!gaugeStaminaGreen) return;
  const kit::Vec2 at = gaugeStaminaGreen->getPosition();
  const float w = gaugeStaminaGreen->getContentSize().width;
  const float f = max > 0 ? float(stamina) / float(max) : 0.0f;
  if (gaugeStaminaRed) {
    // Both bars are placed relative to the end of the current stamina. With a gauge 200 wide at 80
    // of 100, red moves to at.x - 40 and blue to at.x + 160, one gauge width apart.
    gaugeStaminaRed->setPosition(at.x + w * f - w, at.y);
    gaugeStaminaRed->stopAllActions();
    gaugeStaminaRed->setOpacity(255);
    tweenGauge(gaugeStaminaRed, "staminaSimulation_red", p);
  }
  if (gaugeStaminaBlue) {
    gaugeStaminaBlue->setPosition(at.x + w * f, at.y);
    gaugeStaminaBlue->stopAllActions();
    gaugeStaminaBlue->setOpacity(255);
    // Blue gets the opposite sign, and tweenGauge shows negative values as an empty, hidden bar. A
    // net cost of 30 percent therefore ends with red at 30 and blue gone; a net gain does the
    // reverse.
    tweenGauge(gaugeStaminaBlue, "staminaSimulation_blue", -p);
  }
}

void ZDScenePlay::tweenGauge(kit::ui::LoadingBar* bar, const std::string& key, float to) {
  auto show = [bar](float value) {
    bar->setPercent(std::max(0.0f, value));
    bar->setVisible(bar->getPercent() > 0);
  };
  // A tween still running under this key is dropped, and the new one starts from the percent the
  // bar shows now, so it does not jump.
  unschedule(key);
  const float duration = tuningSeconds("スタミナ増減ゲージの移動速度[ms]");
  const float from = bar->getPercent();
  if (duration <= 0) {
    show(to);
    return;
  }
  // Shared, so that the time lives on in the scheduled callback from one tick to the next.
  auto elapsed = std::make_shared<float>(0.0f);
  schedule(
      [this, key, show, from, to, duration, elapsed](float dt) {
        *elapsed = std::min(duration, *elapsed + dt);
        const float t = *elapsed / duration;
        // A quarter sine wave, fast at first and slow at the end: halfway through the time about
        // 71 percent of the distance is done.
        show(from + (to - from) * std::sin(t * 3.14159265f / 2));
        if (*elapsed >= duration) unschedule(key);
      },
      key);
}

// Returns the ids that act on the last visible cell of the route. The earlier cells are still
// worked through, since guards and trap avoidance may be used up on the way and so change what is
// left for the last one.
std::vector<int> ZDScenePlay::getPetKoukaIdsForSimulation(bool& skillGuarded) {
  const ZDActiveSkillKouka keptSkill = activeSkill;
  PetKoukaTrapAvoidRemainding remaining = trapAvoidRemaining;
  const ZDMstTrap* traps = fieldMasters->trapMaster.get();
  std::vector<int> ids;
  skillGuarded = false;
  for (size_t i = 0; i < cursors.size(); ++i) {
    ZDFieldObject* cell = field->getFieldObjectByPoint(cursors[i]->column, cursors[i]->row);
    if (!cell || cell->isInvisibleByShadow()) continue;
    // Starts afresh for each cell, which is why only the last one counts in the end.
    ids.clear();
    skillGuarded = false;
    const int route = int(i);
    getRequiredStaminaTotal(cell, simulationStep(i), ids);
    if (ZDFieldObject::isTrap(cell->objectId) && (!traps->isHidden(cell->objectId) || cell->isRevealed)) {
      getRequiredStaminaTrap(cell, route, remaining, ids, skillGuarded);
      getSkillPointDamegeByTrap(cell, route, remaining, ids, skillGuarded);
      getTimeDamegeByTrap(cell, route, remaining, ids, skillGuarded);
      getDigSpeedDamageByTrap(cell, route, remaining, ids, skillGuarded);
    }
    getStaminaRecoveryValueTotal(cell, route, ids);
    getSkillPointUpValueTotal(cell, route, ids);
    getTimeExtensionValueTotal(cell, route, ids);
  }
  activeSkill = keptSkill;
  // The set removes ids reported by more than one calculator and puts them in ascending order.
  const std::set<int> distinct(ids.begin(), ids.end());
  return std::vector<int>(distinct.begin(), distinct.end());
}

void ZDScenePlay::drawPetKoukaPopupForSimulation() {
  bool guarded = false;
  const std::vector<int> ids = getPetKoukaIdsForSimulation(guarded);
  if (cursors.empty() || !field) return;
  const ZDCursor* last = cursors.back();
  ZDFieldObject* cell = field->getFieldObjectByPoint(last->column, last->row);
  if (!cell || cell->isInvisibleByShadow()) return;
  const kit::Vec2 at = fieldNode->convertToWorldSpace(ZDPlayField::cellPosition(cell->column, cell->row) -
                                                      kit::Vec2(kCell / 2.0f, kCell / 2.0f));
  // When the skill takes the trap, its name is shown in place of the pet effects.
  if (guarded) {
    drawPopup(qm_mvss(activeSkill.mstData, "名称", ""), at, 0, 0);
    return;
  }
  // j is both the place in the stack and the delay: the third popup comes after 0.4 seconds.
  for (size_t j = 0; j < ids.size(); ++j) drawPetKoukaPopup(ids[j], at, int(j), 0.2f * float(j));
}
