#include "foundation/utils/QMUtilsLayoutPasses.h"

#include <string>
#include <vector>

#include "foundation/QMUtils.h"
#include "foundation/services/QMStrings.h"
#include "foundation/utils/QMUtilsNode.h"
#include "kit/Label.h"
#include "kit/ParticleSystem.h"
#include "kit/Sprite.h"
#include "kit/ui/Button.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextAtlas.h"
#include "kit/ui/TextBMFont.h"

using namespace kit;

namespace {

const char* const kStringIdPattern = "^s[0-9]+";
// A name pattern and the text every name it matches holds: the passes visit
// every widget of a layout, and most names are turned down by that test
// alone, before the pattern is run.
struct NamePattern {
  const char* pattern;
  const char* tag;
};
const NamePattern kParticlePattern{"(^|_)ptcl_(.+)($|_)", "ptcl_"};
const NamePattern kShadowPattern{"(^|_)stso_(.+)($|_)", "stso_"};

// The whole match and both groups, when the name matches the pattern.
bool matchesWithGroups(const std::string& name, const NamePattern& pattern, std::vector<std::string>& groups) {
  if (name.find(pattern.tag) == std::string::npos) return false;
  return qm_isMatchByRegex(name, pattern.pattern, 3, groups) && groups.size() >= 3;
}

// Whether the name matches, without its groups: the pattern's match alone is
// far cheaper than finding where its groups lie.
bool namedLike(const Node* node, const NamePattern& pattern) {
  const std::string& name = node->getName();
  return name.find(pattern.tag) != std::string::npos && qm_isMatchByRegex(name, pattern.pattern);
}

// The text replaced by its string-table text when it is an id.
void replaceText(const std::string& text, const std::function<void(const std::string&)>& set) {
  // An id starts with "s" and a digit; only those are run through the pattern.
  if (text.size() >= 2 && text[0] == 's' && text[1] >= '0' && text[1] <= '9' &&
      qm_isMatchByRegex(text, kStringIdPattern))
    set(QMStrings::getString(text));
}

template <class Fn>
void forWidgetChildren(ui::Widget* widget, Fn fn) {
  const std::vector<Node*> children = widget->getChildren();
  for (Node* c : children)
    if (auto* w = dynamic_cast<ui::Widget*>(c)) fn(w);
}

}  // namespace

void qm_replaceLabelsToZDStr(ui::Widget* widget) {
  if (!widget) return;
  if (auto* b = dynamic_cast<ui::Button*>(widget)) {
    replaceText(b->getTitleText(), [b](const std::string& s) { b->setTitleText(s); });
  } else if (auto* t = dynamic_cast<ui::Text*>(widget)) {
    replaceText(t->getString(), [t](const std::string& s) { t->setString(s); });
  } else if (auto* a = dynamic_cast<ui::TextAtlas*>(widget)) {
    replaceText(a->getString(), [a](const std::string& s) { a->setString(s); });
  } else if (auto* f = dynamic_cast<ui::TextBMFont*>(widget)) {
    replaceText(f->getString(), [f](const std::string& s) { f->setString(s); });
  }
  forWidgetChildren(widget, qm_replaceLabelsToZDStr);
}

void qm_replaceImageToParticle(ui::Widget* widget) {
  if (!widget) return;
  std::vector<std::string> groups;
  if (matchesWithGroups(widget->getName(), kParticlePattern, groups)) {
    widget->setVirtualRendererVisible(false);
    if (ParticleSystem* p = ParticleSystemQuad::create(groups[2] + ".plist")) {
      p->setPosition(qm_getNodeLocalCenterPt(widget));
      widget->addChild(p);
    }
  }
  forWidgetChildren(widget, qm_replaceImageToParticle);
}

void qm_addShadowAndOutlineToText(Node* node, const Color4B& shadowColor, const Size& offset, int blurRadius) {
  if (!node) return;
  if (namedLike(node, kShadowPattern)) {
    if (auto* t = dynamic_cast<ui::Text*>(node)) {
      t->enableShadow(shadowColor, offset, blurRadius);
      const Color3B c = t->getColor();
      t->setTextColor(Color4B(c.r, c.g, c.b, 255));
    } else if (auto* b = dynamic_cast<ui::Button*>(node)) {
      if (Label* title = b->getTitleRenderer()) title->enableShadow(shadowColor, offset, blurRadius);
    } else if (auto* l = dynamic_cast<Label*>(node)) {
      l->enableShadow(shadowColor, offset, blurRadius);
    }
  }
  const std::vector<Node*> children = node->getChildren();
  for (Node* c : children) qm_addShadowAndOutlineToText(c, shadowColor, offset, blurRadius);
}

void qm_setCascadeOpacityEnabledRecursively(Node* node, bool enabled) {
  if (!node) return;
  node->setCascadeOpacityEnabled(enabled);
  for (Node* c : node->getChildren()) qm_setCascadeOpacityEnabledRecursively(c, enabled);
  if (auto* list = dynamic_cast<ui::ListView*>(node))
    for (ui::Widget* item : list->getItems()) qm_setCascadeOpacityEnabledRecursively(item, enabled);
}

void qm_setOpacityRecursive(Sprite* sprite, uint8_t opacity) {
  if (!sprite) return;
  sprite->setOpacity(opacity);
  for (Node* c : sprite->getChildren())
    if (auto* s = dynamic_cast<Sprite*>(c)) s->setOpacity(opacity);
}
