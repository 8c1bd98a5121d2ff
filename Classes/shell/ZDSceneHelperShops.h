#pragma once
// The two shop panels of the shared layout: the crystal shop sells the
// store's crystal products for real money, the coin shop exchanges crystals
// for coins inside the game. Both are opened over any scene whose widget map
// holds their panels; a map without the panel makes the call do nothing, and
// a panel without its list is only made visible.
//
// The scene token guards every widget the shops touch after a server answer
// and every callback into the scene; what a spending buys (the coins) reaches
// the user data whether the scene still lives or not.
#include <functional>

#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneLiveness.h"

// Opens the crystal shop: six rows, one per store product; a row tap
// refreshes the player's crystals from the server and starts the store
// purchase of that product.
void zdsh_showDiaPurchaseMenu(const WidgetNameMap& map, const zdsh_SceneToken& scene = {});
// Opens the coin shop: six fixed offers; a row tap spends the offer's
// crystals (after a confirmation) and adds its coins. onBought (may be
// empty) runs after each completed exchange, never on close.
void zdsh_showBuyCoin(const WidgetNameMap& map, std::function<void()> onBought,
                      const zdsh_SceneToken& scene = {});
