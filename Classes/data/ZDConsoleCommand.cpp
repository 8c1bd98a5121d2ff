/*
 * Lets a developer read or change the player's data through text commands on the debug console.
 * Registration hands the console lambdas that call back into the one shared instance. Adding and
 * removing a tool go through a common helper that checks the arguments, the user data and the tool
 * table, applies the change it was given and then starts a save; dumping only reads.
 */
#include "data/ZDConsoleCommand.h"

#include <picojson.h>

#include <algorithm>
#include <functional>

#include "data/ZDUserData.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMUserDataLocal.h"
#include "foundation/QMUtils.h"

namespace {

const char* const kToolTable = "MstTool.csv";
const char* const kNoUserData = "no user data";

// The tool's row id of the tool table, "" when the table lacks it.
std::string findToolId(const std::string& id) {
  QMCSVData tools(kToolTable);
  return qm_mapAt(tools.getDataById(id), "id");
}

// Applies the change for the tool of the table that the first argument
// names and saves; "OK" also when the table lacks it (nothing changes).
std::string changeTool(const std::vector<std::string>& args,
                       const std::function<void(ZDUserData&, const std::string&)>& change) {
  if (args.empty()) return "invalid args";
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || !user->getData()) return kNoUserData;
  const std::string toolId = findToolId(args[0]);
  if (toolId.empty()) return "OK";
  change(*user, toolId);
  // The callback is empty, so the "OK" below reports the change in memory and says nothing about
  // how the save ended.
  user->saveInBackground([] {});
  return "OK";
}

int maxToolLevel() {
  QMGameParameter* tuning = QMGameParameter::getInstance();
  return tuning ? tuning->getInt("採掘具最大強化レベル", 0) : 0;
}

}  // namespace

ZDConsoleCommand* ZDConsoleCommand::getInstance() {
  // Never deleted, so the pointer that the registered lambdas capture stays valid as long as the
  // program runs.
  static ZDConsoleCommand* instance = new ZDConsoleCommand();
  return instance;
}

void ZDConsoleCommand::addEssentialCommands() {
  if (registered) return;
  const Command commands[] = {
      {"dumpUserData", "ユーザデータをJSON文字列で出力",
       [this](const std::vector<std::string>& args) { return dumpUserData(args); }},
      {"addTool", "採掘具を追加 Args: [採掘具ID, 強化レベル]",
       [this](const std::vector<std::string>& args) { return addTool(args); }},
      {"removeTool", "採掘具を削除 Args: [採掘具ID]",
       [this](const std::vector<std::string>& args) { return removeTool(args); }},
  };
  for (const auto& command : commands) QMConsoleCommand::addToConsole(command, "\n", kReplyBufferSize);
  registered = true;
}

std::string ZDConsoleCommand::dumpUserData(const std::vector<std::string>&) {
  ZDUserData* user = ZDUserData::getInstance();
  // A null store and a store of another type both end up as null here, so one check covers them.
  auto* local = user ? dynamic_cast<QMUserDataLocal*>(user->getData()) : nullptr;
  if (!local) return "";
  return picojson::value(local->getRawUserData()).serialize();
}

std::string ZDConsoleCommand::addTool(const std::vector<std::string>& args) {
  return changeTool(args, [&args](ZDUserData& user, const std::string& toolId) {
    user.addTool(toolId);
    // A level that is left out or reads as 0 or less skips the override, and the tool keeps the
    // level addTool gave it.
    if (args.size() > 1 && qm_stoir(args[1], 0) > 0) {
      // The lower bound is applied last: with a maximum of 50, 80 becomes 50, but with no tuning
      // the maximum is 0 and the level still comes out as 1.
      const int level = std::max(1, std::min(qm_stoir(args[1], 0), maxToolLevel()));
      user.overrideDictonaryValue("toolLv", toolId, qm_itos(level));
    }
  });
}

std::string ZDConsoleCommand::removeTool(const std::vector<std::string>& args) {
  return changeTool(args, [](ZDUserData& user, const std::string& toolId) {
    IQMUserData* store = user.getData();
    ZDUserData::StringList tools = store->getArray("tools");
    tools.erase(std::remove(tools.begin(), tools.end(), toolId), tools.end());
    store->setArray("tools", tools);
    // Levels are kept apart from the tool list, so the entry has to go too, or a level would
    // remain for a tool the player no longer has.
    ZDUserData::StringMap levels = store->getDictionary("toolLv");
    levels.erase(toolId);
    store->setDictionary("toolLv", levels);
  });
}
