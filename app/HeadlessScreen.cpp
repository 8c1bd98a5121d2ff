// What the headless player reads from and does to the screen.
#include "app/HeadlessErrand.h"

#include <functional>
#include <map>
#include <ostream>

#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDScenePlay.h"

namespace qmapp {

namespace {

kit::Node* searchByName(kit::Node* node, const std::string& name) {
  if (node->getName() == name) return node;
  for (kit::Node* child : node->getChildren())
    if (kit::Node* found = searchByName(child, name)) return found;
  return nullptr;
}

}  // namespace

kit::Node* findByName(kit::Node* node, const std::string& name) {
  if (!node) return nullptr;
  // The player looks for the same few names under the same roots every
  // frame; the answers hold until a node is added, removed, reordered,
  // renamed or destroyed anywhere, which changes the kit's tree version.
  static unsigned long long version = 0;
  static std::map<kit::Node*, std::map<std::string, kit::Node*, std::less<>>> answers;
  if (version != kit::Node::treeVersion()) {
    answers.clear();
    version = kit::Node::treeVersion();
  }
  std::map<std::string, kit::Node*, std::less<>>& under = answers[node];
  auto known = under.find(name);
  if (known != under.end()) return known->second;
  kit::Node* found = searchByName(node, name);
  under.emplace(name, found);
  return found;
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

bool tapAwayDigMessage(ZDScenePlay* play, std::ostream& out, bool& tapped) {
  kit::Node* frame = findByName(play, "g_msg_frame");
  if (!shown(frame)) {
    tapped = false;
    return false;
  }
  if (tapped || frame->getOpacity() < 255) return true;  // read already, or still fading in
  tapped = true;
  out << "tutorial: " << oneLine(textOf(findByName(frame, "msg"))) << "\n";
  tap(findByName(frame, "g_msg_frame_touch"));
  return true;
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
