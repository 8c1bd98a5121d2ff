#pragma once
// What the pit corner and its target list keep for the whole process, shared
// by every home scene: the chosen target (mirrored from the user setting
// "selected_pit_playerItemId"), what a tap on a list item does ("select" or
// "levelup") and the list item that shows the selection frame. The item is
// a node of the list, not owned: it is null whenever the list is emptied.
#include <string>

namespace kit {
class Node;
}

struct ZDPitScreenState {
  static inline std::string selectedPitItemId = "1000";
  static inline std::string pitListMode = "select";
  static inline kit::Node* focusedPitItem = nullptr;
};
