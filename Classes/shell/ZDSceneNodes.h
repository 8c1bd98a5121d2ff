#pragma once
// Small helpers of the big scenes: their making, texts of labels or buttons,
// node maps and the debug switches.
#include <functional>
#include <string>
#include <unordered_map>

class QMUIWindowManager;
namespace kit {
class Node;
namespace armature {
class Armature;
}
}

// Constructs the layer, sets it up and hands it to the autorelease pool;
// null when the set-up fails. The layer class befriends this function.
template <class Layer>
Layer* zdsh_createLayer(const std::string& name) {
  auto* layer = new Layer();
  if (!layer->init()) {
    delete layer;
    return nullptr;
  }
  layer->setName(name);
  layer->autorelease();
  return layer;
}

// A text label or a bitmap-font text gets the text, a button the title;
// anything else nothing.
void zdsh_setNodeText(kit::Node* node, const std::string& text);
// The node of the name in a node map, or null.
kit::Node* zdsh_findNode(const std::unordered_map<std::string, kit::Node*>& nodes, const std::string& name);
// A debug switch; every switch is off before the debug settings exist (and
// always in a production build).
bool zdsh_debugSwitch(const std::string& name);
// The children of a loading layout: only "Top" stays visible; each child
// named "Ui_..." moves to (0, 0) and becomes the window of its name.
void zdsh_setupLoadingLayout(kit::Node* layout, QMUIWindowManager& windows);
