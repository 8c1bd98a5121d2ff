#pragma once
#include <string>

// The platform's native message box.
class QMAlertDialog {
 public:
  // Shows the text; nothing comes back.
  static void createMessageBox(const std::string& text);
};
