// The home's own commands of the tutorial scripts: the touch filter, message
// frames, plain quads, waits for game events, actions of the home's action
// definitions, the touch filter with a hole, highlight frames, the home
// strip's scroll and the tutorials' flags. Each manager gets its own table
// bound to itself.
#include <cmath>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/scenario/ZDScenarioManager.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"
#include "kit/Sprite.h"
#include "kit/Touch.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace {

using Params = ZDScenarioManager::Params;

// A parameter the script leaves out reads as an empty string, and the two number readers below
// turn that into 0.
std::string param(const Params& params, const char* key) { return qm_mvss(params, key, ""); }
int intParam(const Params& params, const char* key) { return qm_stoir(param(params, key), 0); }
float floatParam(const Params& params, const char* key) { return qm_stofr(param(params, key), 0); }

}  // namespace

// Each command ends its step by calling next, which advances this manager's script. A command that
// has to wait hands next to a callback instead. The commands keep this and the manager as raw
// pointers, so both must outlive the running script.
ZDSceneHome::TutorialCommands ZDSceneHome::makeTutorialCommands(ZDScenarioManager* manager) {
  TutorialCommands commands;
  auto next = [manager] { manager->nextAction(); };

  // next follows at once, so the script does not wait for the filter to finish appearing;
  // custom_tfOff works the same way.
  commands["custom_tfOn"] = [this, next](const Params&) {
    showWidget(page("タッチフィルタ"), "タッチフィルタ出現");
    next();
  };
  commands["custom_tfOff"] = [this, next](const Params&) {
    showWidget(page("タッチフィルタ"), "タッチフィルタ消える");
    next();
  };
  commands["custom_showMessage"] = [this, next](const Params& params) {
    kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_msg_frame");
    if (!frame) return;
    // The frame starts 10 below its target and rises while fading in: with y = 200 it is placed at
    // 190 and ends at 200.
    frame->setPosition(kit::Vec2(floatParam(params, "x"), floatParam(params, "y") - 10));
    frame->setVisible(true);
    frame->setOpacity(0);
    // Opacity is set on the frame alone, so cascading is needed for the text inside to fade with
    // it.
    qm_setCascadeOpacityEnabledRecursively(frame, true);
    // The script writes a line break as a backslash followed by n, which is turned into a real
    // newline here.
    if (auto* text = frame->getChildByName<kit::ui::Text>("msg"))
      text->setString(qm_strReplace(param(params, "val"), "\\n", "\n"));
    // A leftover move from the previous message would otherwise shift the frame away from the
    // position just set.
    frame->stopAllActions();
    frame->runAction(kit::Spawn::create(kit::FadeIn::create(0.3f), kit::MoveBy::create(0.3f, kit::Vec2(0, 10))));
    // The script stays at this message until the player taps. next is the last step of the
    // sequence, so the following command starts only after the frame has faded out and been
    // hidden.
    qm_setTapCallbackOneTapOnly(zdsh_widget(widgetNameMap, "g_msg_frame_touch"), [frame, next] {
      frame->runAction(kit::Sequence::create(
          kit::Spawn::create(kit::FadeOut::create(0.3f), kit::MoveBy::create(0.3f, kit::Vec2(0, 10))),
          kit::Hide::create(), kit::CallFunc::create(next)));
    });
  };
  commands["custom_addQuad"] = [manager, next](const Params& params) {
    kit::Node* parent = manager->getNode(param(params, "parent"));
    if (!parent) return;
    kit::Sprite* quad = kit::Sprite::create();
    const std::string name = param(params, "name");
    quad->setName(name);
    quad->setAnchorPoint(kit::Vec2(floatParam(params, "ax"), floatParam(params, "ay")));
    // The sprite has no texture, so the rectangle gives it its size and the colour below gives it
    // its look.
    quad->setTextureRect(kit::Rect(0, 0, floatParam(params, "w"), floatParam(params, "h")));
    quad->setPosition(kit::Vec2(floatParam(params, "x"), floatParam(params, "y")));
    // Only the low eight bits count: 255 is fully opaque, while 256 would wrap to 0 and be
    // invisible.
    quad->setOpacity(static_cast<uint8_t>(intParam(params, "op") & 0xFF));
    quad->setColor(qm_colorCodeTo3B(param(params, "c")));
    parent->addChild(quad);
    // Registered under its name so that later commands can use the quad as their "tg" or "parent".
    manager->addNodeName(quad, name);
    next();
  };
  // Returns without advancing; the script continues when the event arrives. The wait is removed
  // before next is called because the following command may itself be a wait under the same tag,
  // which a later removal would drop.
  commands["custom_waitGameEvent"] = [next](const Params& params) {
    QMGameEvent::getInstance()->addListener(param(params, "event"), "custom_waitGameEventHome", [next](void*) {
      QMGameEvent::getInstance()->removeListenerByTag("custom_waitGameEventHome");
      next();
    });
  };
  commands["custom_runAction"] = [this, manager, next](const Params& params) {
    const bool nowait = qm_stob(param(params, "nowait"));
    kit::Node* node = manager->getNode(param(params, "tg"));
    // With an unknown node only a nowait call advances the script; a waiting call returns without
    // calling next.
    if (!node) {
      if (nowait) next();
      return;
    }
    kit::Action* action = actionReader ? actionReader->getAction(param(params, "action")) : nullptr;
    if (nowait) {
      if (action) node->runAction(action);
      next();
      return;
    }
    // Only an action with an end can be part of a sequence. Any other kind is started and the
    // script goes on at once, as it also does when no action was found, since the cast of null
    // gives null.
    auto* timed = dynamic_cast<kit::FiniteTimeAction*>(action);
    if (timed) {
      node->runAction(kit::Sequence::create(timed, kit::CallFunc::create(next)));
    } else {
      if (action) node->runAction(action);
      next();
    }
  };
  // The script gives the centre of the hole, while the rectangle needs its lower left corner: x =
  // 100 with w = 40 starts at 80.
  commands["custom_setTouchArea"] = [this, next](const Params& params) {
    setTutorialTouchArea(kit::Rect(floatParam(params, "x") - floatParam(params, "w") / 2,
                                   floatParam(params, "y") - floatParam(params, "h") / 2, floatParam(params, "w"),
                                   floatParam(params, "h")));
    next();
  };
  // Hiding the filter is enough. Its listener stays registered but lets touches through while the
  // filter is invisible.
  commands["custom_disableTouchArea"] = [this, next](const Params&) {
    qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_tr_ptf"), false);
    next();
  };
  commands["custom_setHomeScrollPosition"] = [this, next](const Params& params) {
    if (kit::ui::Widget* strip = zdsh_widget(widgetNameMap, "g_home_frame_contents"))
      strip->setPositionX(floatParam(params, "x"));
    next();
  };
  commands["custom_drawRectAndTouchArea"] = [this, manager, next](const Params& params) {
    kit::Node* node = manager->getNode(param(params, "tg"));
    if (!node) {
      next();
      return;
    }
    highlightTutorialNode(node, floatParam(params, "padding"), param(params, "fill") == "1");
    next();
  };
  commands["custom_drawRectAndTouchAreaOfToolSet"] = [this, next](const Params& params) {
    auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_tool_toolset_list");
    const int index = intParam(params, "idx");
    // The sign is tested before the cast, because a negative index would become a huge unsigned
    // one. A missing "idx" reads as 0, the first tool set.
    kit::ui::Widget* item = list && index >= 0 ? list->getItem(static_cast<size_t>(index)) : nullptr;
    kit::Node* content = item ? item->getChildByName("content") : nullptr;
    if (content) highlightTutorialNode(content, floatParam(params, "padding"), param(params, "fill") == "1");
    next();
  };
  commands["custom_setFlag"] = [next](const Params& params) {
    const std::string name = param(params, "name");
    // Names outside USER_FLAGS are skipped, yet the script still advances. The save runs in the
    // background and the script does not wait for it.
    if (ZDGameCommon::USER_FLAGS.count(name)) {
      ZDUserData::getInstance()->setFlag(name, true);
      ZDUserData::getInstance()->saveInBackground([] {});
    }
    next();
  };
  return commands;
}

// Blocks touches everywhere except in the hole, which is given in the coordinates of
// g_frame_tutorial. Calling it again replaces the previous hole.
void ZDSceneHome::setTutorialTouchArea(const kit::Rect& hole) {
  auto* filter = zdsh_widget(widgetNameMap, "g_tr_ptf");
  if (!filter) return;
  filter->setVisible(true);
  kit::EventDispatcher* dispatcher = kit::Director::getInstance()->getEventDispatcher();
  // An older listener would go on swallowing touches outside its own hole, the new hole included.
  dispatcher->removeEventListenersForTarget(filter);
  kit::EventListenerTouchOneByOne* listener = kit::EventListenerTouchOneByOne::create();
  listener->setSwallowTouches(true);
  // A pointer to the scene's map, not a copy, so the frame is looked up afresh at every touch.
  const WidgetNameMap* widgets = &widgetNameMap;
  listener->onTouchBegan = [filter, listener, hole, widgets](kit::Touch* touch, kit::Event*) {
    if (!filter->isVisible()) {
      listener->setSwallowTouches(false);
      return false;
    }
    kit::Vec2 at = touch->getLocation();
    if (kit::ui::Widget* frame = zdsh_widget(*widgets, "g_frame_tutorial")) at = frame->convertToNodeSpace(at);
    // A touch in the hole is neither claimed nor swallowed, so the widget below receives it.
    // Outside, it is claimed and stops here. With a hole from 80 to 120 in x, a touch at 100
    // passes and one at 130 is blocked.
    const bool inside = hole.containsPoint(at);
    listener->setSwallowTouches(!inside);
    return !inside;
  };
  // Tied to the filter's place in the scene graph, so it gets touches before the nodes drawn
  // beneath it.
  dispatcher->addEventListenerWithSceneGraphPriority(listener, filter);
}

void ZDSceneHome::highlightTutorialNode(kit::Node* node, float padding, bool fill) {
  const kit::Size size(node->getContentSize().width * node->getScaleX(),
                       node->getContentSize().height * node->getScaleY());
  // The node's own (0, 0) is the lower left corner of its content whatever its anchor point, so
  // the centre can be found by adding half the size.
  kit::Vec2 corner = node->convertToWorldSpace(kit::Vec2(0, 0));
  if (kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_frame_tutorial")) corner = frame->convertToNodeSpace(corner);
  const kit::Vec2 centre = corner + kit::Vec2(size.width / 2, size.height / 2);
  // The origin of this rectangle holds the centre, not a corner. Padding is the total added to
  // each dimension, so a padding of 10 leaves 5 on each side.
  const kit::Rect area(centre.x, centre.y, size.width + padding, size.height + padding);
  kit::ui::Widget* outline = zdsh_widget(widgetNameMap, "g_frame_ui_fk");
  kit::ui::Widget* filled = zdsh_widget(widgetNameMap, "g_frame_ui_fl");
  // Both frames are hidden first, so one left over from an earlier highlight with the other fill
  // setting does not stay on screen.
  qm_safeSetVisible(outline, false);
  qm_safeSetVisible(filled, false);
  if (kit::ui::Widget* shown = fill ? filled : outline) {
    shown->setVisible(true);
    shown->setPosition(centre);
    shown->setContentSize(area.size);
  }
  // The hole takes the rectangle's four values as whole numbers.
  const float x = std::trunc(area.origin.x), y = std::trunc(area.origin.y);
  const float w = std::trunc(area.size.width), h = std::trunc(area.size.height);
  // Turns the centre into a corner: a centre x of 100.7 and a width of 50.6 become 100 and 50, so
  // the hole runs from 75 to 125.
  setTutorialTouchArea(kit::Rect(x - w / 2, y - h / 2, w, h));
}
