/*
 * Builds a layer that dims the screen with one translucent rectangle and claims the touches it is
 * offered. The create method hands out an autoreleased layer after init has set the touch mode,
 * registered a listener and drawn the default colour. The listener pointer doubles as the enabled
 * flag, and its callbacks lead to the virtual touch methods, of which onTouchBegan passes the
 * touch on to the stored callback.
 */
#include "shell/ZDModalLayer.h"

#include "kit/Director.h"
#include "kit/DrawNode.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"

ZDModalLayer* ZDModalLayer::create() {
  auto* layer = new ZDModalLayer();
  if (!layer->init()) {
    delete layer;
    return nullptr;
  }
  layer->autorelease();
  return layer;
}

ZDModalLayer::~ZDModalLayer() = default;

bool ZDModalLayer::init() {
  if (!kit::Layer::init()) return false;
  touchBegan = [](kit::Touch*, kit::Event*) {};
  oneByOne = true;
  swallowTouches = true;
  // The two mode flags must be set before this call, because they are read only while the listener
  // is being built.
  setTouchEnabled(true);
  drawNode = kit::DrawNode::create();
  addChild(drawNode);
  draw(kit::Color4B(0, 0, 0, 200));
  return true;
}

void ZDModalLayer::draw(const kit::Color4B& colour) {
  drawNode->clear();
  const kit::Vec2 corners[] = {{0, 0}, {0, 960}, {540, 960}, {540, 0}};
  // Maps bytes to the range 0 to 1: the default alpha of 200 becomes about 0.78.
  const kit::Color4F fill(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
  drawNode->drawPolygon(corners, 4, fill, 0, kit::Color4F(0, 0, 0, 1));
}

void ZDModalLayer::setCallbackTouchBegan(TouchBeganCallback callback) { touchBegan = std::move(callback); }

void ZDModalLayer::setTouchEnabled(bool enabled) {
  // Keeps at most one listener registered; a repeated call with the same value changes nothing.
  if (enabled == isTouchEnabled()) return;
  kit::EventDispatcher* dispatcher = kit::Director::getInstance()->getEventDispatcher();
  if (!enabled) {
    dispatcher->removeEventListener(listener);
    listener = nullptr;
    return;
  }
  if (oneByOne) {
    auto* l = kit::EventListenerTouchOneByOne::create();
    l->setSwallowTouches(swallowTouches);
    l->onTouchBegan = [this](kit::Touch* t, kit::Event* e) { return onTouchBegan(t, e); };
    l->onTouchMoved = [this](kit::Touch* t, kit::Event* e) { onTouchMoved(t, e); };
    l->onTouchEnded = [this](kit::Touch* t, kit::Event* e) { onTouchEnded(t, e); };
    l->onTouchCancelled = [this](kit::Touch* t, kit::Event* e) { onTouchCancelled(t, e); };
    listener = l;
  } else {
    auto* l = kit::EventListenerTouchAllAtOnce::create();
    l->onTouchesBegan = [this](const std::vector<kit::Touch*>& t, kit::Event* e) { onTouchesBegan(t, e); };
    l->onTouchesMoved = [this](const std::vector<kit::Touch*>& t, kit::Event* e) { onTouchesMoved(t, e); };
    l->onTouchesEnded = [this](const std::vector<kit::Touch*>& t, kit::Event* e) { onTouchesEnded(t, e); };
    l->onTouchesCancelled = [this](const std::vector<kit::Touch*>& t, kit::Event* e) { onTouchesCancelled(t, e); };
    listener = l;
  }
  dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

bool ZDModalLayer::onTouchBegan(kit::Touch* touch, kit::Event* event) {
  if (touchBegan) touchBegan(touch, event);
  // Claims the touch even without a callback, since swallowing applies to claimed touches.
  return true;
}
