#pragma once
// Two shared panels: the rewards window, which shows one reward just received
// and closes on a touch, and the pet effect list, which lists the effects of
// a group of pets in the mining or the battle mode.
#include <functional>
#include <string>
#include <vector>

#include "data/ZDPlayData.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace kit {
class Node;
}
class QMCSVData;
class ZDMstPet;

// The home layout whose animations show and hide the rewards window.
extern const char* const ZDSH_HOME_LAYOUT_FILE;

// Shows the reward in "g_reward_window" (panel "g_reward_window_panel"): the
// icon (a sprite frame), name, "x" + count ("" for no count), title and the
// first-time mark. A touch on "g_reward_window_bg" after the show animation
// closes it once: "GAME_EVENT_BTN_OK" is sent, the hide animation plays, the
// window hides and onClose runs, which may show the next reward. Nothing
// happens without the window or its panel.
void zdsh_drawRewardsWindow(const WidgetNameMap& map, const std::string& icon, const std::string& name,
                            const std::string& count, const std::string& title, bool first,
                            std::function<void()> onClose);

// Fills "g_petkoukalist_list" with one row per distinct effect (id and
// awakening count) of the pets at their levels, in the text order of
// "id:count", with the battle texts in mode "battle" and the mining texts in
// any other; the mode buttons switch and redraw in place, the close button
// "stso_btn_close" beside the list plays the hide animation of
// hideLayoutFile, calls onClose and hides the panel. Returns the panel (the
// parent of the list's parent), or null without the list.
kit::Node* zdsh_drawPetKoukaList(const std::string& hideLayoutFile, const WidgetNameMap& map,
                                 const ZDMstPet* mstPet, const QMCSVData* mstKouka, const std::vector<int>& petIds,
                                 const std::vector<int>& levels, const std::vector<ZDPetKakuseiData>& kakuseis,
                                 const std::string& mode, std::function<void()> onClose);
// Draws the list, then shows the panel with its show animation.
kit::Node* zdsh_showPetKoukaList(const std::string& hideLayoutFile, const WidgetNameMap& map,
                                 const ZDMstPet* mstPet, const QMCSVData* mstKouka, const std::vector<int>& petIds,
                                 const std::vector<int>& levels, const std::vector<ZDPetKakuseiData>& kakuseis,
                                 const std::string& mode, std::function<void()> onClose);
// The same for the player's own pets by user pet id ("" and unknown ids are
// left out), at their levels and awakenings from the user data.
kit::Node* zdsh_showPetKoukaList(const std::string& hideLayoutFile, const WidgetNameMap& map,
                                 const ZDMstPet* mstPet, const QMCSVData* mstKouka,
                                 const std::vector<std::string>& userPetIds, const std::string& mode);
