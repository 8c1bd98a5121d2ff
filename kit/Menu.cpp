/*
 * Turns touches into item callbacks. Entering the scene registers a listener whose handlers
 * forward to the menu: a touch that begins on an item makes it tracked_, moves shift tracked_ to
 * the item now under the finger, and the end activates it. Highlighting follows tracked_ through
 * selected() and unselected(). The handlers capture the menu's bare pointer, so both onExit and
 * the destructor take the listener away.
 */
#include "kit/Menu.h"

#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"
#include "kit/Label.h"
#include "kit/Sprite.h"
#include "kit/Touch.h"

namespace kit {

namespace {

// Counts characters of UTF-8 by skipping continuation bytes (10xxxxxx): "aé" is three bytes and
// counts 2.
size_t codePoints(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

MenuItem* MenuItem::create(Callback callback) {
  auto* item = new MenuItem();
  item->callback_ = std::move(callback);
  item->autorelease();
  return item;
}

void MenuItem::activate() {
  if (!enabled_ || !callback_) return;
  // The callback may remove the item from its menu; without this reference the item could be freed
  // before the call returns.
  retain();
  // Called through a copy, since the callback may replace callback_ and so destroy the function
  // that is running.
  Callback cb = callback_;
  cb(this);
  release();
}

bool MenuItem::containsWorldPoint(const Vec2& world) const {
  const Vec2 p = convertToNodeSpace(world);
  return Rect(0, 0, getContentSize().width, getContentSize().height).containsPoint(p);
}

MenuItemLabel* MenuItemLabel::create(Label* label, Callback callback) {
  auto* item = new MenuItemLabel();
  item->setCallback(std::move(callback));
  item->autorelease();
  if (label) {
    item->label_ = label;
    const float size = label->getSystemFontSize();
    // Three characters at font size 20 give 60 by 20. The size is set once here; a later setString
    // on the label does not change it.
    item->setContentSize(Size(size * static_cast<float>(codePoints(label->getString())), size));
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->setPosition(Vec2(item->getContentSize().width / 2, item->getContentSize().height / 2));
    item->addChild(label);
  }
  return item;
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     Callback callback) {
  auto* item = new MenuItemImage();
  item->setCallback(std::move(callback));
  item->autorelease();
  item->normalFile_ = normalImage;
  item->selectedFile_ = selectedImage;
  item->normal_ = Sprite::create(normalImage);
  item->selectedSprite_ = Sprite::create(selectedImage);
  for (Sprite* s : {item->normal_, item->selectedSprite_}) {
    if (!s) continue;
    s->setAnchorPoint(Vec2(0, 0));
    item->addChild(s);
  }
  if (item->normal_) item->setContentSize(item->normal_->getContentSize());
  item->unselected();
  return item;
}

void MenuItemImage::selected() {
  MenuItem::selected();
  // Without a selected picture the normal one stays visible, so the item does not vanish while
  // pressed.
  if (normal_) normal_->setVisible(!selectedSprite_);
  if (selectedSprite_) selectedSprite_->setVisible(true);
}

void MenuItemImage::unselected() {
  MenuItem::unselected();
  if (normal_) normal_->setVisible(true);
  if (selectedSprite_) selectedSprite_->setVisible(false);
}

Menu* Menu::create() { return createWithItem(nullptr); }

Menu* Menu::createWithItem(MenuItem* item) {
  auto* menu = new Menu();
  menu->autorelease();
  if (item) menu->addChild(item);
  return menu;
}

Menu::~Menu() { stopListening(); }

void Menu::onEnter() {
  Node::onEnter();
  if (listener_) return;
  listener_ = EventListenerTouchOneByOne::create();
  // The menu's own reference, given up in stopListening().
  listener_->retain();
  listener_->setSwallowTouches(true);
  listener_->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
  listener_->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
  listener_->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
  listener_->onTouchCancelled = [this](Touch*, Event*) { onTouchCancelled(); };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
}

void Menu::onExit() {
  stopListening();
  Node::onExit();
}

void Menu::stopListening() {
  tracked_ = nullptr;
  if (!listener_) return;
  // The destructor may run after the director is gone; then only the menu's own reference is
  // dropped.
  if (Director::exists()) Director::getInstance()->getEventDispatcher()->removeEventListener(listener_);
  listener_->release();
  listener_ = nullptr;
}

bool Menu::ancestorsVisible() const {
  // A node's visible flag speaks only for itself, so a hidden parent has to be looked for up to
  // the root.
  for (const Node* n = this; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

MenuItem* Menu::itemAt(const Vec2& world) const {
  // The last child is drawn on top; it is asked first.
  const auto& children = getChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(*it);
    if (item && item->isVisible() && item->isEnabled() && item->containsWorldPoint(world)) return item;
  }
  return nullptr;
}

bool Menu::onTouchBegan(Touch* touch) {
  // While an item is tracked a second touch is refused, so two fingers cannot fight over the
  // highlight.
  if (!enabled_ || tracked_ || !ancestorsVisible()) return false;
  tracked_ = itemAt(touch->getLocation());
  if (!tracked_) return false;
  tracked_->selected();
  return true;
}

void Menu::onTouchMoved(Touch* touch) {
  MenuItem* now = itemAt(touch->getLocation());
  if (now == tracked_) return;
  if (tracked_) tracked_->unselected();
  // Null when the finger is off the items. The touch stays claimed, so sliding back onto an item,
  // even a different one, selects it again.
  tracked_ = now;
  if (tracked_) tracked_->selected();
}

void Menu::onTouchEnded(Touch* touch) {
  // The end point counts as a last move: lifting the finger off the items leaves nothing to
  // activate.
  onTouchMoved(touch);
  MenuItem* item = tracked_;
  // Cleared before the callback, which may take the menu out of the scene or free it; no member is
  // used after activate().
  tracked_ = nullptr;
  if (!item) return;
  item->unselected();
  item->activate();
}

void Menu::onTouchCancelled() {
  if (tracked_) tracked_->unselected();
  tracked_ = nullptr;
}

}  // namespace kit
