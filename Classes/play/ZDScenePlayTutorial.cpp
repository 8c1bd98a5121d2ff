// The dig's tutorials: scripts run by the scenario runner over the play
// layouts, with the play scene's own "custom_" commands. A tutorial field
// runs "ScenarioTutorial_" + field id + ".xml" on every visit; the first
// cell dug out with a quality runs "ScenarioJustDig_01.xml" once per player
// (the script sets "tutorial_justdig_finished" itself).
//
// A script that loads no step is no tutorial: the runner is dropped at once
// and the dig goes on; the just-dig script is then not asked for again
// during this dig. A step that waits on a widget, target or action that does
// not resolve logs the missing name and goes on, so a script never leaves
// the dig stuck behind its touch filter.
#include <string>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperField.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/scenario/ZDScenarioManager.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMUITapHelper.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"
#include "kit/Log.h"
#include "kit/Sprite.h"
#include "kit/Touch.h"
#include "kit/ui/Text.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Every event wait registers under this single tag, so removing it clears each wait listener that
// is still on the bus.
const char* const kWaitTag = "custom_waitGameEventPlay";
const char* const kJustDigScript = "ScenarioJustDig_01.xml";
// Has static lifetime because param hands out a reference to it when a key is absent; a temporary
// there would dangle.
const std::string kEmpty;

const std::string& param(const ZDScenarioManager::Params& p, const char* key) { return qm_mvss(p, key, kEmpty); }
int intParam(const ZDScenarioManager::Params& p, const char* key) { return qm_stoir(param(p, key), 0); }
float floatParam(const ZDScenarioManager::Params& p, const char* key) { return qm_stofr(param(p, key), 0); }

// The debug switch picks the loose XML file; otherwise the script of the same name is read from
// the password-protected data archive. Nothing is returned, so callers ask hasSteps to learn
// whether anything loaded.
void loadScript(ZDScenarioManager* runner, const std::string& name) {
  if (zdsh_debugSwitch("zipデータを利用しない")) {
    runner->loadFromXMLFile(name);
  } else {
    runner->loadFromXMLFileOfZip(zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01), name,
                                 zd_getArchivePassword());
  }
}

void logMissing(const char* command, const std::string& what) {
  kit::log("ZDScenePlay: %s: %s not found, going on", command, what.c_str());
}

// A node's position is expressed in its parent's space, so the parent does the conversion; a node
// without a parent is taken to be in world space already.
kit::Vec2 worldPositionOf(kit::Node* node) {
  kit::Node* parent = node->getParent();
  return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

// "\n" written as two characters in the script becomes a line break.
std::string withLineBreaks(std::string text) {
  // The search resumes one past the replaced spot, which is just behind the single inserted
  // character. A script text of a, backslash, n, b thus shrinks from four characters to three.
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) text.replace(at, 2, "\n");
  return text;
}

}  // namespace

// Static, so one table serves every scene. Its commands capture the scene and the runner of the
// latest createPlayTutorialCommonSenarioManager call, which replaces them all.
std::unordered_map<std::string, ZDScenePlay::TutorialCommand> ZDScenePlay::actionsForPlayTutorial;

// Returns a runner the caller owns, with no script loaded yet. Each command must advance the
// runner exactly once, either directly through nextAction or later through the function from
// nextActionLater: a missed call stalls the script and a second one would skip a step.
ZDScenarioManager* ZDScenePlay::createPlayTutorialCommonSenarioManager() {
  auto* runner = new ZDScenarioManager(this);
  // Registers the layout widgets by name, so that script parameters such as "tg" and "parent" can
  // be resolved with getNode.
  for (const auto& [name, widget] : widgetMap) runner->addNodeName(widget, name);
  actionsForPlayTutorial.clear();
  auto& table = actionsForPlayTutorial;

  table["custom_tfOn"] = [this, runner](const ZDScenarioManager::Params&) {
    showPlayTouchFilter();
    runner->nextAction();
  };
  table["custom_tfOff"] = [this, runner](const ZDScenarioManager::Params&) {
    hidePlayTouchFilter();
    runner->nextAction();
  };

  // Shows the message box and holds the script until it is tapped and has faded out.
  table["custom_showMessage"] = [this, runner](const ZDScenarioManager::Params& p) {
    kit::ui::Widget* frame = widget("g_msg_frame");
    kit::ui::Widget* touch = widget("g_msg_frame_touch");
    if (!frame || !touch) {
      logMissing("custom_showMessage", frame ? "g_msg_frame_touch" : "g_msg_frame");
      runner->nextAction();
      return;
    }
    // Starts 10 below the requested height because the fade-in also moves the frame up by 10. With
    // y = 400 it starts at 390, settles at 400 and leaves towards 410 after the tap; the next
    // message sets the position afresh.
    frame->setPosition(float(intParam(p, "x")), float(intParam(p, "y") - 10));
    frame->setVisible(true);
    frame->setOpacity(0);
    // Without the cascade the fade would change the frame alone and leave children such as the
    // text fully opaque.
    qm_setCascadeOpacityEnabledRecursively(frame, true);
    if (auto* text = dynamic_cast<kit::ui::Text*>(frame->getChildByName("msg")))
      text->setString(withLineBreaks(param(p, "val")));
    frame->runAction(kit::Spawn::create(kit::FadeIn::create(0.3f), kit::MoveBy::create(0.3f, kit::Vec2(0, 10))));
    std::function<void()> next = runner->nextActionLater();
    // The script advances at the end of the sequence, after the frame is hidden, so a following
    // message does not compete with this one's fade-out. One tap only, since a second would start
    // the sequence and advance again.
    qm_setTapCallbackOneTapOnly(touch, [frame, next] {
      frame->runAction(kit::Sequence::create(
          kit::Spawn::create(kit::FadeOut::create(0.3f), kit::MoveBy::create(0.3f, kit::Vec2(0, 10))),
          kit::Hide::create(), kit::CallFunc::create(next)));
    });
  };

  // Adds a plain coloured rectangle under a named node; its size comes from the texture rectangle
  // and its colour from "c".
  table["custom_addQuad"] = [runner](const ZDScenarioManager::Params& p) {
    kit::Node* parent = runner->getNode(param(p, "parent"));
    if (!parent) {
      logMissing("custom_addQuad", "parent " + param(p, "parent"));
      runner->nextAction();
      return;
    }
    const float w = float(intParam(p, "w")), h = float(intParam(p, "h"));
    kit::Sprite* quad = kit::Sprite::create();
    quad->setTextureRect(kit::Rect(0, 0, w, h));
    quad->setName(param(p, "name"));
    quad->setAnchorPoint(kit::Vec2(floatParam(p, "ax"), floatParam(p, "ay")));
    quad->setPosition(float(intParam(p, "x")), float(intParam(p, "y")));
    // Keeps the low eight bits: 255 stays opaque, while 256 wraps to 0 and 300 to 44.
    quad->setOpacity(static_cast<uint8_t>(intParam(p, "op") & 0xFF));
    quad->setColor(qm_colorCodeTo3B(param(p, "c")));
    if (param(p, "touch_filter") == "1") {
      // Claims and swallows a touch that begins on the drawn rectangle.
      auto* listener = kit::EventListenerTouchOneByOne::create();
      listener->setSwallowTouches(true);
      listener->onTouchBegan = [quad](kit::Touch* t, kit::Event*) {
        // A hidden quad claims nothing, so hiding it also opens the area beneath to touches.
        if (!quad->isVisible()) return false;
        // Node space starts at the quad's lower left corner whatever its anchor, which is why the
        // test rectangle begins at 0, 0.
        const kit::Vec2 local = quad->convertToNodeSpace(t->getLocation());
        return kit::Rect(0, 0, quad->getContentSize().width, quad->getContentSize().height).containsPoint(local);
      };
      kit::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, quad);
    }
    parent->addChild(quad);
    // Makes the quad available to later steps, for instance as the target of custom_runAction or
    // the parent of another quad.
    runner->addNodeName(quad, param(p, "name"));
    runner->nextAction();
  };

  // Plays a touch on a grid cell by feeding the scene's own touch handlers, so the scripted dig
  // takes the same path as a finger.
  table["custom_touchFO"] = [this, runner](const ZDScenarioManager::Params& p) {
    // The cells of all floors lie in one list, floor after floor. On floor 2 the first cell has
    // index 2 * FIELD_X * FIELD_Y, and its drawable serves as the origin of the grid.
    const size_t first = size_t(currentFloor()) * size_t(ZDGameCommon::FIELD_X * ZDGameCommon::FIELD_Y);
    kit::Node* drawable =
        field && first < field->fieldObjects.size() ? field->fieldObjects[first]->getDrawable() : nullptr;
    if (drawable) {
      // Cell 0, 0 gives an offset of +40, +40 from that origin. Each further column adds one cell
      // width, and each further row lowers the point by one cell height.
      const kit::Vec2 world =
          worldPositionOf(drawable) +
          kit::Vec2(float(intParam(p, "x") * ZDGameCommon::FIELD_OBJECT_WIDTH + 40),
                    -float(intParam(p, "y") * ZDGameCommon::FIELD_OBJECT_HEIGHT - 40));
      // The handlers take points in the scene's own space, so the world position is converted back
      // before either is called.
      const kit::Vec2 point = convertToNodeSpace(world);
      const std::string& type = param(p, "type");
      if (type == "end") {
        doTouchEnded(point);
      } else {
        doTouch(type, point);
      }
    } else {
      logMissing("custom_touchFO", "the floor's first cell");
    }
    runner->nextAction();
  };

  // Holds the script until the named event is sent on the game event bus.
  table["custom_waitGameEvent"] = [runner](const ZDScenarioManager::Params& p) {
    QMGameEvent* bus = QMGameEvent::getInstance();
    if (!bus) {
      logMissing("custom_waitGameEvent", "the event bus");
      runner->nextAction();
      return;
    }
    std::function<void()> next = runner->nextActionLater();
    bus->addListener(param(p, "event"), kWaitTag, [next](void*) {
      // The listener goes before the script advances. In the other order, a next step that waits
      // for an event again would register under the same tag and be removed at once.
      if (QMGameEvent* b = QMGameEvent::getInstance()) b->removeListenerByTag(kWaitTag);
      next();
    });
  };

  // Runs a named action on a node. With "nowait" the script goes on immediately, otherwise when
  // the action has ended.
  table["custom_runAction"] = [this, runner](const ZDScenarioManager::Params& p) {
    kit::Node* target = runner->getNode(param(p, "tg"));
    kit::Action* action = target && actionReader ? actionReader->getAction(param(p, "action")) : nullptr;
    const bool nowait = qm_stob(param(p, "nowait"));
    auto* timed = dynamic_cast<kit::FiniteTimeAction*>(action);
    // Waiting puts the action into a sequence, which needs a FiniteTimeAction; other actions are
    // usable only with "nowait". A missing target or action under "nowait" is passed over without
    // a log line.
    if (!target || !action || (!nowait && !timed)) {
      if (!nowait) logMissing("custom_runAction", target ? "action " + param(p, "action") : "target " + param(p, "tg"));
      runner->nextAction();
      return;
    }
    if (nowait) {
      target->runAction(action);
      runner->nextAction();
      return;
    }
    target->runAction(kit::Sequence::create(timed, kit::CallFunc::create(runner->nextActionLater())));
  };

  // Blocks touches everywhere but in one rectangle. Without the filter widget the step only
  // advances.
  table["custom_setTouchArea"] = [this, runner](const ZDScenarioManager::Params& p) {
    const float w = float(intParam(p, "w")), h = float(intParam(p, "h"));
    // x and y name the centre. With x = 270, y = 480, w = 100 and h = 60 the hole spans 220 to 320
    // across and 450 to 510 up.
    const kit::Rect hole(float(intParam(p, "x")) - w / 2, float(intParam(p, "y")) - h / 2, w, h);
    if (kit::ui::Widget* filter = widget("g_tr_ptf")) {
      filter->setVisible(true);
      kit::EventDispatcher* dispatcher = kit::Director::getInstance()->getEventDispatcher();
      // Drops the listener of an earlier hole; left in place, it would go on blocking touches
      // outside the old hole, even those inside the new one.
      dispatcher->removeEventListenersForTarget(filter);
      kit::Node* root = uiRoots.count("ScenePlayUi_001") ? uiRoots["ScenePlayUi_001"] : nullptr;
      auto* listener = kit::EventListenerTouchOneByOne::create();
      // Inside the hole the touch passes on; elsewhere it is claimed and swallowed.
      listener->onTouchBegan = [filter, root, hole, listener](kit::Touch* t, kit::Event*) {
        // The hole is compared in the space of the layout root, so script coordinates match the
        // layout; without that root the raw touch location is used.
        const kit::Vec2 at = root ? root->convertToNodeSpace(t->getLocation()) : t->getLocation();
        const bool blocks = filter->isVisible() && !hole.containsPoint(at);
        listener->setSwallowTouches(blocks);
        return blocks;
      };
      dispatcher->addEventListenerWithSceneGraphPriority(listener, filter);
    }
    runner->nextAction();
  };

  // Hiding is enough to stop the blocking, because the listener checks visibility on each touch.
  // It stays attached until the next custom_setTouchArea replaces it.
  table["custom_disableTouchArea"] = [this, runner](const ZDScenarioManager::Params&) {
    qm_safeSetVisible(widget("g_tr_ptf"), false);
    runner->nextAction();
  };

  // Frames a node and opens the touch hole over the same area, so that only the highlighted node
  // can be touched. A target that does not resolve is skipped without a log line.
  table["custom_drawRectAndTouchArea"] = [this, runner](const ZDScenarioManager::Params& p) {
    kit::Node* target = runner->getNode(param(p, "tg"));
    if (!target) {
      runner->nextAction();
      return;
    }
    // Counts the target's own scale but not that of its ancestors: 100 x 40 at scale 1.5 gives 150
    // x 60.
    const kit::Size size(target->getContentSize().width * target->getScaleX(),
                         target->getContentSize().height * target->getScaleY());
    kit::Node* space = widget("g_frame_tutorial");
    // This is the target's lower left corner, hence the half size added below. A corner at 100,
    // 200 with size 150 x 60 gives the centre 175, 230.
    const kit::Vec2 origin = target->convertToWorldSpace(kit::Vec2(0, 0));
    const kit::Vec2 centre =
        (space ? space->convertToNodeSpace(origin) : origin) + kit::Vec2(size.width / 2, size.height / 2);
    const int padding = intParam(p, "padding");
    // Padding is the total per axis, not per side: 20 turns 150 x 60 into 170 x 80, a margin of 10
    // all round.
    const kit::Size framed(size.width + float(padding), size.height + float(padding));
    kit::ui::Widget* outline = widget("g_frame_ui_fk");
    kit::ui::Widget* filled = widget("g_frame_ui_fl");
    // Both frames are hidden first, so that switching between filled and outlined leaves no frame
    // from the previous step.
    qm_safeSetVisible(outline, false);
    qm_safeSetVisible(filled, false);
    if (kit::ui::Widget* frame = param(p, "fill") == "1" ? filled : outline) {
      frame->setPosition(centre);
      frame->setContentSize(framed);
      frame->setVisible(true);
    }
    ZDScenarioManager::Params area;
    // Parameters are text and are read back as integers, so fractions are cut off here: 175.5
    // becomes 175.
    area["x"] = std::to_string(int(centre.x));
    area["y"] = std::to_string(int(centre.y));
    area["w"] = std::to_string(int(framed.width));
    area["h"] = std::to_string(int(framed.height));
    auto entry = actionsForPlayTutorial.find("custom_setTouchArea");
    if (entry != actionsForPlayTutorial.end()) {
      TutorialCommand command = entry->second;
      // That command advances the script itself, so nextAction is called here only when it is
      // absent.
      command(area);
    } else {
      runner->nextAction();
    }
  };

  table["custom_setFlag"] = [runner](const ZDScenarioManager::Params& p) {
    const std::string& name = param(p, "name");
    ZDUserData* user = ZDUserData::getInstance();
    // Only names listed in USER_FLAGS are set and saved; any other name changes nothing and the
    // script goes on.
    if (user && ZDGameCommon::USER_FLAGS.count(name)) {
      user->setFlag(name, true);
      user->saveInBackground([] {});
    }
    runner->nextAction();
  };

  runner->setCustomActionListener([](const std::string& name, const ZDScenarioManager::Params& p) {
    auto entry = actionsForPlayTutorial.find(name);
    if (entry == actionsForPlayTutorial.end()) return;
    TutorialCommand command = entry->second;  // the command may replace the table's entries
    command(ZDScenarioManager::Params(p));
  });
  return runner;
}

// Returns true when a tutorial has started. No flag is kept, so the answer depends only on the
// field and its script.
bool ZDScenePlay::doTutorialFieldIfNeeded(const std::string& fieldId) {
  if (!zddh_isTutorialField(fieldId)) return false;
  // The unique_ptr deletes a runner that loaded no steps on the early return; after release the
  // tutorialRunners set owns it.
  auto runner = std::unique_ptr<ZDScenarioManager>(createPlayTutorialCommonSenarioManager());
  loadScript(runner.get(), "ScenarioTutorial_" + fieldId + ".xml");
  if (!runner->hasSteps()) return false;
  ZDScenarioManager* running = runner.release();
  // Must come before run: endTutorial deletes only a runner it finds in the set, even if the
  // script were to finish at once.
  tutorialRunners.insert(running);
  running->run([this, running] { endTutorial(running); });
  return true;
}

// True means the tutorial has started and the continuation will be called when it ends. On false
// the continuation is not called, so the caller has to carry on itself.
bool ZDScenePlay::doTutorialJustDigIfNeeded(std::function<void()> continuation) {
  if (justDigTutorialDone) return false;
  if (ZDUserData* user = ZDUserData::getInstance(); !user || user->isFlag("tutorial_justdig_finished")) return false;
  const int k = routeStep;
  // routeStep counts from 1, so step 3 looks at routeObjects[2]; step 0 has no cell yet.
  if (k <= 0 || size_t(k - 1) >= routeObjects.size()) return false;
  const ZDFieldObject* cell = routeObjects[size_t(k - 1)];
  const bool mineral = ZDFieldObject::isKouseki(cell->objectId) || ZDFieldObject::isJewel(cell->objectId);
  // The cell must be dug out, be a kouseki or a jewel, and have high or perfect quality.
  if (!cell->isDugOut || !mineral || !(cell->isHighQuality || cell->isPerfectQuality)) return false;

  auto runner = std::unique_ptr<ZDScenarioManager>(createPlayTutorialCommonSenarioManager());
  loadScript(runner.get(), kJustDigScript);
  // Asked once per dig at most: a script that cannot be loaded, or one that
  // ends without setting its flag, is not started again.
  justDigTutorialDone = true;
  if (!runner->hasSteps()) return false;
  ZDScenarioManager* running = runner.release();
  tutorialRunners.insert(running);
  running->run([this, running, continuation] {
    // The continuation runs while the runner still exists; endTutorial comes last because it
    // deletes the runner.
    if (continuation) continuation();
    endTutorial(running);
  });
  return true;
}

void ZDScenePlay::endTutorial(ZDScenarioManager* runner) {
  // erase returns 0 for a runner that is no longer in the set, so a repeated call does not delete
  // twice.
  if (tutorialRunners.erase(runner)) delete runner;
}
