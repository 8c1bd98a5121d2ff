#pragma once
// The record handed from the departure (or the tutorial) to the dig and,
// after the dig, back to the home: what the dig needs (field, tools, party
// and helper) and what the home shows on return.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Awakening data of one pet: effect id to count.
using ZDPetKakuseiData = std::unordered_map<std::string, int>;

class ZDPlayData {
 public:
  // The process-wide record, made and cleared on first use.
  static ZDPlayData* getInstance();

  // Empties the lists the departure fills entry by entry and resets the
  // field, the flags and the counters. toolLevels, petGrowRanks and
  // petKakuseiData are kept: every writer assigns them whole.
  void clear();

  // Tool ids per slot (0 for an empty slot); with a helper the helper's
  // leader tool is the last entry.
  std::vector<int> toolIds;
  std::vector<int> toolLevels;
  // Species of the party's pets, then the helper's; padded with 0 to
  // MAX_NUM_FOR_FIELD_PET entries, like petLevels.
  std::vector<int> petIds;
  std::vector<int> petLevels;
  std::vector<int> petGrowRanks;
  std::vector<ZDPetKakuseiData> petKakuseiData;
  std::string categoryId;
  std::string fieldId;
  int serverTimestamp = 0;
  int64_t reserved8 = 0;
  bool isBackFromPlay = false;
  bool playReturnFlag = false;
  std::vector<int> reservedLists[4];
  int reservedInts[3] = {0, 0, 0};
  // Collection-item bits won in the dig that the field did not have before.
  std::vector<int> newCollectionItems;
  // Deliverable quests counted by the home at departure.
  int deliverableQuestCount = 0;

 private:
  ZDPlayData() = default;
};
