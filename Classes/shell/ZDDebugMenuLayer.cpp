/*
 * Builds a toggleable panel of buttons that send debug events. init creates everything once,
 * hidden, and show then only switches visibility and the modal's touch handling. The modal's
 * visibility is the single record of whether the panel is open: the close button inverts it and
 * isOpen reads it.
 */
#include "shell/ZDDebugMenuLayer.h"

#include <string>

#include "ZDGameCommon.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/Director.h"
#include "kit/Label.h"
#include "kit/Menu.h"
#include "shell/ZDModalLayer.h"

namespace {

struct DebugRow {
  const char* label;
  const char* event;
  float heightShare;  // of the window height
  // Names the member that receives the row's menu, so one loop can fill all four fields that show
  // later uses.
  kit::Menu* ZDDebugMenuLayer::*menu;
};

}  // namespace

ZDDebugMenuLayer* ZDDebugMenuLayer::create() {
  auto* layer = new ZDDebugMenuLayer();
  if (!layer->init()) {
    delete layer;
    return nullptr;
  }
  layer->autorelease();
  return layer;
}

bool ZDDebugMenuLayer::init() {
  if (!XTLayer::init()) return false;
  modal = ZDModalLayer::create();
  if (!modal) return false;
  modal->setTouchEnabled(false);
  modal->setVisible(false);
  addChild(modal);

  const float height = kit::Director::getInstance()->getWinSize().height;
  const DebugRow rows[] = {
      {"シーン再読込", "GAME_EVENT_DEBUG_RELOAD_SCENE", 0.8f, &ZDDebugMenuLayer::reloadMenu},
      {"ガチャテスト", "GAME_EVENT_DEBUG_GACHA_TEST", 0.6f, &ZDDebugMenuLayer::gachaMenu},
      {"ホームへ", "GAME_EVENT_DEBUG_GO_HOME", 0.4f, &ZDDebugMenuLayer::homeMenu},
      {"再起動", "GAME_EVENT_DEBUG_REBOOT", 0.2f, &ZDDebugMenuLayer::rebootMenu},
  };
  for (const DebugRow& row : rows) {
    kit::Label* label = kit::Label::createWithSystemFont(row.label, ZDGameCommon::FONT_NAME, 64);
    // Opacity 0.8 of the shadow's colour, blur 0.5 rounded to the whole pixel.
    label->enableShadow(kit::Color4B(0, 0, 0, 204), kit::Size(1, 1), 1);
    // The handler outlives the local rows array, so it captures its own copy of the event name.
    const std::string event = row.event;
    kit::MenuItemLabel* item = kit::MenuItemLabel::create(label, [event](kit::Ref*) {
      if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(event);
    });
    kit::Menu* menu = kit::Menu::createWithItem(item);
    // The share spreads the rows over the window: at a height of 960, 0.8 puts the first at 768
    // and 0.2 the last at 192.
    menu->setPosition(kit::Vec2(270, row.heightShare * height));
    menu->setVisible(false);
    addChild(menu);
    this->*row.menu = menu;
  }

  closeItem = kit::MenuItemImage::create("CloseNormal.png", "CloseSelected.png",
                                         [this](kit::Ref*) { show(!modal->isVisible()); });
  closeItem->setScale(2);
  closeItem->setPosition(kit::Vec2(20, 940));
  closeItem->setOpacity(150);
  // This menu is a child of the layer, not of the modal, so the button stays available while the
  // panel is closed. Its menu sits at 0, 0, which makes the item's position a layer position.
  kit::Menu* closeMenu = kit::Menu::createWithItem(closeItem);
  closeMenu->setPosition(kit::Vec2(0, 0));
  addChild(closeMenu);

  kit::Label* title = kit::Label::createWithSystemFont("デバッグメニュー", ZDGameCommon::FONT_NAME, 24);
  title->setPosition(kit::Vec2(270, 940));
  modal->addChild(title);
  return true;
}

// Needs a successful init, as the modal and the menus are used without a null check.
void ZDDebugMenuLayer::show(bool open) {
  modal->setVisible(open);
  modal->setTouchEnabled(open);
  for (kit::Menu* menu : {reloadMenu, gachaMenu, homeMenu, rebootMenu}) menu->setVisible(open);
}

bool ZDDebugMenuLayer::isOpen() const { return modal->isVisible(); }
