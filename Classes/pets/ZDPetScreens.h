#pragma once
// Small functions the pet screens share: page lookup without entering a
// name, labels written by widget name, the page dots and the order setting.
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/ui/QMSimplePagerIcon.h"
#include "shell/ZDSceneHelperWidgets.h"

// The page under the name; null when the map lacks it (nothing is entered).
kit::ui::Widget* zdpet_page(const std::unordered_map<std::string, kit::ui::Widget*>& pages, const std::string& name);
// A text widget gets the text as its string, a button as its title; any
// other widget or a missing name is left alone.
void zdpet_setText(kit::ui::Widget* widget, const std::string& text);
void zdpet_setText(const WidgetNameMap& map, const std::string& name, const std::string& text);
// Page dots "img_ic_page_on.png" over "img_ic_page.png", 20 apart, named
// "pager"; null when the frames are missing.
QMSimplePagerIcon* zdpet_createPager(int count, QMSimplePagerIcon::DIRECTION direction);
// Replaces the page dots beside the marker with `count` new ones at the
// marker's place (the marker itself hidden); nothing without the marker.
void zdpet_placePager(kit::ui::Widget* marker, int count, QMSimplePagerIcon::DIRECTION direction);
// Moves the dots beside the marker to the index, without animation.
void zdpet_setPagerIndex(kit::ui::Widget* marker, int index);
// Stores the grid order in the user settings and saves them.
void zdpet_storeOrder(const std::string& key);
// Restarts the endless 2 s fade-out and fade-in of a page arrow at full opacity.
void zdpet_blinkArrow(kit::ui::Widget* arrow);

class ZDSceneHome;
class QMPositionSwitchingMotionDirector;

// The clipping window "petlist_texture_layout" of a paged grid at the
// position in the container, `width` x `pageHeight`, holding the
// touch-enabled frame "texFrame" of all pages (anchored top left,
// `width` x `frameHeight`); returns the frame.
kit::ui::Widget* zdpet_createGridFrame(kit::Node* container, const kit::Vec2& position, float width, float pageHeight,
                                       float frameHeight);
// A vertical paging director "psmd" in place of any earlier one on the
// frame; a tap runs onHit for the first touch widget under it, with its id.
// The callback works on its own copies, so a tap that redraws the grid (and
// deletes this director) is safe.
using ZDGridCells = std::vector<std::pair<std::string, kit::ui::Widget*>>;
QMPositionSwitchingMotionDirector* zdpet_attachGridDirector(
    kit::ui::Widget* frame, float pageHeight, const ZDGridCells& cells,
    std::function<void(kit::ui::Widget*, const std::string&)> onHit);
// The rarity icon of the pet detail: "img_ic_petrare2.png" for "3",
// "img_ic_petrare1.png" for "2", else "img_ic_petrare0.png"; shown.
void zdpet_setRarityIcon(kit::ui::Widget* icon, const std::string& rarity);
// Shows the pet background and the pet detail popup fading in over 0.3 s,
// then runs onFadedIn.
void zdpet_showPetDetailPage(ZDSceneHome& home, std::function<void()> onFadedIn);
// The close step of the pet detail popup: "GAME_EVENT_BTN_CANCEL", onClose,
// the popup hides and then onClosed runs, the pet background goes.
void zdpet_closePetDetail(ZDSceneHome& home, std::function<void()> onClose, std::function<void()> onClosed);

// Binds the screen's order button to the chooser page, and on the next frame
// the chooser to this screen: a choice is stored and saved, then redraw runs.
void zdpet_bindOrderButton(ZDSceneHome& home, const std::string& buttonName, std::function<void()> redraw);

// The widgets a set page names beside its sets.
struct ZDSetPageNames {
  const char* arrowLeft;
  const char* arrowRight;
  const char* label;
  const char* skillName;
  const char* skillExplain;
  const char* total;
  const char* pager;
  const char* effectsButton;
};
// What a set page shows once the director settles on a set: the arrows, "n/5",
// the leader skill ("スキル_討伐" in battle), the total stamina plus the
// extra, the dots and the effect-list button (bright when the set or
// enableEffects has a pet); the set becomes the current one and is saved.
void zdpet_drawSetPage(ZDSceneHome& home, const ZDSetPageNames& names, QMPositionSwitchingMotionDirector* director,
                       bool battle, int extraStamina, bool enableEffects);

// --- shared by the party screens (Classes/pets/ZDSceneHomePartySet.cpp)

// Replaces the grow, awakening and level icons of a pet thumbnail by the
// pet's own.
void zdpet_decorateThumb(kit::Node* thumb, const std::string& userPetId);
// Hides the model, gives it the panels "panel1".."panel<panels-1>" as copies
// of "panel0" and adds a visible copy named copyPrefix + s for each of the
// five sets to the frame, 510 apart; false when the model has no "panel0".
bool zdpet_buildSetPages(kit::ui::Widget* frame, kit::ui::Widget* model, const WidgetNameMap& map,
                         const std::string& copyPrefix, int panels);
// The party page fades out and the change page takes its place; the menu
// history gains "ペット入れ替え" without a menu switch.
void zdpet_openPetChangePage(ZDSceneHome& home);
// The change page goes and the party page fades back in; its grid is removed.
void zdpet_backToPartySets(ZDSceneHome& home);
