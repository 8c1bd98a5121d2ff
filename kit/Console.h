#pragma once
// The remote debug console: a line-based text command server that a
// developer reaches with a plain TCP client (telnet, nc) while the app runs.
//
// A client sends one command per line: the command's name, then its argument
// text. "help" lists the commands with their help texts. Each connection is
// its own client; after it connects and after every command it receives the
// prompt "> ". Commands run on the main thread (through the scheduler's
// main-thread queue, drained at the start of each frame), so they may touch
// the scene graph and the game's state; their callbacks send their replies
// themselves with sendText.
//
// Only a development build listens: in a production build listen() refuses,
// because commands print and change the player's data. It listens on
// 127.0.0.1 unless its settings name another address.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class Console {
 public:
  // Receives the connection's socket and the argument text (the rest of the
  // line after the name, without the blanks around it).
  using Callback = std::function<void(int socket, const std::string& args)>;
  struct Command {
    std::string name;
    std::string help;
    Callback callback;
  };
  struct Settings {
    std::string address = "127.0.0.1";
    // 0 takes a free port (see getPort).
    int port = 5050;
  };

  static constexpr const char* kPrompt = "> ";
  // A line longer than this ends its connection.
  static constexpr size_t kMaxLineLength = 64 * 1024;

  // The console that the game's commands register with; never destroyed.
  static Console* getInstance();
  // True in a development build, where the console may listen.
  static bool isAvailable();

  Console();
  // Stops listening first.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Adds the command, replacing one of the same name. False (nothing added)
  // for an empty name, a name with a blank, "help", or no callback.
  bool addCommand(const Command& command);
  bool hasCommand(const std::string& name) const;
  std::vector<std::string> getCommandNames() const;

  // Starts serving on the address and port. False when not available, when
  // already listening, for an address that is not IPv4 dotted text, or when
  // the socket cannot be bound.
  bool listen(const Settings& settings);
  bool listen() { return listen(Settings()); }
  // Closes every connection and the listening socket and waits for the
  // console's thread. Commands still queued for the main thread are dropped.
  void stop();
  bool isListening() const;
  // The port listened on, 0 when not listening.
  int getPort() const;

  // Sends all of the text to the socket (from any thread); false when the
  // connection is gone. Gives up after a few seconds on a client that does
  // not read.
  static bool sendText(int socket, const std::string& text);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kit
