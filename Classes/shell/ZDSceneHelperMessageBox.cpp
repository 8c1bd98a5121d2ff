/*
 * Shows and closes the shared message box. The overloads fill in defaults and end in the one that
 * takes a node map, which picks the box, sets its texts and buttons, and binds both buttons to a
 * common Showing record. A tap goes to close, which locks the buttons, runs the button's own
 * callback, plays the hide animation and finally calls onClose. Since the callback may replace the
 * scene or reload the layout, close takes hold of the box and the animation before running it.
 */
#include "shell/ZDSceneHelperMessageBox.h"

#include <memory>

#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/utils/QMUtilsNode.h"
#include "foundation/utils/QMUtilsPlayback.h"
#include "kit/ui/Button.h"
#include "kit/ui/LayoutAnimation.h"
#include "kit/ui/Text.h"

// The constant is visible to other sources only because the header declares it extern; a
// namespace-level const is otherwise local to its source.
const char* const ZDSH_COMMON_LAYOUT_FILE = "Ui_Common01.ExportJson";

namespace {

const char kSmallBox[] = "g_message_box";
const char kLargeBox[] = "g_message_box_large";

// The event is dropped when the event service does not exist yet; a tap does not bring it into
// being.
void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

kit::Node* boxOf(const std::unordered_map<std::string, kit::Node*>& boxes, const char* name) {
  auto it = boxes.find(name);
  return it == boxes.end() ? nullptr : it->second;
}

void setTouchable(kit::ui::Widget* widget, bool on) {
  if (widget) widget->setTouchEnabled(on);
}

// What one showing of a box needs once a button is tapped.
// The buttons' callbacks hold it, so it must not hold the box: the box's
// own children would keep the box alive.
struct Showing {
  kit::Node* box = nullptr;
  kit::ui::Button* ok = nullptr;  // children of the box
  kit::ui::Button* cancel = nullptr;
  std::string hideAnimation;
  std::function<void()> onOk, onCancel;
  zdsh_MessageBoxCloseCallback onClose;
  bool closed = false;  // shared by both buttons: the first tap closes
};

void close(const std::shared_ptr<Showing>& showing, bool cancelled) {
  if (showing->closed) return;
  // Set before any callback runs, so that a tap on the other button, or a nested call, returns at
  // the check above.
  showing->closed = true;
  sendEvent(cancelled ? "GAME_EVENT_BTN_CANCEL" : "GAME_EVENT_BTN_OK");
  setTouchable(showing->ok, false);
  setTouchable(showing->cancel, false);
  // A tap comes from a live box; it is held here so that the callbacks may
  // replace the scene.
  kit::RefPtr<kit::Node> box(showing->box);
  auto* animations = kit::ui::LayoutAnimationManager::getInstance();
  // Held so that the pointer comparison after the callback is meaningful: while this object lives,
  // a newly loaded animation can't have the same address.
  kit::RefPtr<kit::ui::LayoutAnimation> hide(
      animations->getActionByName(ZDSH_COMMON_LAYOUT_FILE, showing->hideAnimation));
  std::function<void()> before = cancelled ? showing->onCancel : showing->onOk;
  zdsh_MessageBoxCloseCallback onClose = showing->onClose;
  if (before) before();
  // Carries its own reference to the box and its own copy of onClose, so it needs nothing from the
  // Showing when the animation ends. It hides the parent because that is the node the show
  // function makes visible.
  auto finish = [box, onClose, cancelled] {
    qm_safeSetVisible(box->getParent(), false);
    if (onClose) onClose(cancelled);
  };
  // Looked up a second time because the callback may have reloaded the layout. The same object
  // means the animation still belongs to this box and can be played; a different one means
  // finishing at once without animation.
  kit::ui::LayoutAnimation* current = animations->getActionByName(ZDSH_COMMON_LAYOUT_FILE, showing->hideAnimation);
  if (hide && current != hide.get()) {
    // The layout was read again: the closed box's animations are gone, and
    // the new ones move another box.
    finish();
    return;
  }
  qm_playAndSafeStop(current, finish);
}

}  // namespace

void zdsh_showMessageBox(const std::unordered_map<std::string, kit::Node*>& boxes, const std::string& title,
                         const std::string& message, const kit::Color4B& textColor, const std::string& okLabel,
                         bool redOk, const std::string& cancelLabel, std::function<void()> onOk,
                         std::function<void()> onCancel, zdsh_MessageBoxCloseCallback onClose) {
  // The title alone decides the size: an empty one gives the small box, any other the large box.
  const bool large = !title.empty();
  kit::Node* box = boxOf(boxes, large ? kLargeBox : kSmallBox);
  if (!box) return;

  auto* okRed = box->getChildByName<kit::ui::Button>("stso_btn_ok_red");
  auto* okNormal = box->getChildByName<kit::ui::Button>("stso_btn_ok");
  kit::ui::Button* ok = redOk ? okRed : okNormal;
  // At most one of the two OK buttons is visible, and neither when the label is empty.
  qm_safeSetVisible(okRed, redOk && !okLabel.empty());
  qm_safeSetVisible(okNormal, !redOk && !okLabel.empty());
  qm_safeSetVisible(box->getParent(), true);

  if (large) {
    if (auto* titleText = box->getChildByName<kit::ui::Text>("title")) titleText->setString(title);
  }
  if (auto* label = box->getChildByName<kit::ui::Text>("label")) {
    label->setString(message);
    label->setColor(qm_color4Bto3B(textColor));
    if (large) label->setLineHeight(32);
  }
  if (ok) {
    ok->setTitleText(okLabel);
    ok->setTouchEnabled(true);
    // A lone OK button sits in the middle of its parent, and a cancel button pushes it to the
    // right. For a parent 400 wide, x is 200 alone, 293 in the small box with cancel and 315 in
    // the large one.
    float x = ok->getParent()->getContentSize().width / 2;
    if (!cancelLabel.empty()) x += large ? 115 : 93;
    ok->setPositionX(x);
  }
  auto* cancel = box->getChildByName<kit::ui::Button>("stso_btn_cancel");
  if (cancel) {
    const bool hasCancel = !cancelLabel.empty();
    if (hasCancel) cancel->setTitleText(cancelLabel);
    cancel->setVisible(hasCancel);
    // Touch is switched back on here as well as for OK, because the previous close turned it off
    // on the same widgets.
    cancel->setTouchEnabled(hasCancel);
  }

  // One record is shared by both tap callbacks, which is what makes the closed flag count for the
  // pair. It is new for each showing, so a box that was closed before starts open again.
  auto showing = std::make_shared<Showing>();
  showing->box = box;
  showing->ok = ok;
  showing->cancel = cancel;
  showing->hideAnimation = large ? "メッセージBoxLarge消える" : "メッセージBox消える";
  showing->onOk = std::move(onOk);
  showing->onCancel = std::move(onCancel);
  showing->onClose = std::move(onClose);
  qm_setTapCallbackOneTapOnly(ok, [showing] { close(showing, false); });
  qm_setTapCallbackOneTapOnly(cancel, [showing] { close(showing, true); });
  qm_playAndSafeStop(ZDSH_COMMON_LAYOUT_FILE, large ? "メッセージBoxLarge出現" : "メッセージBox出現");
}

// Reduces the scene's widget map to the two boxes. A missing box is not entered, so the lookup in
// the next overload finds nothing and returns quietly.
void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& title, const std::string& message,
                         const kit::Color4B& textColor, const std::string& okLabel, bool redOk,
                         const std::string& cancelLabel, std::function<void()> onOk, std::function<void()> onCancel,
                         zdsh_MessageBoxCloseCallback onClose) {
  std::unordered_map<std::string, kit::Node*> boxes;
  for (const char* name : {kSmallBox, kLargeBox})
    if (kit::ui::Widget* w = zdsh_widget(map, name)) boxes[name] = w;
  zdsh_showMessageBox(boxes, title, message, textColor, okLabel, redOk, cancelLabel, std::move(onOk),
                      std::move(onCancel), std::move(onClose));
}

void zdsh_showMessageBox(const WidgetNameMap& map, const zdsh_MessageBoxParameter& p,
                         zdsh_MessageBoxCloseCallback onClose) {
  zdsh_showMessageBox(map, p.title, p.message, p.textColor, p.okLabel, p.redOk, p.cancelLabel, p.onOk, p.onCancel,
                      std::move(onClose));
}

void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& title, const std::string& message,
                         const std::string& okLabel, bool redOk, const std::string& cancelLabel,
                         std::function<void()> onOk, std::function<void()> onCancel,
                         zdsh_MessageBoxCloseCallback onClose) {
  zdsh_showMessageBox(map, title, message, ZDGameCommon::COLOR_TEXT_DARK_BROWN_1, okLabel, redOk, cancelLabel,
                      std::move(onOk), std::move(onCancel), std::move(onClose));
}

void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& title, const std::string& message,
                         const kit::Color4B& textColor, const std::string& okLabel, const std::string& cancelLabel,
                         std::function<void()> onOk, std::function<void()> onCancel,
                         zdsh_MessageBoxCloseCallback onClose) {
  // The added false selects the normal OK button.
  zdsh_showMessageBox(map, title, message, textColor, okLabel, false, cancelLabel, std::move(onOk),
                      std::move(onCancel), std::move(onClose));
}

void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& title, const std::string& message,
                         const std::string& okLabel, const std::string& cancelLabel, std::function<void()> onOk,
                         std::function<void()> onCancel, zdsh_MessageBoxCloseCallback onClose) {
  zdsh_showMessageBox(map, title, message, ZDGameCommon::COLOR_TEXT_DARK_BROWN_1, okLabel, false, cancelLabel,
                      std::move(onOk), std::move(onCancel), std::move(onClose));
}

// Here the callback runs at the tap, before the box hides. The next overload takes one that
// receives a bool and runs after the hide. A lambda's parameter list decides between them, and a
// bare nullptr would fit both.
void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& message, std::function<void()> onOk) {
  zdsh_showMessageBox(map, "", message, QMStrings::getString("s020"), "", std::move(onOk), nullptr, nullptr);
}

void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& message, zdsh_MessageBoxCloseCallback onClose) {
  zdsh_showMessageBox(map, message, QMStrings::getString("s020"), std::move(onClose));
}

void zdsh_showMessageBox(const WidgetNameMap& map, const std::string& message, const std::string& okLabel,
                         zdsh_MessageBoxCloseCallback onClose) {
  // The empty title and cancel label give the small box with a centred OK button.
  zdsh_showMessageBox(map, "", message, okLabel, "", nullptr, nullptr, std::move(onClose));
}

void zdsh_hideMessageBox(const WidgetNameMap& map, std::function<void()> callback) {
  const struct {
    const char* name;
    const char* animation;
  } boxes[] = {{kSmallBox, "メッセージBox消える"}, {kLargeBox, "メッセージBoxLarge消える"}};
  for (const auto& b : boxes) {
    kit::ui::Widget* box = zdsh_widget(map, b.name);
    // Skipped boxes don't run the callback, so if neither is visible it does not run at all; a
    // caller can't count on it to continue.
    if (!box || !box->isVisible()) continue;
    // Keeps the box alive until its animation ends, even if the scene is replaced meanwhile.
    kit::RefPtr<kit::Node> held(box);
    qm_playAndSafeStop(ZDSH_COMMON_LAYOUT_FILE, b.animation, [held, callback] {
      held->setVisible(false);
      if (callback) callback();
    });
  }
}

// Only fills in a description; nothing appears until it is passed to zdsh_showMessageBox. The
// title stays empty, which selects the small box, and onCancel stays unset, so a caller who must
// react to a refusal sets it or uses onClose.
zdsh_MessageBoxParameter zdsh_yesNoBox(const std::string& message, std::function<void()> onOk) {
  zdsh_MessageBoxParameter box;
  box.message = message;
  box.okLabel = QMStrings::getString("s024");
  box.redOk = true;
  box.cancelLabel = QMStrings::getString("s025");
  box.onOk = std::move(onOk);
  return box;
}
