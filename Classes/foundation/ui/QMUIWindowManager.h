#pragma once
// A scene's windows by name.
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/ui/QMUIWindow.h"

class QMUIWindowManager {
 public:
  // Hides the node and makes it the window of that name, replacing an earlier
  // one; empty for a null node.
  std::shared_ptr<QMUIWindow> create(const std::string& name, kit::Node* node);
  // Empty when no window has the name.
  std::shared_ptr<QMUIWindow> get(const std::string& name) const;

 private:
  std::unordered_map<std::string, std::shared_ptr<QMUIWindow>> windows;
};
