// What the headless player reads from and does to the screen.
#include "app/HeadlessErrand.h"

#include <functional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "home/ZDSceneHome.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/Scene.h"
#include "kit/ui/Button.h"
#include "kit/ui/LayoutAnimation.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperRewards.h"

namespace qmapp {

namespace {

// The trees known to lack a name, each with the tree version it had then.
using Absences = std::unordered_map<const kit::Node*, unsigned long long>;

// The first node of that name at or below node, depth first. A tree of
// `absent` whose version is still the same is passed by; a tree walked in
// vain joins them.
kit::Node* searchByName(kit::Node* node, const std::string& name, Absences& absent) {
  if (node->getName() == name) return node;
  const std::vector<kit::Node*>& children = node->getChildren();
  if (children.empty()) return nullptr;
  auto known = absent.find(node);
  if (known != absent.end() && known->second == node->getTreeVersion()) return nullptr;
  for (kit::Node* child : children)
    if (kit::Node* found = searchByName(child, name, absent)) return found;
  absent[node] = node->getTreeVersion();
  return nullptr;
}

}  // namespace

kit::Node* runningLayer() {
  kit::Scene* scene = kit::Director::getInstance()->getRunningScene();
  return scene && !scene->getChildren().empty() ? scene->getChildren().front() : nullptr;
}

kit::Node* findByName(kit::Node* node, const std::string& name) {
  if (!node) return nullptr;
  // The player looks for the same few names under the same roots every
  // frame. The answers under a root hold while its tree version stays, that
  // is while no node below it is added, removed, reordered or renamed; after
  // a change the search passes by the trees that are known to lack the name
  // and have not changed since, so it walks little more than what changed.
  struct Answers {
    unsigned long long version = 0;
    std::unordered_map<std::string, kit::Node*> byName;
  };
  static std::unordered_map<const kit::Node*, Answers> answers;
  static std::unordered_map<std::string, Absences> absences;
  static size_t remembered = 0;
  // Nodes that are gone leave their entries behind (a new node at the same
  // address has a version of its own): now and then everything goes.
  constexpr size_t kMostRemembered = 1 << 16;
  if (remembered >= kMostRemembered) {
    answers.clear();
    absences.clear();
    remembered = 0;
  }
  Answers& under = answers[node];
  if (under.version != node->getTreeVersion()) {
    under.byName.clear();
    under.version = node->getTreeVersion();
  }
  auto [known, added] = under.byName.try_emplace(name, nullptr);
  if (added) {
    Absences& absent = absences[name];
    const size_t before = absent.size();
    known->second = searchByName(node, name, absent);
    remembered += absent.size() - before + 1;
  }
  return known->second;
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

bool rewardWindowAtRest() {
  auto* animations = kit::ui::LayoutAnimationManager::getInstance();
  for (const char* name : {"報酬出現", "報酬消える(背景維持)"}) {
    kit::ui::LayoutAnimation* animation = animations->getActionByName(ZDSH_HOME_LAYOUT_FILE, name);
    if (animation && animation->isPlaying()) return false;
  }
  return true;
}

std::string confirmLine(const std::string& question, kit::Node* answer) {
  auto* button = dynamic_cast<kit::ui::Button*>(answer);
  const std::string label = button ? button->getTitleText() : "";
  return "confirm: " + oneLine(question) + " -> " +
         (!answer ? "(no button to answer with)" : label.empty() ? "OK" : oneLine(label));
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
