#pragma once
// The passes run over freshly loaded layouts: string-table texts, particle
// placeholders and text shadows, and opacity over whole trees. A null node
// makes each of them do nothing.
#include <cstdint>

#include "kit/Geometry.h"
#include "kit/Node.h"

namespace kit {
class Sprite;
namespace ui {
class Widget;
}
}  // namespace kit

// Every button title, text, atlas text or bitmap-font text of the widget tree
// that begins with "s" and a digit is replaced by the string-table text of
// that id. Only widget children are visited.
void qm_replaceLabelsToZDStr(kit::ui::Widget* widget);
// Every widget named like "..._ptcl_<file>_..." hides its own picture and
// gets the particle system of "<file>.plist" at its centre. Only widget
// children are visited.
void qm_replaceImageToParticle(kit::ui::Widget* widget);
// Every text widget, button or label named like "..._stso_<x>_..." gets the
// shadow; text widgets then take their node colour as text colour.
void qm_addShadowAndOutlineToText(kit::Node* node, const kit::Color4B& shadowColor, const kit::Size& offset,
                                  int blurRadius);
// Cascading opacity on the node, all its descendants and the items of every list.
void qm_setCascadeOpacityEnabledRecursively(kit::Node* node, bool enabled);
// The opacity of the sprite and of its direct children that are sprites.
void qm_setOpacityRecursive(kit::Sprite* sprite, uint8_t opacity);
