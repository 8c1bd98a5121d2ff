#pragma once
// The rules of the one equip set of four tool slots: the display ids of the
// slots, the put that swaps rather than duplicates, the remove that never
// empties the set, and the rows of the departure's confirmation with the
// helper's tool in the fourth. Every write is saved at once.
#include <string>
#include <vector>

#include "data/PetData.h"

class ZDToolSets {
 public:
  // The standard pickaxe: a helper's tool "0" and, faded, an empty slot in
  // battle mode.
  static const char* const STANDARD_TOOL_ID;

  // The set, an empty slot i read as "none" + i.
  static std::vector<std::string> displayIds();
  static std::vector<std::string> displayIds(const std::vector<std::string>& set);
  static bool isEmptyDisplayId(const std::string& displayId);
  // Slots holding a tool.
  static int numTools(const std::vector<std::string>& set);

  // Puts a tool id or an empty slot's display id into the slot: the last
  // slot already holding it takes the slot's former content. Saved at once.
  // A slot outside the set changes nothing.
  static void put(const std::string& displayId, int slot);
  // Empties the first slot holding the tool while the set holds more than
  // one tool; false when nothing was emptied. Saved at once.
  static bool remove(const std::string& toolId);

  // One row of the confirmation: the id shown ("none" + i for nothing,
  // "dummy" + i for the faded standard tool) and its level.
  struct ConfRow {
    std::string displayId;
    int level = 0;
  };
  // The rows of the set in slot order; with a helper tool the fourth row is
  // the helper's. A helper tool id that is not decimal digits (it comes from
  // another player) counts as no tool.
  static std::vector<ConfRow> confRows(bool battle, const PetData& helper);
  static bool isDummyDisplayId(const std::string& displayId);
};
