/*
 * Small helpers over the scene graph that test for a null node and tell node kinds apart with
 * dynamic_cast. The timed ones keep their state in the tree: a number count-up is driven by a
 * child found again by its fixed name, and a debug rectangle hangs under a holder that removes
 * itself, so no list of running effects is needed. Colour codes go through one eight-digit parser,
 * and the form without alpha is cut from its result.
 */
#include "foundation/utils/QMUtilsNode.h"

#include <memory>

#include "foundation/QMUtils.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/DrawNode.h"
#include "kit/Label.h"
#include "kit/Sprite.h"
#include "kit/ui/Button.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"

using namespace kit;

namespace {
// Serves both as the name of the child that drives a count, by which a later call finds and
// removes it, and as the key of that child's schedule.
const char* const kCountingName = "qm_doNumberCounting_scheduler";

// A node of none of these kinds keeps its look; the count still runs on it without showing.
void setNumberText(Node* node, int64_t value) {
  const std::string text = std::to_string(value);
  if (auto* l = dynamic_cast<Label*>(node))
    l->setString(text);
  else if (auto* t = dynamic_cast<ui::Text*>(node))
    t->setString(text);
  else if (auto* f = dynamic_cast<ui::TextBMFont*>(node))
    f->setString(text);
  else if (auto* b = dynamic_cast<ui::Button*>(node))
    b->setTitleText(text);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 and not 0, so that readPair can tell a foreign character from the digit 0.
  return -1;
}

// As much of the pair as is hexadecimal, read from its start.
uint8_t readPair(const std::string& s, size_t at) {
  int value = 0;
  // "FF" gives 15 * 16 + 15 = 255, the largest result, so the cast to a byte loses nothing. "7G"
  // stops at G and gives 7; a pair that begins past the end gives 0.
  for (size_t i = at; i < at + 2 && i < s.size(); ++i) {
    int d = hexDigit(s[i]);
    if (d < 0) break;
    value = value * 16 + d;
  }
  return static_cast<uint8_t>(value);
}

Color4F toColor4F(const Color4B& c) { return Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }
}  // namespace

void qm_safeSetVisible(Node* node, bool visible) {
  if (node) node->setVisible(visible);
}

void qm_safeRemoveChildByTag(Node* node, int tag) {
  if (!node) return;
  if (Node* child = node->getChildByTag(tag)) node->removeChild(child, true);
}

void qm_safeRemoveChildByName(Node* node, const std::string& name, bool cleanup) {
  if (!node) return;
  if (Node* child = node->getChildByName(name)) node->removeChild(child, cleanup);
}

Node* qm_createEmptyNode(const std::string& name) {
  Node* n = Node::create();
  n->setName(name);
  return n;
}

Node* qm_getWidgetChildByName(Node* node, const std::vector<std::string>& names) {
  if (!node || names.empty()) return nullptr;
  for (const std::string& name : names) {
    node = node->getChildByName(name);
    if (!node) return nullptr;
  }
  return node;
}

std::string qm_getLoomUserStr(Node* node) {
  // dynamic_cast turns a null pointer into null, so a null node and a node that is no widget share
  // the "" result.
  auto* w = dynamic_cast<ui::Widget*>(node);
  return w ? w->getCustomProperty() : "";
}

ui::Widget* qm_pushAndGetListModel(ui::ListView* list) {
  if (!list) return nullptr;
  list->pushBackDefaultItem();
  const auto& items = list->getItems();
  return items.empty() ? nullptr : items.back();
}

ui::Widget* qm_copyWidget(ui::Widget* widget) { return widget ? widget->clone() : nullptr; }

void qm_setupListModel(Node* node) {
  if (!node) return;
  if (auto* list = dynamic_cast<ui::ListView*>(node)) {
    for (ui::Widget* item : list->getItems())
      if (qm_startsWith("model_list", item->getName())) {
        list->setItemModel(item);
        // The first match wins; later items with the same prefix stay ordinary items. The walk
        // below still goes on into the list's own children, so nested lists get their models too.
        break;
      }
  }
  for (Node* child : node->getChildren()) qm_setupListModel(child);
}

Vec2 qm_getWindowCenterPt() {
  const Size& s = Director::getInstance()->getWinSize();
  return Vec2(s.width / 2, s.height / 2);
}

Vec2 qm_getNodeLocalCenterPt(Node* node) {
  if (!node) return Vec2();
  const Size& s = node->getContentSize();
  // Content of 200 x 100 at scale 0.5 gives (50, 25).
  return Vec2(s.width * node->getScaleX() * 0.5f, s.height * node->getScaleY() * 0.5f);
}

Rect qm_getScreenBoundingBox(ui::Widget* widget) {
  if (!widget) return Rect();
  return Rect(widget->convertToWorldSpace(Vec2()),
              Size(widget->getRightBoundary() - widget->getLeftBoundary(),
                   widget->getTopBoundary() - widget->getBottomBoundary()));
}

bool qm_hitTestWithScreenPos(Node* node, const Vec2& world) {
  if (!node) return false;
  const Size& s = node->getContentSize();
  // With the origin at world (100, 100), content 80 x 40 and scale 2, the rectangle reaches to
  // (260, 180).
  return Rect(node->convertToWorldSpace(Vec2()), Size(s.width * node->getScaleX(), s.height * node->getScaleY()))
      .containsPoint(world);
}

// Chosen by the static type of the argument: a sprite passed as a Node* takes the overload above.
bool qm_hitTestWithScreenPos(Sprite* sprite, const Vec2& world) {
  if (!sprite) return false;
  return Rect(sprite->convertToWorldSpace(Vec2()), sprite->getBoundingBox().size).containsPoint(world);
}

float qm_convertDistanceFromPointToInch(float points) {
  Director* d = Director::getInstance();
  // The two view scales are averaged: 160 points at scales 2 and 1 are 240 pixels, which is 1 inch
  // at 240 dpi.
  const float scale = (d->getViewScaleX() + d->getViewScaleY()) / 2;
  return points * scale / d->getDpi();
}

std::string qm_kitp2str(const Vec2& p) {
  // The casts cut towards zero, so (12.9, -3.5) becomes "12,-3".
  return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
}

std::string qm_kits2str(const Size& s) {
  return std::to_string(static_cast<int>(s.width)) + "," + std::to_string(static_cast<int>(s.height));
}

std::string qm_kitr2str(const Rect& r) {
  return "x:" + std::to_string(static_cast<int>(r.origin.x)) + " y:" + std::to_string(static_cast<int>(r.origin.y)) +
         " w:" + std::to_string(static_cast<int>(r.size.width)) +
         " h:" + std::to_string(static_cast<int>(r.size.height));
}

Action* qm_createFadeBlinkAction(float t) {
  return RepeatForever::create(Sequence::create(FadeOut::create(t), FadeIn::create(t), nullptr));
}

Node* qm_doNumberCounting(Node* node, float duration, int64_t from, int64_t to) {
  if (!node) return nullptr;
  // Must come before the new driver is added, or two drivers would write to the same text in turn.
  qm_safeRemoveChildByName(node, kCountingName, true);
  if (duration <= 0) {
    setNumberText(node, to);
    return nullptr;
  }
  setNumberText(node, from);
  Node* counter = qm_createEmptyNode(kCountingName);
  node->addChild(counter);
  // Shared through a pointer so that copies of the callback add to the same running time.
  auto elapsed = std::make_shared<double>(0);
  counter->schedule(
      [node, counter, elapsed, duration, from, to](float dt) {
        *elapsed += dt;
        // The last step writes `to` itself and not a computed value, so the count ends exactly
        // even where a double cannot hold the integer. The text is set before the driver is
        // removed.
        if (*elapsed >= duration) {
          setNumberText(node, to);
          counter->removeFromParentAndCleanup(true);
          return;
        }
        const double ratio = std::min(1.0, std::max(0.0, *elapsed / duration));
        // From 0 to 100 over 2 seconds, 0.5 seconds in: the ratio is 0.25 and the text shows 25.
        // Fractions are cut off.
        const double value = static_cast<double>(from) + (static_cast<double>(to) - static_cast<double>(from)) * ratio;
        setNumberText(node, static_cast<int64_t>(value));
      },
      kCountingName);
  return counter;
}

Color3B qm_color4Bto3B(const Color4B& c) { return Color3B(c.r, c.g, c.b); }
Color4B qm_color3Bto4B(const Color3B& c) { return Color4B(c.r, c.g, c.b, 255); }

Color4B qm_colorCodeTo4B(const std::string& code) {
  std::string s;
  for (char c : code)
    if (c != '#') s += c;
  while (s.size() < 8) s += 'F';
  return Color4B(readPair(s, 0), readPair(s, 2), readPair(s, 4), readPair(s, 6));
}

Color3B qm_colorCodeTo3B(const std::string& code) { return qm_color4Bto3B(qm_colorCodeTo4B(code)); }

qm_drawrect_for_selector* qm_drawrect_for_selector::create() { return autoreleased(new qm_drawrect_for_selector()); }

void qm_drawrect_for_selector::selector(float) { removeFromParentAndCleanup(true); }

void qm_drawrect(float duration, const Rect& rect, float lineWidth, const Color4B& color, Node* parent,
                 int zOrder) {
  if (!parent) return;
  const Vec2 o = rect.origin;
  // In order around the rectangle; swapping two neighbours would make the outline cross itself.
  const Vec2 corners[4] = {o, o + Vec2(0, rect.size.height), o + Vec2(rect.size.width, rect.size.height),
                           o + Vec2(rect.size.width, 0)};
  DrawNode* draw = DrawNode::create();
  // The fill has alpha 0, so just the border shows.
  draw->drawPolygon(corners, 4, Color4F(0, 0, 0, 0), lineWidth, toColor4F(color));
  qm_drawrect_for_selector* holder = qm_drawrect_for_selector::create();
  holder->addChild(draw);
  parent->addChild(holder, zOrder);
  // The schedule belongs to the holder it captures, and removing the holder takes the drawing with
  // it.
  holder->scheduleOnce([holder](float dt) { holder->selector(dt); }, duration, "qm_drawrect");
}

void qm_drawrect(float duration, const Rect& rect, Node* parent) {
  qm_drawrect(duration, rect, 1, Color4B(255, 0, 0, 255), parent, 100000);
}
