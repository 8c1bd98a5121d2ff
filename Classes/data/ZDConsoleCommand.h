#pragma once
// The game's developer commands on the kit's remote debug console: print the
// player's whole user-data document, add or remove a digging tool. Replies
// end with a line break and may be up to a mebibyte long.
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/services/QMConsoleCommand.h"

class ZDConsoleCommand {
 public:
  using Command = QMConsoleCommand::Command;

  static constexpr size_t kReplyBufferSize = 1048576;

  // Made on first use, not yet registered.
  static ZDConsoleCommand* getInstance();

  // Registers "dumpUserData", "addTool" and "removeTool"; later calls do
  // nothing.
  void addEssentialCommands();
  bool isRegistered() const { return registered; }

  // The local store's document as compact JSON; "" for any other store.
  std::string dumpUserData(const std::vector<std::string>& args);
  // [tool id, level]: adds a tool of "MstTool.csv" to the user data, with
  // the level (clamped to 1 .. the tuning maximum) when one above 0 is
  // given, and saves. "OK", also for an id the table lacks (nothing changes).
  std::string addTool(const std::vector<std::string>& args);
  // [tool id]: removes the tool and its level, leaving the tool sets as they
  // are, and saves. "OK", also for an id the table lacks.
  std::string removeTool(const std::vector<std::string>& args);

 private:
  ZDConsoleCommand() = default;

  bool registered = false;
};
