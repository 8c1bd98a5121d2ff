/*
 * Keeps windows in a map by name and shares ownership of each with its callers.
 */
#include "foundation/ui/QMUIWindowManager.h"

#include "kit/Node.h"

std::shared_ptr<QMUIWindow> QMUIWindowManager::create(const std::string& name, kit::Node* node) {
  if (!node) return nullptr;
  node->setVisible(false);
  // Drops only this map's share; an earlier window lives on while others hold it.
  windows.erase(name);
  auto window = std::make_shared<QMUIWindow>(name, node);
  windows[name] = window;
  return window;
}

std::shared_ptr<QMUIWindow> QMUIWindowManager::get(const std::string& name) const {
  auto it = windows.find(name);
  return it == windows.end() ? nullptr : it->second;
}
