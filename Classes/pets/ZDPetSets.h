#pragma once
// The rules of the five party sets of three pets: the slot write with its
// swap inside a set, the pets the change list offers for a slot, and the
// totals and leader skill the party screens show. Every edit is saved at
// once, so an edit survives the app being killed right after it.
#include <string>
#include <vector>

#include "data/PetData.h"

class QMCSVData;

class ZDPetSets {
 public:
  // Puts the pet into the flat slot (set x 3 + position); "" empties it. A
  // pet already in that set trades places with the slot's former pet; a pet
  // from outside replaces it and stays in its other sets. Saved at once.
  // A slot outside 0 to 14 changes nothing.
  static void exchangePetSetPosition(const std::string& userPetId, int slot);

  // The pets offered for the flat slot: all user pets in the user data's
  // order except the slot's own pet and any pet of the species of another
  // member of the current set.
  static std::vector<std::string> changeCandidates(int slot);

  // The stamina bonus of one own pet; 0 for "".
  static int petStamina(const std::string& userPetId, const QMCSVData* petTable);
  // The sum over the set's three slots.
  static int setStamina(int set, const QMCSVData* petTable);
  // The helper's stamina at its level; 0 without a helper pet.
  static int helperStamina(const PetData& helper, const QMCSVData* petTable);

  // The active-skill id of the set's leader ("スキル_討伐" in battle, else
  // "スキル"); "" when position 0 is empty.
  static std::string leaderSkillId(int set, bool battle, const QMCSVData* petTable);
  // Whether the set holds at least one pet.
  static bool hasPet(int set);

  // Ids are decimal texts; anything else names no pet.
  static bool isDecimalId(const std::string& id);
  // The helper as the party screens take it: a species id that is not a
  // decimal text (it comes from another player) becomes no pet.
  static PetData checkedHelper(const PetData& helper);
};
