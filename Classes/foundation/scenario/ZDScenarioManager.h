#pragma once
// Runner of tutorial scripts. A script is a list of steps; each step names a
// command and carries text parameters. Built-in commands show, hide, move and
// fade nodes, set texts, play sounds, and wait for a time, a touch or a tap;
// commands whose names begin with "custom_" go to the owner's listener, which
// calls nextAction() when its work is done. Each command decides when the
// next step starts; the finish callback runs when the index passes the last
// step.
//
// Scripts come in two forms:
// - XML: every top-level element of the document is one step, in document
//   order (no wrapping root; comments and other non-elements are skipped).
//   The element name is the command, each attribute a parameter, and the
//   element's text, when present, the parameter "val" unless an attribute
//   "val" exists.
// - CSV: the first row names the columns; every further row is a step whose
//   command is in the column "アクション" (a row with an empty command is
//   skipped); all columns of the row are its parameters. Custom commands are
//   not dispatched in this form.
//
// Node paths ("tg", "parent"): a registered name optionally followed by
// child names, all separated by ":"; each further part walks one level down
// by child name.
//
// A step whose target is missing stops the script for show, hide, moveto,
// moveby, fadeout, text, wait_touch_began, wait_tap and playArmature (also a
// target that is no armature), and for addArmature without "name" or
// parent; "wait" stops without a root. The other commands skip their effect
// and go on. A command that is neither built in nor custom,
// or a custom command without listener, stops the script. Stopping is silent;
// only XML parse errors are logged, with the file name, the line and the XML
// library's error code (never the script's text).
//
// Steps that go on at once run one after another in a loop, not each inside
// the one before: a nextAction() called while a step runs only moves the
// index, and the loop that runs the step takes the next one when it returns.
// A script of any length thus runs in constant stack, and every step is found
// from the one before it.
//
// UI-editor animations ("play_action", "stop_action", "pause_action") are
// looked up in the layout-animation manager under the layout "json" +
// ".ExportJson" and the name "action"; a missing one is skipped. "addArmature"
// reads the armature file "name" + ".ExportJson", adds the armature "name" to
// the node at "parent" and registers it under "name". "playArmature" plays
// the movement "animation" of the armature at "tg" and goes on each time the
// movement completes or completes a loop; with "nowait" "1" it goes on at
// once (also when the armature lacks the movement).
//
// Neither the root nor the registered nodes are owned. Timers and touch
// callbacks that a step installs live on the scene's nodes; they do nothing
// once the manager that installed them is gone. The manager may be deleted
// from inside its own finish callback or a step's callback. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <tinyxml2.h>

#include "foundation/QMUtils.h"

namespace kit {
class Node;
class ActionInterval;
}  // namespace kit

class ZDScenarioManager {
 public:
  using Params = QMStringMap;
  using Handler = std::function<void(const Params&)>;
  using CustomActionListener = std::function<void(const std::string& name, const Params& params)>;

  // The column of a CSV script that holds the command.
  static constexpr const char* CSV_ACTION_COLUMN = "アクション";

  explicit ZDScenarioManager(kit::Node* root);
  ~ZDScenarioManager();
  ZDScenarioManager(const ZDScenarioManager&) = delete;
  ZDScenarioManager& operator=(const ZDScenarioManager&) = delete;

  // Registers the node under the name. A name containing ":" and a null node
  // are ignored; the first registration of a name wins.
  void addNodeName(kit::Node* node, const std::string& name);
  // The node for the path, or null for "", an unregistered first name or a
  // missing child. Looking up never registers anything.
  kit::Node* getNode(const std::string& path) const;

  void setCustomActionListener(CustomActionListener listener) { customListener_ = std::move(listener); }

  // Reads the script entry out of the password-protected archive and parses
  // it in memory; the format becomes "xml". When the entry cannot be read
  // nothing changes.
  void loadFromXMLFileOfZip(const std::string& zipPath, const std::string& filename, const std::string& password);
  // Reads the script file (through the search paths) and parses it; the
  // format becomes "xml". A missing file or an empty text changes nothing.
  void loadFromXMLFile(const std::string& path);
  // Replaces the steps by the rows of the CSV file when it exists, resets the
  // step index and the finish callback; the format becomes "csv".
  void loadFromFile(const std::string& path);

  // Starts the loaded script at step 0. An empty script calls the callback at
  // once; with nothing loaded nothing happens and it is never called.
  void run(std::function<void()> finishCallback);
  // Goes on with the next step; does nothing when nothing is loaded.
  void nextAction();
  // A callback that calls nextAction() while this manager lives and does
  // nothing afterwards: for timers, touches and events a step waits on.
  std::function<void()> nextActionLater();
  // Whether the loaded script has at least one step.
  bool hasSteps() const;

  static std::string makeExportJsonFilename(const std::string& name) { return name + ".ExportJson"; }
  // No easing: always null.
  kit::ActionInterval* createEase(kit::ActionInterval* action);

  const std::string& getFormat() const { return format_; }
  int getStepIndex() const { return index_; }
  kit::Node* getDefaultTouchTarget() const { return defaultTouchTarget_; }
  kit::Node* getDefaultTextTarget() const { return defaultTextTarget_; }
  bool hasBuiltInCommand(const std::string& name) const { return commands_.count(name) != 0; }

 private:
  void parseXML(const char* text, size_t size, const std::string& fileName);
  // Runs steps until one does not go on at once (or the manager is gone).
  void runSteps();
  void executeStep();
  // The element of the step index_, or null past the last one.
  const tinyxml2::XMLElement* xmlStep();
  void executeXMLStep();
  void executeCSVStep();
  void finish();
  void buildCommands();

  // The target of "tg", or the fallback when it is not found.
  kit::Node* target(const Params& params, kit::Node* fallback = nullptr) const;

  std::vector<Params> rows_;
  tinyxml2::XMLDocument document_;
  kit::Node* root_;
  std::unordered_map<std::string, kit::Node*> nodes_;
  int index_ = 0;
  // The step element last found, and its index (-1: none yet).
  const tinyxml2::XMLElement* cursor_ = nullptr;
  int cursorIndex_ = -1;
  // A step is running inside runSteps(); and a step asked for the next one.
  bool stepping_ = false;
  bool advanced_ = false;
  std::function<void()> finishCallback_;
  std::string format_;
  kit::Node* defaultTouchTarget_ = nullptr;
  kit::Node* defaultTextTarget_ = nullptr;
  CustomActionListener customListener_;
  std::unordered_map<std::string, Handler> commands_;
  // Shared with the callbacks this manager installs; expires with it.
  std::shared_ptr<ZDScenarioManager*> alive_;
};
