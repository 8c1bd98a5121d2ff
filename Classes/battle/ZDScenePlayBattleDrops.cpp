// The battle's drops: their weights, the start fill, the scripted drops,
// the supply above a column, the fall and the removal of a drop.
#include <algorithm>
#include <utility>

#include "ZDGameCommon.h"
#include "battle/ZDBattleDropRules.h"
#include "battle/ZDScenePlayBattle.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVLoader.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/FileUtils.h"
#include "shell/ZDSceneNodes.h"

// Keeps the board's drops in three places that must agree: field.dropIds, where 0 means empty,
// field.drops and allDrops. makeDropById enters a drop in all of them and destroyDrop takes it
// out. Random ids are drawn with dropRatios, so this method has to run before the start fill and
// the random supply, and again for a change in the boss or the living pets to count. New drops
// enter above the visible rows, and checkFall then lets them sink.
void ZDScenePlay::ImplBattle::updateDropsRatioData() {
  dropRatios = zdbt_dropWeights(bossStatus, getLivingPetKoukaIds(), kouka());
}

// The slot should be empty: a drop already there would be replaced in field but stay in allDrops.
ZDScenePlay::ImplBattle::DropPtr ZDScenePlay::ImplBattle::makeDropById(int col, int slot, int id) {
  if (col < 0 || col >= NUM_COLUMNS || slot < 0 || slot >= NUM_SLOTS) return nullptr;
  DropPtr drop = createDrop(id, col, slot);
  qm_armSafePlay(drop->armature, "アイドリング", {});
  field.dropIds[col][slot] = id;
  field.drops[col][slot] = drop;
  allDrops.push_back(drop);
  return drop;
}

ZDScenePlay::ImplBattle::DropPtr ZDScenePlay::ImplBattle::makeDrop(int col, int slot, const std::map<int, int>& weights) {
  const int id = zdbt_drawDrop(weights, {}, scene->rng);
  // A drawn id of 0 means no drop, and the slot is left as it was.
  return id == 0 ? nullptr : makeDropById(col, slot, id);
}

ZDScenePlay::ImplBattle::DropPtr ZDScenePlay::ImplBattle::makeInitialDrop(int col, int slot) {
  if (col < 0 || col >= NUM_COLUMNS || slot < 0 || slot >= NUM_SLOTS) return nullptr;
  std::set<int> forbidden;
  // The left and lower neighbours' ids are barred, so with 2 on the left and 5 below neither is
  // drawn. This works only if columns and slots are filled in ascending order.
  if (col > 0) forbidden.insert(field.dropIds[col - 1][slot]);
  if (slot > 0) forbidden.insert(field.dropIds[col][slot - 1]);
  const int id = zdbt_drawDrop(dropRatios, forbidden, scene->rng);
  return id == 0 ? nullptr : makeDropById(col, slot, id);
}

// Adds at most one drop per call, scripted if the field has a row for this column, otherwise
// random.
void ZDScenePlay::ImplBattle::supplyNewDrop(int col) {
  if (col < 0 || col >= NUM_COLUMNS) return;
  bool made = false;
  auto rows = staticDropsByField.find(qm_mvss(scene->fieldRow, "id", ""));
  if (rows != staticDropsByField.end()) supplyNewDropFromStatic(col, rows->second, made);
  if (made) return;
  for (int s = NUM_VISIBLE; s < NUM_SLOTS; ++s) {
    if (field.dropIds[col][s] != 0) continue;
    makeDrop(col, s, dropRatios);
    return;
  }
}

void ZDScenePlay::ImplBattle::supplyNewDropFromStatic(int col, const std::vector<std::vector<std::string>>& rows,
                                                      bool& made) {
  made = false;
  if (col < 0 || col >= NUM_COLUMNS) return;
  int slot = -1;
  for (int s = NUM_VISIBLE; s < NUM_SLOTS && slot < 0; ++s)
    if (field.dropIds[col][s] == 0) slot = s;
  if (slot < 0) return;
  if (staticDropIndices.size() < size_t(NUM_COLUMNS)) staticDropIndices.resize(size_t(NUM_COLUMNS), 0);
  // A code 0 (or a cell the row lacks, or an unknown code) leaves the index
  // where it is: the column stays on random drops from then on.
  const int id = zdbt_staticDropId(rows, col, staticDropIndices[size_t(col)]);
  if (id == 0) return;
  makeDropById(col, slot, id);
  // Each column has its own place in the script, which moves on only after a drop was made.
  ++staticDropIndices[size_t(col)];
  made = true;
}

void ZDScenePlay::ImplBattle::destroyDrop(int col, int row, bool itemTaken, bool itemVanished, bool inChain) {
  if (col < 0 || col >= NUM_COLUMNS || row < 0 || row >= NUM_SLOTS) return;
  // This copy keeps the drop alive after the field lets go of it, and is what the removal from
  // allDrops compares with.
  DropPtr drop = field.drops[col][row];
  if (!drop) return;
  drop->isActive = false;
  // The first true flag wins: taken, then vanished, then chain.
  const char* movement = itemTaken ? "アイテム取得" : itemVanished ? "アイテム消滅" : inChain ? "消滅_連鎖" : "消滅";
  kit::armature::Armature* armature = drop->armature;
  playThen(armature, movement, [armature] {
    if (armature) armature->removeFromParent();
  });
  // The slot is free at once, while the armature stays on screen until its movement ends.
  field.dropIds[col][row] = 0;
  field.drops[col][row].reset();
  allDrops.erase(std::remove(allDrops.begin(), allDrops.end(), drop), allDrops.end());
}

void ZDScenePlay::ImplBattle::checkFall() {
  for (int c = 0; c < NUM_COLUMNS; ++c) {
    // Counts the gaps below while walking upwards. With slots 1 and 2 empty, the drop in slot 3
    // gets row 1 and falls two heights.
    int empty = 0;
    for (int s = 0; s < NUM_SLOTS; ++s) {
      DropPtr drop = field.drops[c][s];
      if (!drop) {
        ++empty;
        continue;
      }
      // A drop with no gap below also runs the action, with distance 0, and is unfixed for the
      // same 0.5 s.
      drop->isFixed = false;
      drop->row = s - empty;
      const float distance = float(-ZDGameCommon::FIELD_OBJECT_HEIGHT * empty);
      drop->armature->runAction(
          kit::Sequence::create(kit::EaseCubicActionIn::create(kit::MoveBy::create(0.5f, kit::Vec2(0, distance))),
                                kit::CallFunc::create([drop] {
                                  qm_armSafePlay(drop->armature, "着地", {});
                                  drop->isFixed = true;
                                })));
    }
  }
}

void ZDScenePlay::ImplBattle::readStaticDrops(const std::string& fieldId) {
  const std::string name = "StaticDrops" + fieldId + ".csv";
  QMCSVLoader loader;
  bool loaded = false;
  if (zdsh_debugSwitch("zipデータを利用しない")) {
    loaded = loader.load(kit::FileUtils::getInstance()->fullPathForFilename(name));
  } else {
    loaded = loader.loadFromZip(zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01), name,
                                zd_getArchivePassword());
  }
  // On a failed load no entry is stored, and supplyNewDrop uses random drops for this field.
  if (loaded) staticDropsByField[fieldId] = loader.getData();
}
