/*
 * Helpers for texts, node lookup, debug switches and the window set-up of a loading layout.
 * Unknown names and unsuitable nodes are passed over quietly.
 */
#include "shell/ZDSceneNodes.h"

#include <memory>
#include <utility>

#include "foundation/QMUtils.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/ui/QMUIWindowManager.h"
#include "kit/Node.h"
#include "kit/armature/Armature.h"
#include "kit/ui/Button.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"

void zdsh_setNodeText(kit::Node* node, const std::string& text) {
  if (auto* label = dynamic_cast<kit::ui::Text*>(node)) {
    label->setString(text);
  } else if (auto* button = dynamic_cast<kit::ui::Button*>(node)) {
    button->setTitleText(text);
  } else if (auto* font = dynamic_cast<kit::ui::TextBMFont*>(node)) {
    font->setString(text);
  }
}

kit::Node* zdsh_findNode(const std::unordered_map<std::string, kit::Node*>& nodes, const std::string& name) {
  auto found = nodes.find(name);
  return found == nodes.end() ? nullptr : found->second;
}

bool zdsh_debugSwitch(const std::string& name) {
  // The creation check comes first, so asking for a switch never touches settings that do not
  // exist yet.
  return QMDebugConfig::isCreated() && QMDebugConfig::getInstance()->getBool(name);
}

void zdsh_setupLoadingLayout(kit::Node* layout, QMUIWindowManager& windows) {
  for (kit::Node* child : layout->getChildren()) {
    // This also hides the "Ui_" children before they are registered, so a window starts out
    // invisible.
    child->setVisible(child->getName() == "Top");
    if (qm_startsWith("Ui_", child->getName())) {
      child->setPosition(0, 0);
      windows.create(child->getName(), child);
    }
  }
}

