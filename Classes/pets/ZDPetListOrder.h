#pragma once
// The records and orders of the paged pet grid that the pet list, the pet
// change, the fusion partners, the sell list and the friend-pet change share,
// and the grid's page geometry.
//
// A record is built anew for every draw from the user data and the pet
// master; the order is the user setting "petlist_list_order". An order key
// other than the seven known ones sorts by master id.
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/Geometry.h"

class QMCSVData;

using ZDPetRecord = std::unordered_map<std::string, std::string>;

class ZDPetListOrder {
 public:
  // The set index of a pet in no party set.
  static constexpr int NO_SET = 99;
  static const char* const SETTING_KEY;  // "petlist_list_order"

  // User pet id -> the lowest party set number holding it; pets in no set
  // are absent (see setIndexOf).
  static std::unordered_map<std::string, int> makeSetIndexTable();
  static int setIndexOf(const std::unordered_map<std::string, int>& table, const std::string& userPetId);

  // "id", "レア", "スタミナ" of the master row, "exp", "realStamina" and
  // "partySetIdx" of the pet.
  static ZDPetRecord makeRecord(const std::string& userPetId, const QMCSVData* petTable,
                                const std::unordered_map<std::string, int>& setIndexTable);

  // Whether pet a comes before pet b under the order.
  static bool isBefore(const std::string& order, const std::string& aUserPetId, const ZDPetRecord& a,
                       const std::string& bUserPetId, const ZDPetRecord& b);
  // The ids sorted under the order (ties on both keys in no defined order).
  static std::vector<std::string> sorted(std::vector<std::string> userPetIds, const std::string& order,
                                         const QMCSVData* petTable);

  // The string-table id of the order's label; "" for an order without one.
  static std::string labelId(const std::string& order);
};

// The grid: cells of 90 with gaps of 10, five columns, 25 pets a page, pages
// of 500 stacked downwards.
struct ZDPetGrid {
  static constexpr int COLUMNS = 5;
  static constexpr int PER_PAGE = 25;
  static constexpr float CELL = 90;
  static constexpr float STEP = 100;
  static constexpr float PAGE = 500;
  static constexpr float WINDOW_WIDTH = 490;

  static int pageCount(int numPets) { return numPets <= 0 ? 0 : (numPets - 1) / PER_PAGE + 1; }
  // The thumbnail holder of pet j inside its page picture.
  static kit::Vec2 holderPosition(int j);
  // The centre of pet j's touch widget inside the frame of all pages.
  static kit::Vec2 touchPosition(int j, int pages);
  // The centre of page p's picture inside that frame.
  static kit::Vec2 pagePosition(int p, int pages);
};
