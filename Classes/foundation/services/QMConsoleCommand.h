#pragma once
// The library's commands on the kit's remote debug console, and the command
// form that the game's console commands share: a handler takes the argument
// text split at blanks and returns the reply text that goes back to the
// developer's client.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QMConsoleCommand {
 public:
  struct Command {
    std::string name;
    std::string help;
    std::function<std::string(const std::vector<std::string>& args)> handler;
  };

  static constexpr size_t kReplyBufferSize = 16386;

  // Made on first use, not yet registered.
  static QMConsoleCommand* getInstance();

  // Registers "moveto" with the kit's console; later calls do nothing.
  void addEssentialCommands();
  bool isRegistered() const { return registered; }

  // "moveto" [childname:childname:...] [x] [y]: moves the node found along the
  // path of child names from the running scene to (x, y). Replies "invalid
  // args" for fewer than three arguments, else "" whether or not the node was
  // found.
  std::string moveTo(const std::vector<std::string>& args);

  // Adds the command to the kit's console. Its argument text is split at
  // every blank and each piece trimmed (repeated blanks give empty pieces);
  // the handler's reply goes to the client as formatReply makes it.
  static void addToConsole(const Command& command, const std::string& suffix, size_t bufferSize);
  // The reply (up to its first NUL) followed by the suffix, cut to fit a
  // buffer of bufferSize bytes with its terminating NUL. A cut never falls
  // inside a UTF-8 sequence: the whole character is left out.
  static std::string formatReply(const std::string& reply, const std::string& suffix, size_t bufferSize);

 private:
  QMConsoleCommand() = default;

  bool registered = false;
};
