#pragma once
// The in-game message box of the shared layout "Ui_Common01.ExportJson": a
// small box with a message ("g_message_box") or a large one with a title
// line ("g_message_box_large"), an OK button in a normal or a red look and
// an optional cancel button. The box is looked up in the scene's widget map;
// a scene without it shows nothing and calls no callback.
//
// onOk and onCancel run when their button is tapped, before the box hides;
// onClose(cancelled) runs once the hide animation has ended, with false
// after OK and true after cancel. A showing closes once: the first tap on
// either button wins and later taps do nothing. onClose is the last thing a
// showing does, so it may show the next box or replace the scene.
#include <functional>
#include <string>
#include <unordered_map>

#include "ZDGameCommon.h"
#include "kit/Geometry.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace kit {
class Node;
}

using zdsh_MessageBoxCloseCallback = std::function<void(bool cancelled)>;

// A description of one box, built on the caller's stack.
struct zdsh_MessageBoxParameter {
  std::string title;  // "" gives the small box
  std::string message;
  kit::Color4B textColor = ZDGameCommon::COLOR_TEXT_DARK_BROWN_1;  // alpha ignored
  std::string okLabel = "ＯＫ";  // "" hides the OK button
  bool redOk = false;
  std::string cancelLabel;  // "" gives no cancel button
  std::function<void()> onOk;
  std::function<void()> onCancel;
};

// The usual question: the message with a red "s024" OK and an "s025" cancel;
// onOk runs when the box closes by OK.
zdsh_MessageBoxParameter zdsh_yesNoBox(const std::string& message, std::function<void()> onOk = nullptr);

// The layout whose animations show and hide the shared panels.
extern const char* const ZDSH_COMMON_LAYOUT_FILE;

// The box from a map that holds "g_message_box" and "g_message_box_large".
void zdsh_showMessageBox(const std::unordered_map<std::string, kit::Node*>& boxes, const std::string& title,
                         const std::string& message, const kit::Color4B& textColor, const std::string& okLabel,
                         bool redOk, const std::string& cancelLabel, std::function<void()> onOk,
                         std::function<void()> onCancel, zdsh_MessageBoxCloseCallback onClose);
void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& title, const std::string& message,
                         const kit::Color4B& textColor, const std::string& okLabel, bool redOk,
                         const std::string& cancelLabel, std::function<void()> onOk, std::function<void()> onCancel,
                         zdsh_MessageBoxCloseCallback onClose);
// The usual entry.
void zdsh_showMessageBox(const WidgetNameMap& map, const zdsh_MessageBoxParameter& parameter,
                         zdsh_MessageBoxCloseCallback onClose);
// With the default text colour.
void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& title, const std::string& message,
                         const std::string& okLabel, bool redOk, const std::string& cancelLabel,
                         std::function<void()> onOk, std::function<void()> onCancel,
                         zdsh_MessageBoxCloseCallback onClose);
// With the normal OK button.
void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& title, const std::string& message,
                         const kit::Color4B& textColor, const std::string& okLabel, const std::string& cancelLabel,
                         std::function<void()> onOk, std::function<void()> onCancel,
                         zdsh_MessageBoxCloseCallback onClose);
// With the default colour and the normal OK button.
void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& title, const std::string& message,
                         const std::string& okLabel, const std::string& cancelLabel, std::function<void()> onOk,
                         std::function<void()> onCancel, zdsh_MessageBoxCloseCallback onClose);
// The small box with one OK button titled with the text "s020".
void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& message, std::function<void()> onOk);
void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& message, zdsh_MessageBoxCloseCallback onClose);
// The small box with one OK button titled okLabel.
void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& message, const std::string& okLabel,
                         zdsh_MessageBoxCloseCallback onClose);

// Closes each visible box (small, then large) with its hide animation
// without a button: the box widget is hidden and the callback runs, once
// per box that was visible. No event, no onClose of the shown box.
void zdsh_hideMessageBox(const WidgetNameMap& map, std::function<void()> callback);
