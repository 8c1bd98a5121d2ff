#pragma once
// A development aid: a small close button in the top-left corner that opens a
// dimmed panel of four buttons, each of which only sends a debug event on the
// game event bus (reload the scene, the gacha test, go home, restart). Nothing
// listens to these events; a scene that wants the tools adds the layer and
// listens itself.
#include "foundation/ui/XTLayer.h"

namespace kit {
class Menu;
class MenuItemImage;
}  // namespace kit

class ZDModalLayer;

class ZDDebugMenuLayer : public XTLayer {
 public:
  static ZDDebugMenuLayer* create();

  // Opens (true) or closes (false) the panel.
  void show(bool open);
  bool isOpen() const;

  ZDModalLayer* getModal() const { return modal; }
  kit::Menu* getReloadMenu() const { return reloadMenu; }
  kit::Menu* getGachaMenu() const { return gachaMenu; }
  kit::Menu* getHomeMenu() const { return homeMenu; }
  kit::Menu* getRebootMenu() const { return rebootMenu; }
  kit::MenuItemImage* getCloseItem() const { return closeItem; }

 protected:
  ZDDebugMenuLayer() = default;
  bool init() override;

 private:
  ZDModalLayer* modal = nullptr;  // children, all of them
  kit::Menu* reloadMenu = nullptr;
  kit::Menu* gachaMenu = nullptr;
  kit::Menu* homeMenu = nullptr;
  kit::Menu* rebootMenu = nullptr;
  kit::MenuItemImage* closeItem = nullptr;
};
