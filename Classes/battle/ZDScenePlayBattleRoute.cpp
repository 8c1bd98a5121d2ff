// Route tracing: touches become a route of cursors from the top row down to
// the exit row, confirmed or cancelled at the end of the touch, and the
// confirmed route's drops taken one after the other.
#include <algorithm>
#include <memory>
#include <utility>

#include "ZDGameCommon.h"
#include "battle/ZDBattleRouteRules.h"
#include "battle/ZDScenePlayBattle.h"
#include "data/ZDMstItem.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "play/ZDCursor.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace {

// Without an event bus the event is simply dropped. The data pointer is passed on as it is, so its
// target has to live at least as long as this call.
void send(const std::string& event, void* data = nullptr) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event, data);
}

}  // namespace

// The skill button follows a second condition: lighting the HUD enables it only when isSkillEnable
// agrees, while unlighting always disables it.
void ZDScenePlay::ImplBattle::setHudButtonsLit(bool lit) {
  for (kit::ui::Widget* button : {scene->buttonTool, scene->buttonMenu}) {
    if (!button) continue;
    button->setBright(lit);
    qm_safeSetVisible(button->getChildByName("img_on"), lit);
  }
  zdsh_setBtnEnable(scene->buttonSkill, lit && scene->isSkillEnable());
}

// Row -1 is the exit row below the grid. A cursor there completes the route: no more cells are
// added and the end of the touch confirms it.
bool ZDScenePlay::ImplBattle::isLastCursorObjectOn() const { return !cursors.empty() && cursors.back()->row == -1; }

// Must run after each change of the cursor list, because a cursor's picture depends on its
// neighbours and its colour on the whole route: red until the exit is reached.
void ZDScenePlay::ImplBattle::relinkCursors() {
  const bool red = !isLastCursorObjectOn();
  for (size_t i = 0; i < cursors.size(); ++i) {
    cursors[i]->setPrevAndNextZDCursor(i > 0 ? cursors[i - 1] : nullptr, i + 1 < cursors.size() ? cursors[i + 1] : nullptr);
    cursors[i]->setColorRed(red);
    cursors[i]->updateSprite();
  }
}

// The cursors are owned through raw pointers, so each node leaves the scene before its cursor is
// deleted. cursors and routeDrops are emptied together because index i in one belongs to index i
// in the other.
void ZDScenePlay::ImplBattle::releaseCursors() {
  for (ZDCursor* cursor : cursors) {
    if (kit::Node* node = cursor->getDrawable()) node->removeFromParent();
    delete cursor;
  }
  cursors.clear();
  routeDrops.clear();
}

// Adds one cell to both parallel lists. k is the cell's place among those added by the same touch
// and staggers the events: adding two cells to a route of three sends length 4 at once and length
// 5 one bp004 later.
void ZDScenePlay::ImplBattle::addRouteDrop(const DropPtr& drop, int k) {
  auto* cursor = new ZDCursor();
  cursor->rowsGrowUpward = true;
  cursor->column = drop->col;
  cursor->row = drop->row;
  cursor->position = drop->armature ? drop->armature->getPosition() : kit::Vec2();
  kit::Node* node = kit::Node::create();
  node->setPosition(cursor->position);
  cursor->setDrawable(node);
  cursors.push_back(cursor);
  relinkCursors();
  if (dropLayer) dropLayer->addChild(node, 100);
  routeDrops.push_back(drop);
  // The delayed send owns its copy of the length.
  qm_delay(zdbt_tuningFloat("bp004") * float(k), [length = int(routeDrops.size())]() mutable {
    send("GAME_EVENT_CURSOR_SELECTED", &length);
  }, scene);
}

// Handles one touch event: "ended" goes to doBattleTouchEnd, while "began" and "moved" either take
// the last cursor back or extend the route, not both.
void ZDScenePlay::ImplBattle::doBattleTouch2(const std::string& phase, const kit::Vec2& point) {
  if (!isRouteEnabled) return;
  if (phase == "ended") {
    doBattleTouchEnd(point);
    return;
  }
  if (phase != "began" && phase != "moved") return;
  if (phase == "began") {
    drawDamageToBoss(0);
    qm_safeSetVisible(widget("g_damage_critical"), false);
  }
  setHudButtonsLit(false);
  const kit::Vec2 local(point.x - fieldOrigin.x, point.y - fieldOrigin.y);
  const kit::Vec2 cell = cellOfTouch(point);
  const int column = int(cell.x);
  const int row = int(cell.y);
  // While isDTREnabled is set, only the cells in dtrCells count. The check is made for the touched
  // cell and again for each cell passed on the way to it.
  auto allowed = [this](int c, int r) {
    return !isDTREnabled ||
           std::find(dtrCells.begin(), dtrCells.end(), kit::Vec2(float(c), float(r))) != dtrCells.end();
  };
  if (!allowed(column, row)) return;

  // Stepping back.
  if (cursors.size() >= 2) {
    const ZDCursor* last = cursors.back();
    const ZDCursor* before = cursors[cursors.size() - 2];
    // From the exit, moving back above the grid's lower edge is enough. Elsewhere the finger must
    // be on the cursor before the last: with (2,4), (2,3), (2,2), touching (2,3) removes (2,2).
    // One event takes back one cursor, and the first cursor stays.
    if ((last->row == -1 && local.y > 0) || (last->row != -1 && column == before->column && row == before->row)) {
      if (kit::Node* node = cursors.back()->getDrawable()) node->removeFromParent();
      delete cursors.back();
      cursors.pop_back();
      routeDrops.pop_back();
      relinkCursors();
      return;
    }
  }

  // Extending.
  if (isLastCursorObjectOn() || local.x < 0) return;
  std::vector<DropPtr> added;
  auto onRoute = [this](const DropPtr& d) { return std::find(routeDrops.begin(), routeDrops.end(), d) != routeDrops.end(); };
  if (local.y <= 0) {
    // The exit can be entered only from row 0, and the column is that of the last cursor, not the
    // finger's, so sliding off below a neighbouring column still leaves by the route's own.
    if (!cursors.empty() && cursors.back()->row == 0) {
      const int c = cursors.back()->column;
      if (c >= 0 && c < NUM_COLUMNS && field.exitDrops[c]) added.push_back(field.exitDrops[c]);
    }
  } else if (local.x > 0 && column <= 4 && row <= 4) {
    const DropPtr& drop = field.drops[column][row];
    if (cursors.empty()) {
      // Row 4 is the top row and row 0 the bottom one, so a route can begin only at the top.
      if (row == 4 && drop) {
        added.push_back(drop);
        isRouteStarted = true;
      }
    } else if (isRouteStarted && drop) {
      const ZDCursor* last = cursors.back();
      const bool sameCell = last->column == column && last->row == row;
      // The route may go sideways or down but not up, and may not cross itself.
      if (!sameCell && row <= last->row && !onRoute(drop)) {
        // A fast finger can skip cells, so the path between is filled in. createTileRoute gets
        // rows counted from the top: going from (1,3) to (3,2) asks for a walk from (1,1) to
        // (3,2), and each result is turned back with 4 - y.
        const std::vector<kit::Vec2> walk = ZDScenePlay::createTileRoute(
            kit::Vec2(float(last->column), float(4 - last->row)), kit::Vec2(float(column), float(4 - row)));
        for (size_t k = 1; k < walk.size(); ++k) {
          const int c = int(walk[k].x);
          const int r = 4 - int(walk[k].y);
          if (c < 0 || c >= NUM_COLUMNS || r < 0 || r >= NUM_VISIBLE) break;
          const DropPtr& step = field.drops[c][r];
          // Stops instead of skipping: the cells before the obstacle are kept and the route stays
          // without gaps.
          if (!step || onRoute(step) || !allowed(c, r)) break;
          added.push_back(step);
        }
      }
    }
  }
  for (size_t k = 0; k < added.size(); ++k) addRouteDrop(added[k], int(k));
}

// Only a route that reached the exit is confirmed. Otherwise the cursors are released and
// isRouteEnabled stays set, so the player can draw again.
void ZDScenePlay::ImplBattle::doBattleTouchEnd(const kit::Vec2&) {
  if (!isRouteEnabled) return;
  isRouteStarted = false;
  if (isLastCursorObjectOn()) {
    isRouteEnabled = false;
    send("GAME_EVENT_ROUTE_CONFIRMED");
    // Saved before the route's bottles are collected, so that openRoute can show the change in
    // skill points since this moment.
    scene->lastSkillPoints = scene->skillPoints;
    if (afterRouteConfirmed) afterRouteConfirmed();
    return;
  }
  send("GAME_EVENT_ROUTE_CANCELED");
  if (!cursors.empty()) releaseCursors();
  setHudButtonsLit(true);
}

// Sets one timer per cursor, bp002 apart, so five cursors start at 0 to 4 steps. The callback is
// shared by all the timers, but only the step on the exit row passes it on.
void ZDScenePlay::ImplBattle::destroyRouteDrops(std::function<void()> next) {
  const float step = zdbt_tuningFloat("bp002");
  auto shared = std::make_shared<std::function<void()>>(std::move(next));
  const size_t n = cursors.size();
  for (size_t i = 0; i < n; ++i)
    qm_delay(step * float(i), [this, i, shared] { destroyRouteStep(i, [shared] {
      if (*shared) (*shared)();
    }); }, scene);
}

void ZDScenePlay::ImplBattle::destroyRouteStep(size_t i, std::function<void()> next) {
  if (i >= cursors.size() || i >= routeDrops.size()) return;
  // Column, row and drop are copied first, since the exit branch deletes the cursors and empties
  // routeDrops.
  const int c = cursors[i]->column;
  const int r = cursors[i]->row;
  const DropPtr drop = routeDrops[i];
  const ZDMstItem* items = scene->fieldMasters ? scene->fieldMasters->itemMaster.get() : nullptr;
  if (r == -1) {
    releaseCursors();
    // Meat and bottles still in the visible grid are removed and replaced at the end of the route,
    // without any gain for the player.
    for (int col = 0; col < NUM_COLUMNS; ++col)
      for (int row = 0; row < NUM_VISIBLE; ++row) {
        const int id = field.dropIds[col][row];
        if (id != ZDGameCommon::ID_DROP_STAMINA_MEET && id != ZDGameCommon::ID_DROP_SKILL_BOTTLE) continue;
        destroyDrop(col, row, false, true, false);
        supplyNewDrop(col);
      }
    qm_delay(zdbt_tuningFloat("bp003"), [this, next = std::move(next)]() mutable {
      send("GAME_EVENT_ROUTE_DROP_DESTROYED");
      waitIfNeeded(std::move(next));
    }, scene);
    return;
  }
  const std::vector<int> living = getLivingPetKoukaIds();
  if (drop->id == ZDGameCommon::ID_DROP_STAMINA_MEET) {
    destroyDrop(c, r, true, false, false);
    supplyNewDrop(c);
    const int value = items ? qm_stoir(items->getData()->getVal("400", "スタミナ回復_討伐"), 0) : 0;
    const int maximum = scene->getMaxStamina();
    // The gain is capped at the maximum: with 95 of 100 and a gain of 10, stamina becomes 100.
    scene->setStamina(std::min(maximum, scene->getStamina() + zdbt_meatGain(value, living, kouka(), maximum, baseDenominator)));
    scene->drawStamina();
    return;
  }
  if (drop->id == ZDGameCommon::ID_DROP_SKILL_BOTTLE) {
    destroyDrop(c, r, true, false, false);
    supplyNewDrop(c);
    const int value = items ? qm_stoir(items->getData()->getVal("410", "スキルゲージ増加_討伐"), 0) : 0;
    scene->skillPoints = std::min(scene->maxSkillPoints, scene->skillPoints + zdbt_bottleGain(value, living, kouka()));
    scene->drawSkillGauge();
    return;
  }
  // Without stamina the drop stays in the grid and gives no attack points. Meat collected earlier
  // on the same route can prevent this, as stamina is read anew at each step.
  if (scene->getStamina() < 1) {
    kit::ui::Widget* alert = qm_copyWidget(widget("g_alert_stamina"));
    if (alert && drop->armature) {
      alert->setPosition(0, 0);
      qm_setCascadeOpacityEnabledRecursively(alert, true);
      drop->armature->addChild(alert, 100);
      // Keeps the alert up until about the end of the route: at step 4 of 6 cursors it waits two
      // steps, then fades and removes itself.
      const float wait = float(cursors.size() - i) * zdbt_tuningFloat("bp002");
      alert->runAction(kit::Sequence::create(kit::DelayTime::create(wait), kit::FadeOut::create(0.2f), kit::RemoveSelf::create()));
    }
    return;
  }
  // Read before destroyDrop, because the light ball has to start where the drop was.
  const kit::Vec2 from = drop->armature ? drop->armature->convertToWorldSpace(kit::Vec2(0, 0)) : kit::Vec2();
  destroyDrop(c, r, false, false, false);
  supplyNewDrop(c);
  if (ATTACK_DROPS.count(drop->id)) {
    // Points add up per colour over the whole route, and the light ball receives the running
    // total. openRoute sets them back to 0.
    dropAttackPoints[drop->id] += calcDamagePtByOneDelete(drop->id);
    createLightBall(from, drop->id, dropAttackPoints[drop->id], float(zdbt_tuningInt("bp017")), true);
  }
  const int cost = qm_stoir(qm_mvss(scene->fieldRow, "ドロップ消費スタミナ", ""), 0);
  // The cost also depends on the step's index in the route. Stamina stops at 0, so with 3 left and
  // a cost of 5 the next attack drop meets the alert branch above.
  scene->setStamina(std::max(0, scene->getStamina() - zdbt_dropStaminaCost(cost, int(i), living, kouka())));
  scene->drawStamina();
}
