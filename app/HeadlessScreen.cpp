// What the headless player reads from and does to the screen.
#include "app/HeadlessErrand.h"

#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"

namespace qmapp {

kit::Node* findByName(kit::Node* node, const std::string& name) {
  if (!node) return nullptr;
  if (node->getName() == name) return node;
  for (kit::Node* child : node->getChildren())
    if (kit::Node* found = findByName(child, name)) return found;
  return nullptr;
}

bool shown(kit::Node* node) {
  for (kit::Node* n = node; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return node != nullptr;
}

std::string textOf(kit::Node* node) {
  if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(node)) return font->getString();
  auto* text = dynamic_cast<kit::ui::Text*>(node);
  return text ? text->getString() : "";
}

std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

void tap(kit::Node* node) {
  if (!node) return;
  const kit::Size& size = node->getContentSize();
  const kit::Vec2 p = node->convertToWorldSpace(kit::Vec2(size.width / 2, size.height / 2));
  kit::EventDispatcher* touches = kit::Director::getInstance()->getEventDispatcher();
  touches->touchBegan(p, 0);
  touches->touchEnded(p, 0);
}

kit::Node* homeWidget(ZDSceneHome* home, const std::string& name) {
  if (!home) return nullptr;
  auto widget = home->widgetNameMap.find(name);
  if (widget != home->widgetNameMap.end()) return widget->second;
  auto window = home->windowNodeNameMap.find(name);
  if (window != home->windowNodeNameMap.end()) return window->second;
  return findByName(home, name);
}

kit::Node* homePage(ZDSceneHome* home, const std::string& name) {
  if (!home) return nullptr;
  auto page = home->pageMap.find(name);
  return page == home->pageMap.end() ? nullptr : page->second;
}

}  // namespace qmapp
