/*
 * Shows the dig's small menu and its status text, and turns input into game events. create() runs
 * init(), which builds the modal background first and then the menu with its two items; neither
 * the items nor the background close the layer themselves, they only send an event. showStatus()
 * can be called repeatedly and hangs its text on the modal layer, so it needs a layer that init()
 * has completed.
 */
#include "play/ZDOtherMenuLayer.h"

#include "ZDGameCommon.h"
#include "foundation/services/QMGameEvent.h"
#include "kit/Label.h"
#include "kit/Menu.h"
#include "shell/ZDModalLayer.h"

namespace {

// Without an event bus the event is dropped silently.
void send(const char* event) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event);
}

// The game font with a soft shadow of (1, 1) at opacity 0.8.
kit::Label* shadowedLabel(const std::string& text, float size) {
  kit::Label* label = kit::Label::createWithSystemFont(text, ZDGameCommon::FONT_NAME, size);
  label->enableShadow(kit::Color4B(0, 0, 0, 204), kit::Size(1, 1), 0);
  return label;
}

}  // namespace

// A layer that fails init() is deleted here, so the caller gets either null or a finished layer.
// The finished one is autoreleased and must be added to a parent or retained to stay alive.
ZDOtherMenuLayer* ZDOtherMenuLayer::create() {
  auto* layer = new ZDOtherMenuLayer();
  if (!layer->init()) {
    delete layer;
    return nullptr;
  }
  layer->autorelease();
  return layer;
}

ZDOtherMenuLayer::~ZDOtherMenuLayer() = default;

bool ZDOtherMenuLayer::init() {
  if (!XTLayer::init()) return false;
  modalLayer = ZDModalLayer::create();
  if (!modalLayer) return false;
  modalLayer->setTouchEnabled(true);
  // A touch on the background sends the same event as the cancel item, so listeners need only one
  // handler.
  modalLayer->setCallbackTouchBegan([](kit::Touch*, kit::Event*) { send("GAME_EVENT_OTHER_MENU_CANCELED"); });
  addChild(modalLayer);

  kit::MenuItemLabel* gained = kit::MenuItemLabel::create(
      shadowedLabel("獲得済み鉱石&宝石", 48), [](kit::Ref*) { send("GAME_EVENT_BTN_GAINED_KOUSEKI_AND_HOUSEKI"); });
  gained->setPosition(0, 480);
  kit::MenuItemLabel* cancel =
      kit::MenuItemLabel::create(shadowedLabel("キャンセル", 48), [](kit::Ref*) { send("GAME_EVENT_OTHER_MENU_CANCELED"); });
  cancel->setPosition(0, 150);
  menu = kit::Menu::create();
  menu->addChild(gained);
  menu->addChild(cancel);
  // Item positions are relative to the menu, so the items sit at x 270, at heights 480 and 150.
  menu->setPosition(270, 0);
  addChild(menu);
  return true;
}

// The flag gates only this layer's own touch handlers; the menu and the background take touches
// themselves and have to be switched along with it.
void ZDOtherMenuLayer::setTouchEnabled(bool enabled) {
  touchEnabled = enabled;
  menu->setEnabled(enabled);
  modalLayer->setTouchEnabled(enabled);
}

void ZDOtherMenuLayer::onTouchesBegan(const TouchSet& touches, kit::Event* event) {
  if (touchEnabled) XTLayer::onTouchesBegan(touches, event);
}
void ZDOtherMenuLayer::onTouchesMoved(const TouchSet& touches, kit::Event* event) {
  if (touchEnabled) XTLayer::onTouchesMoved(touches, event);
}
void ZDOtherMenuLayer::onTouchesEnded(const TouchSet& touches, kit::Event* event) {
  if (touchEnabled) XTLayer::onTouchesEnded(touches, event);
}
void ZDOtherMenuLayer::onTouchesCancelled(const TouchSet& touches, kit::Event* event) {
  if (touchEnabled) XTLayer::onTouchesCancelled(touches, event);
}

// Needs no layer, being static. The lines are joined without separators, so "a" and "b" give "ab"
// and one line break. A pair holding only "k" prints "k:", an empty one just ":".
std::string ZDOtherMenuLayer::makeStatusText(const std::string& name, int pow, int spd, int atk, int sta, int maxSta,
                                             int skillPt, int lv, int64_t exp, int gainedExp,
                                             const std::vector<std::string>& lines,
                                             const std::vector<std::vector<std::string>>& pairs) {
  std::string text = name + " POW:" + std::to_string(pow) + " SPD:" + std::to_string(spd) +
                     " ATK:" + std::to_string(atk) + " STA:" + std::to_string(sta) +
                     " MAXSTA:" + std::to_string(maxSta) + " SKILLPT:" + std::to_string(skillPt) +
                     " Lv:" + std::to_string(lv) + " EXP:" + std::to_string(exp) +
                     " 獲得EXP:" + std::to_string(gainedExp) + "\n";
  for (const std::string& line : lines) text += line;
  text += "\n";
  // A pair without its two texts prints what it has.
  for (const std::vector<std::string>& pair : pairs)
    text += (pair.size() > 0 ? pair[0] : "") + ":" + (pair.size() > 1 ? pair[1] : "") + "\n";
  return text;
}

void ZDOtherMenuLayer::showStatus(const std::string& name, int pow, int spd, int atk, int sta, int maxSta, int skillPt,
                                  int lv, int64_t exp, int gainedExp, const std::vector<std::string>& lines,
                                  const std::vector<std::vector<std::string>>& pairs) {
  // The old text goes first; otherwise both would overlap, and the tag would no longer name a
  // single node.
  if (kit::Node* old = modalLayer->getChildByTag(STATUS_TAG)) old->removeFromParent();
  kit::Label* label = shadowedLabel(
      makeStatusText(name, pow, spd, atk, sta, maxSta, skillPt, lv, exp, gainedExp, lines, pairs), 24);
  label->setDimensions(520, 0);
  // Anchored at the middle of its top edge, the label keeps its top at y 900 and grows downwards
  // as the text gets longer.
  label->setAnchorPoint(kit::Vec2(0.5f, 1));
  label->setPosition(270, 900);
  kit::Node* holder = kit::Node::create();
  holder->addChild(label);
  // The tag lets the next showStatus() find this holder and remove it together with its label.
  modalLayer->addChild(holder, 1, STATUS_TAG);
}
