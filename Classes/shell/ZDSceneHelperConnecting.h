#pragma once
// Screen furniture shared by the scenes, reached through the scene's widget
// map: the connecting overlay shown while a server request is under way, the
// status bar (hearts with the countdown to the next heart, coins, crystals,
// the thank-you item) and the global menu along the bottom of the home.
#include <string>

#include "shell/ZDSceneHelperWidgets.h"

// Shows "g_home_con" and plays its show animation. Not counted: overlapping
// requests share one overlay and the first hide removes it.
void zdsh_showConnecting(const WidgetNameMap& map);
// Plays the overlay's hide animation, then hides "g_home_con".
void zdsh_hideConnecting(const WidgetNameMap& map);

// Draws hearts, the refill button, coins, crystals and the thank-you item
// from the user data and (re)starts the countdown: a node named "timer"
// under "g_stso_home_time_heart" that every second writes the time to the
// next heart ("MM:SS", "--:--" when full) and, when a heart is due, refills
// the hearts and draws the bar again.
void zdsh_drawStatusbar(const WidgetNameMap& map);

// The global menu's buttons "g_home_globalmenu_btn_0" to "_5": the one of
// the current menu is highlighted and untouchable, the others normal and
// touchable.
void zdsh_drawGlobalMenu(const WidgetNameMap& map, const std::string& currentMenu);
