/*
 * Runs a loaded script step by step by looking up each step's command name in a table of handlers
 * that the constructor fills. The loaders only store the script; run() sets the index to 0 and
 * enters runSteps(), which hands the current step's parameters to its handler. A handler asks for
 * the next step through nextAction(), either before it returns or later from a timer, touch or
 * movement callback. XML and CSV differ in how a step is found and read, but share the handlers,
 * the index and finish(). Handlers can delete the manager or load another script, so step data and
 * callables are copied before they are called.
 */
#include "foundation/scenario/ZDScenarioManager.h"

#include <algorithm>

#include "foundation/services/QMCSVLoader.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/utils/QMUtilsNode.h"
#include "foundation/utils/QMUtilsPlayback.h"
#include "kit/ActionInterval.h"
#include "kit/AssetReader.h"
#include "kit/FileUtils.h"
#include "kit/Label.h"
#include "kit/Log.h"
#include "kit/Node.h"
#include "kit/Sprite.h"
#include "kit/armature/Armature.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/LayoutAnimation.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextAtlas.h"
#include "kit/ui/TextBMFont.h"
#include "kit/ui/Widget.h"

namespace {

const std::string kEmpty;

// The fallback is a string of namespace scope because a reference is handed out; a temporary
// default would be gone by the time the caller reads it.
const std::string& param(const ZDScenarioManager::Params& params, const char* key) {
  return qm_mvss(params, key, kEmpty);
}

// Script times are in milliseconds, the kit's actions and timers take seconds: "1500" becomes 1.5.
float seconds(const ZDScenarioManager::Params& params, const char* key) {
  return qm_stofr(param(params, key), 0) / 1000.0f;
}

float number(const ZDScenarioManager::Params& params, const char* key) { return qm_stofr(param(params, key), 0); }

// The clamp comes before the cast because the cast alone would wrap: 300 gives 255 here, but would
// turn into 44.
uint8_t opacity(const ZDScenarioManager::Params& params, const char* key) {
  return static_cast<uint8_t>(std::clamp(qm_stoir(param(params, key), 0), 0, 255));
}

// Sets the text of the first kind of text node the node is; false for other nodes.
bool setNodeText(kit::Node* node, const std::string& text) {
  if (auto* t = dynamic_cast<kit::ui::Text*>(node)) {
    t->setString(text);
  } else if (auto* l = dynamic_cast<kit::Label*>(node)) {
    l->setString(text);
  } else if (auto* a = dynamic_cast<kit::ui::TextAtlas*>(node)) {
    a->setString(text);
  } else if (auto* b = dynamic_cast<kit::ui::TextBMFont*>(node)) {
    b->setString(text);
  } else {
    // The "text" command relies on this false to tell that nothing was written, and then does not
    // go on.
    return false;
  }
  return true;
}

// The result can be null, so the commands that use it check it before they play, stop or pause.
kit::ui::LayoutAnimation* layoutAnimation(const ZDScenarioManager::Params& params) {
  return kit::ui::LayoutAnimationManager::getInstance()->getActionByName(
      ZDScenarioManager::makeExportJsonFilename(param(params, "json")), param(params, "action"));
}

// Flips a widget, else a sprite; other nodes are left alone.
void flip(kit::Node* node, bool horizontal) {
  // Widget and Sprite are tried in turn for their common Flippable side. The flag is set, not
  // toggled, so flipping the same node twice leaves it flipped.
  kit::Flippable* f = dynamic_cast<kit::ui::Widget*>(node);
  if (!f) f = dynamic_cast<kit::Sprite*>(node);
  if (!f) return;
  if (horizontal) {
    f->setFlippedX(true);
  } else {
    f->setFlippedY(true);
  }
}

}  // namespace

// alive_ holds nothing but the address of this manager. Callbacks that may outlive it keep a weak
// pointer to alive_, while the handlers in commands_ capture plain this, which is sound because
// the manager cannot be copied and runs them itself.
ZDScenarioManager::ZDScenarioManager(kit::Node* root)
    : root_(root), alive_(std::make_shared<ZDScenarioManager*>(this)) {
  buildCommands();
}

// alive_ is declared last and so is destroyed first: the weak pointers have expired before any
// other member goes.
ZDScenarioManager::~ZDScenarioManager() = default;

// --- node names ----------------------------------------------------------------------

void ZDScenarioManager::addNodeName(kit::Node* node, const std::string& name) {
  // getNode() splits its path at ":", so a name containing one could never be found again.
  if (!node || name.find(':') != std::string::npos) return;
  // The pointer is kept as it is and nothing here removes it, so the node must live as long as
  // scripts may name it.
  nodes_.emplace(name, node);
}

kit::Node* ZDScenarioManager::getNode(const std::string& path) const {
  if (path.empty()) return nullptr;
  // For "panel:box:label" the node registered as "panel" is the start, and "box", "label" are then
  // walked down from it. A path of one part returns the registered node itself.
  std::vector<std::string> parts = qm_split(path, ':');
  auto it = nodes_.find(parts.front());
  if (it == nodes_.end()) return nullptr;
  if (parts.size() == 1) return it->second;
  parts.erase(parts.begin());
  return qm_getWidgetChildByName(it->second, parts);
}

kit::Node* ZDScenarioManager::target(const Params& params, kit::Node* fallback) const {
  kit::Node* node = getNode(param(params, "tg"));
  // The fallback also applies when "tg" is given but cannot be resolved, so a mistyped path acts
  // on the default target where a command has one.
  return node ? node : fallback;
}

// --- loading -------------------------------------------------------------------------

void ZDScenarioManager::parseXML(const char* text, size_t size, const std::string& fileName) {
  // The cursor points into document_, whose elements Parse() frees, so it has to be forgotten
  // first.
  cursor_ = nullptr;
  cursorIndex_ = -1;
  if (document_.Parse(text, size) != tinyxml2::XML_SUCCESS) {
    kit::log("ZDScenarioManager: %s: XML error %d (%s) at line %d", fileName.c_str(), document_.ErrorID(),
             document_.ErrorName(), document_.ErrorLineNum());
  }
  // Set after a parse error too: the document then has no elements, and run() goes straight to the
  // finish callback. The step index is left alone, so a newly loaded script has to be started with
  // run().
  format_ = "xml";
}

void ZDScenarioManager::loadFromXMLFileOfZip(const std::string& zipPath, const std::string& filename,
                                             const std::string& password) {
  kit::DataFileOptions asGiven;
  asGiven.resolveArchivePath = false;
  std::string text;
  if (!kit::readArchiveEntry(zipPath, password, filename, text, asGiven)) return;
  parseXML(text.data(), text.size(), filename);
}

void ZDScenarioManager::loadFromXMLFile(const std::string& path) {
  kit::FileUtils* files = kit::FileUtils::getInstance();
  if (!files->isFileExist(path)) return;
  const std::string text = files->getStringFromFile(path);
  if (text.empty()) return;
  parseXML(text.data(), text.size(), path);
}

void ZDScenarioManager::loadFromFile(const std::string& path) {
  QMCSVLoader loader;
  if (!loader.load(path)) return;
  const QMCSVLoader::Rows& data = loader.getData();
  rows_.clear();
  if (!data.empty()) {
    const std::vector<std::string>& columns = data.front();
    for (size_t r = 1; r < data.size(); ++r) {
      Params row;
      // Short rows simply lack the last parameters and surplus cells are dropped: three columns
      // and two cells give two parameters. If a column name occurs twice, emplace keeps the first
      // cell.
      const size_t n = std::min(columns.size(), data[r].size());
      for (size_t c = 0; c < n; ++c) row.emplace(columns[c], data[r][c]);
      rows_.push_back(std::move(row));
    }
  }
  index_ = 0;
  // Drops the earlier script's callback, so that a nextAction() without a new run() cannot call
  // it.
  finishCallback_ = [] {};
  format_ = "csv";
}

// --- running -------------------------------------------------------------------------

void ZDScenarioManager::run(std::function<void()> finishCallback) {
  finishCallback_ = std::move(finishCallback);
  index_ = 0;
  if (format_.empty()) return;
  // Past the last step (an empty script) the step calls the finish callback.
  if (stepping_) {
    // run() was called from a step or from the finish callback. The loop already active picks up
    // step 0 when that call returns; a second loop inside it would nest.
    advanced_ = true;
  } else {
    runSteps();
  }
}

void ZDScenarioManager::nextAction() {
  if (format_.empty()) return;
  // The index counts every call, while advanced_ is only a flag. A handler of step 3 that called
  // this twice would make step 5 the next one run, so each step must ask just once. A call past
  // the last step reaches finish() again.
  ++index_;
  if (stepping_) {
    advanced_ = true;  // the loop in runSteps() takes it
  } else {
    runSteps();
  }
}

void ZDScenarioManager::runSteps() {
  // A step or the finish callback may delete this manager.
  std::weak_ptr<ZDScenarioManager*> alive = alive_;
  stepping_ = true;
  do {
    // Cleared before each step, so only a request made during this step keeps the loop going. With
    // "show", "hide", "wait" the loop turns three times and ends at "wait"; the timer later calls
    // nextAction(), which starts a new loop.
    advanced_ = false;
    executeStep();
    // From here on no member may be touched if the manager is gone, not even stepping_.
    if (alive.expired()) return;
  } while (advanced_);
  stepping_ = false;
}

void ZDScenarioManager::executeStep() {
  if (format_ == "xml") {
    executeXMLStep();
  } else if (format_ == "csv") {
    executeCSVStep();
  }
}

void ZDScenarioManager::finish() {
  // The callback may delete this manager: run it from a copy and touch
  // nothing afterwards.
  std::function<void()> callback = finishCallback_;
  if (callback) callback();
}

const tinyxml2::XMLElement* ZDScenarioManager::xmlStep() {
  if (index_ < 0) return nullptr;
  // Normally the index has grown by one and the walk below is a single sibling step. After run()
  // has set it back, say from 4 to 0, or when the cursor has run off the end, the search starts
  // again at the first element.
  if (cursorIndex_ < 0 || index_ < cursorIndex_ || !cursor_) {
    cursor_ = document_.FirstChildElement();
    cursorIndex_ = 0;
  }
  while (cursor_ && cursorIndex_ < index_) {
    cursor_ = cursor_->NextSiblingElement();
    ++cursorIndex_;
  }
  return cursor_;
}

void ZDScenarioManager::executeXMLStep() {
  const tinyxml2::XMLElement* element = xmlStep();
  if (!element) {
    finish();
    return;
  }
  Params params;
  for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    params.emplace(a->Name(), a->Value());
  }
  if (const char* text = element->GetText()) params.emplace("val", text);
  // A copy, because the name belongs to document_ and a listener that loads another script would
  // free it while still using it. The parameters are copied for the same reason.
  const std::string name = element->Name();

  auto it = commands_.find(name);
  if (it != commands_.end()) {
    Handler handler = it->second;  // the handler may delete this manager
    handler(params);
  } else if (qm_startsWith("custom_", name) && customListener_) {
    // Called through a copy, since the listener may replace itself or delete the manager.
    CustomActionListener listener = customListener_;
    listener(name, params);
  }
}

void ZDScenarioManager::executeCSVStep() {
  // Rows without a command advance at once.
  while (index_ >= 0 && static_cast<size_t>(index_) < rows_.size() &&
         param(rows_[index_], CSV_ACTION_COLUMN).empty()) {
    ++index_;
  }
  // Trailing rows without a command have been passed over above, so they end the script just as
  // the last row does.
  if (index_ < 0 || static_cast<size_t>(index_) >= rows_.size()) {
    finish();
    return;
  }
  // The row is copied because a handler may call loadFromFile(), which clears rows_.
  const Params params = rows_[index_];
  auto it = commands_.find(param(params, CSV_ACTION_COLUMN));
  if (it == commands_.end()) return;
  Handler handler = it->second;
  handler(params);
}

std::function<void()> ZDScenarioManager::nextActionLater() {
  std::weak_ptr<ZDScenarioManager*> alive = alive_;
  return [alive] {
    // The lock is let go before the call, so that a finish callback that
    // deletes the manager is seen by the step loop.
    ZDScenarioManager* self = nullptr;
    if (auto held = alive.lock()) self = *held;
    if (self) self->nextAction();
  };
}

bool ZDScenarioManager::hasSteps() const {
  if (format_ == "xml") return document_.FirstChildElement() != nullptr;
  // Rows without a command do not count, in line with executeCSVStep(), which passes over them. A
  // row with an unknown command does count, although the script will stop there.
  if (format_ == "csv") {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const Params& row) { return !param(row, CSV_ACTION_COLUMN).empty(); });
  }
  return false;
}

kit::ActionInterval* ZDScenarioManager::createEase(kit::ActionInterval* /*action*/) { return nullptr; }

// --- built-in commands ---------------------------------------------------------------

void ZDScenarioManager::buildCommands() {
  commands_["wait"] = [this](const Params& p) {
    if (!root_) return;
    // The handler returns without asking for the next step, so the loop ends and the timer on
    // root_ resumes the script.
    qm_delay(seconds(p, "msec"), nextActionLater(), root_);
  };

  commands_["wait_touch_began"] = [this](const Params& p) {
    auto* widget = dynamic_cast<kit::ui::Widget*>(target(p, defaultTouchTarget_));
    if (!widget) return;
    // Touch stays enabled on the widget after the step is over.
    widget->setTouchEnabled(true);
    std::function<void()> next = nextActionLater();
    widget->addTouchEventListener([widget, next](kit::Ref*, kit::ui::Widget::TouchEventType type) {
      if (type != kit::ui::Widget::TouchEventType::BEGAN) return;
      widget->addTouchEventListener(nullptr);
      next();
    });
  };

  commands_["wait_tap"] = [this](const Params& p) {
    kit::Node* node = target(p, defaultTouchTarget_);
    if (!node) return;
    qm_setTapCallbackOneTapOnly(node, nextActionLater());
  };

  commands_["play_se"] = [this](const Params& p) {
    // The script does not wait for the sound to end, and goes on even without a sound manager.
    if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->playSE(param(p, "name"));
    nextAction();
  };

  commands_["text"] = [this](const Params& p) {
    kit::Node* node = target(p, defaultTextTarget_);
    if (!node || !setNodeText(node, param(p, "val"))) return;
    nextAction();
  };

  commands_["show"] = [this](const Params& p) {
    kit::Node* node = target(p);
    if (!node) return;
    node->setVisible(true);
    nextAction();
  };

  commands_["hide"] = [this](const Params& p) {
    kit::Node* node = target(p);
    if (!node) return;
    node->setVisible(false);
    nextAction();
  };

  // A duration of 0 or less places the target at once.
  auto move = [this](const Params& p, bool relative) {
    kit::Node* node = target(p);
    if (!node) return;
    const float dur = seconds(p, "dur");
    const kit::Vec2 v(number(p, "x"), number(p, "y"));
    if (dur > 0) {
      // The next step starts while the node is still moving: with "dur" 500 the move takes 0.5
      // seconds, and a script that wants to see its end needs a "wait" of 500 after it.
      node->runAction(relative ? kit::MoveBy::create(dur, v) : kit::MoveTo::create(dur, v));
    } else {
      // With the node at (10, 20) and x 5, y -5, "moveby" places it at (15, 15) and "moveto" at
      // (5, -5).
      node->setPosition(relative ? node->getPosition() + v : v);
    }
    nextAction();
  };
  commands_["moveto"] = [move](const Params& p) { move(p, false); };
  commands_["moveby"] = [move](const Params& p) { move(p, true); };

  commands_["fadeout"] = [this](const Params& p) {
    kit::Node* node = target(p);
    if (!node) return;
    node->runAction(kit::FadeOut::create(seconds(p, "dur")));
    nextAction();
  };

  commands_["fadein"] = [this](const Params& p) {
    if (kit::Node* node = target(p)) node->runAction(kit::FadeIn::create(seconds(p, "dur")));
    nextAction();
  };

  commands_["fadeto"] = [this](const Params& p) {
    if (kit::Node* node = target(p)) node->runAction(kit::FadeTo::create(seconds(p, "dur"), opacity(p, "op")));
    nextAction();
  };

  commands_["setOpacity"] = [this](const Params& p) {
    if (kit::Node* node = target(p)) node->setOpacity(opacity(p, "op"));
    nextAction();
  };

  commands_["setSize"] = [this](const Params& p) {
    if (kit::Node* node = target(p)) node->setContentSize(kit::Size(number(p, "w"), number(p, "h")));
    nextAction();
  };

  auto flipTarget = [this](const Params& p, bool horizontal) {
    kit::Node* node = target(p);
    // A false "on" leaves the node as it is; it does not undo an earlier flip.
    if (node && qm_stob(param(p, "on"))) flip(node, horizontal);
    nextAction();
  };
  commands_["flipx"] = [flipTarget](const Params& p) { flipTarget(p, true); };
  commands_["flipy"] = [flipTarget](const Params& p) { flipTarget(p, false); };

  commands_["setDefaultTouchTarget"] = [this](const Params& p) {
    // When the target is not found the earlier default stays in force.
    if (kit::Node* node = target(p)) defaultTouchTarget_ = node;
    nextAction();
  };

  commands_["setDefaultTextTarget"] = [this](const Params& p) {
    if (kit::Node* node = target(p)) defaultTextTarget_ = node;
    nextAction();
  };

  commands_["play_action"] = [this](const Params& p) {
    if (kit::ui::LayoutAnimation* a = layoutAnimation(p)) a->play();
    nextAction();
  };

  commands_["stop_action"] = [this](const Params& p) {
    if (kit::ui::LayoutAnimation* a = layoutAnimation(p)) a->stop();
    nextAction();
  };

  commands_["pause_action"] = [this](const Params& p) {
    if (kit::ui::LayoutAnimation* a = layoutAnimation(p)) a->pause();
    nextAction();
  };

  commands_["addArmature"] = [this](const Params& p) {
    const std::string& name = param(p, "name");
    kit::Node* parent = getNode(param(p, "parent"));
    if (name.empty() || !parent) return;
    // The armature is created by name alone, so its data file has to be registered first.
    kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo(makeExportJsonFilename(name));
    kit::armature::Armature* armature = kit::armature::Armature::create(name);
    parent->addChild(armature);
    // If the name is already registered, the new armature is still added to the parent, but the
    // name keeps leading to the earlier node.
    addNodeName(armature, name);
    nextAction();
  };

  commands_["playArmature"] = [this](const Params& p) {
    auto* armature = dynamic_cast<kit::armature::Armature*>(target(p));
    if (!armature) return;
    const bool wait = param(p, "nowait") != "1";
    // Exactly one side moves the script on: the movement callback when waiting, otherwise the call
    // below. Doing both would advance the index twice for one step.
    std::function<void()> onMovement = wait ? nextActionLater() : [] {};
    qm_armSafePlay(armature, param(p, "animation"), qm_stoir(param(p, "d"), -1), qm_stoir(param(p, "loop"), -1),
                   onMovement);
    if (!wait) nextAction();
  };
}
