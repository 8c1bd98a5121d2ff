#pragma once
// What the gacha's screens share: a paid draw's result on its way to the
// presentation, the home layout's animations played with a continuation
// that also runs when the layout lacks them, and the two result screens.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "home/ZDSceneHome.h"

struct ZDGachaResult {
  std::string gachaId;
  std::string ticketCode;
  bool showBack = false;
  std::vector<std::string> petIds;      // drawn, in draw order
  std::vector<std::string> userPetIds;  // added, in the same order
  std::set<std::string> newPetIds;      // never owned before the draw
};

// Plays the home layout's animation and then runs `then`; at once when the
// layout has no such animation.
void zdgacha_playThen(const std::string& animation, std::function<void()> then);
// The same after making the widget visible.
void zdgacha_showThen(kit::ui::Widget* widget, const std::string& animation, std::function<void()> then);

// The result of a single draw: the detail page again, the pet's detail with
// its "new" mark, then the collection book for a new pet.
void zdgacha_showSingleResult(ZDSceneHome& home, const ZDGachaResult& result);
// The result of an 11-draw: the prize list with the new pets blinking.
void zdgacha_showPrizeList(ZDSceneHome& home, const ZDGachaResult& result);
