/*
 * Serves a line-based text console over TCP with one background thread and the main thread. The
 * background thread polls the sockets, cuts the received bytes into lines and queues each line on
 * the scheduler; the main thread looks the command up, runs it and sends the prompt. Both work on
 * a shared state object, whose mutex guards the command table, while the connection list belongs
 * to the background thread until it has been joined. A byte written to a pipe ends that thread's
 * wait when the console stops.
 */
#include "kit/Console.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "kit/Director.h"
#include "kit/Log.h"
#include "kit/Scheduler.h"
#include "kit/SocketSend.h"

namespace kit {
namespace {

constexpr int kBacklog = 8;
constexpr int kSendTimeoutSeconds = 3;

// One client. The socket is closed when the last holder lets go (the
// console's thread or a command queued for the main thread), so a queued
// command never writes to a number that was handed to another connection.
struct Connection {
  explicit Connection(int socket) : fd(socket) {}
  ~Connection() { ::close(fd); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void shutdown() {
    // The exchange lets one caller do the shutdown, however often it is asked for. The descriptor
    // stays open until the destructor, so its number can't be reused while a queued command still
    // holds the connection.
    if (open.exchange(false)) ::shutdown(fd, SHUT_RDWR);
  }

  const int fd;
  std::atomic<bool> open{true};
  std::string pending;  // bytes after the last line end (console thread only)
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimBlanks(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

// Held by shared pointers in the console, its thread and the queued commands, so a command that
// runs after the console is destroyed still finds valid state.
struct Console::State {
  mutable std::mutex mutex;
  std::map<std::string, Command> commands;

  std::atomic<bool> listening{false};
  std::atomic<int> port{0};
  std::thread thread;
  int listenFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  Scheduler* scheduler = nullptr;
  // stop() touches this list as well, but not before the thread has been joined.
  std::vector<std::shared_ptr<Connection>> connections;  // console thread only

  void serve(const std::shared_ptr<State>& self);
  void accept(const std::shared_ptr<State>& self);
  // False when the connection is to be dropped.
  bool receive(const std::shared_ptr<State>& self, Connection& connection,
               const std::shared_ptr<Connection>& shared);
  void queueLine(const std::shared_ptr<State>& self, const std::shared_ptr<Connection>& connection,
                 const std::string& line);
  // Main thread.
  void runLine(const Connection& connection, const std::string& name, const std::string& args) const;
  std::string helpText() const;
};

Console* Console::getInstance() {
  static Console* console = new Console();
  return console;
}

bool Console::isAvailable() {
#ifdef KIT_DEVELOPMENT_BUILD
  return true;
#else
  return false;
#endif
}

Console::Console() : state_(std::make_shared<State>()) {}

Console::~Console() { stop(); }

bool Console::addCommand(const Command& command) {
  // "help" is reserved because runLine answers it before looking in the table, so a command of
  // that name would never run.
  if (command.name.empty() || command.name == "help" || !command.callback) return false;
  for (char c : command.name) {
    // queueLine ends the name at the first blank, so a name containing one could never match.
    if (isBlank(c)) return false;
  }
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->commands[command.name] = command;
  return true;
}

bool Console::hasCommand(const std::string& name) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->commands.count(name) > 0;
}

std::vector<std::string> Console::getCommandNames() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<std::string> names;
  for (const auto& entry : state_->commands) names.push_back(entry.first);
  return names;
}

bool Console::listen(const Settings& settings) {
  if (!isAvailable()) {
    log("Console: not started, this is a production build");
    return false;
  }
  State& s = *state_;
  if (s.listening) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(settings.port));
  // The range is checked on the original number, because the 16-bit cast above wraps: 65536 would
  // turn into 0 and pick a free port.
  if (settings.port < 0 || settings.port > 65535 ||
      ::inet_pton(AF_INET, settings.address.c_str(), &address.sin_addr) != 1) {
    log("Console: bad address %s:%d", settings.address.c_str(), settings.port);
    return false;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t length = sizeof address;
  int wake[2];
  // The steps run in order and stop at the first failure. getsockname writes the real port back
  // into the address, which matters when port 0 was asked for. The pipe comes last, so a failure
  // at any step leaves just the socket to close.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, kBacklog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake, O_CLOEXEC) != 0) {
    log("Console: cannot listen on %s:%d", settings.address.c_str(), settings.port);
    ::close(fd);
    return false;
  }
  s.listenFd = fd;
  s.wakeRead = wake[0];
  s.wakeWrite = wake[1];
  s.port = ntohs(address.sin_port);
  // Fetched here, on the caller's thread, so that the console's thread uses the stored pointer and
  // doesn't go through the director.
  s.scheduler = Director::getInstance()->getScheduler();
  s.listening = true;
  std::shared_ptr<State> self = state_;
  // Started after the descriptors and the scheduler are set, since serve() reads them without a
  // lock.
  s.thread = std::thread([self] { self->serve(self); });
  log("Console: listening on %s:%d", settings.address.c_str(), s.port.load());
  return true;
}

void Console::stop() {
  State& s = *state_;
  if (!s.listening) return;
  char byte = 0;
  // The thread waits in poll without a timeout, so this byte is what wakes it; a write interrupted
  // by a signal is repeated.
  while (::write(s.wakeWrite, &byte, 1) < 0 && errno == EINTR) {
  }
  s.thread.join();
  // Marks the connections closed, so commands already queued for them do nothing when the main
  // thread reaches them.
  for (const auto& connection : s.connections) connection->shutdown();
  s.connections.clear();
  ::close(s.listenFd);
  ::close(s.wakeRead);
  ::close(s.wakeWrite);
  s.listenFd = s.wakeRead = s.wakeWrite = -1;
  s.port = 0;
  s.listening = false;
}

bool Console::isListening() const { return state_->listening; }

int Console::getPort() const { return state_->port; }

bool Console::sendText(int socket, const std::string& text) {
  return sendAllToSocket(socket, text.data(), text.size());
}

void Console::State::serve(const std::shared_ptr<State>& self) {
  for (;;) {
    // Rebuilt each round: slot 0 is the wake pipe, slot 1 the listening socket, and connection i
    // sits at slot i + 2.
    std::vector<pollfd> fds;
    fds.push_back({wakeRead, POLLIN, 0});
    fds.push_back({listenFd, POLLIN, 0});
    for (const auto& connection : connections) fds.push_back({connection->fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      log("Console: poll failed, the console stops serving");
      return;
    }
    // A stop request goes before pending input; stop() closes the connections after the join.
    if (fds[0].revents != 0) return;
    // Connections first: a new one is not in this round's list.
    std::vector<std::shared_ptr<Connection>> kept;
    for (size_t i = 0; i < connections.size(); ++i) {
      const auto& connection = connections[i];
      if (fds[i + 2].revents == 0 || receive(self, *connection, connection)) {
        kept.push_back(connection);
      } else {
        connection->shutdown();
      }
    }
    connections.swap(kept);
    // Accepting has to wait until after the swap, because a connection added to the old list would
    // be thrown away with it.
    if (fds[1].revents != 0) accept(self);
  }
}

void Console::State::accept(const std::shared_ptr<State>& self) {
  int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    // Out of descriptors and the like: let the round pass instead of spinning.
    if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return;
  }
  // Limits how long one blocking send can wait for a client that doesn't read, since replies are
  // sent from the main thread.
  timeval timeout{kSendTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  auto connection = std::make_shared<Connection>(fd);
  connections.push_back(connection);
  // An empty line runs no command but still ends in a prompt, so the greeting takes the same queue
  // as later replies and is queued before them.
  queueLine(self, connection, "");
}

bool Console::State::receive(const std::shared_ptr<State>& self, Connection& connection,
                             const std::shared_ptr<Connection>& shared) {
  char buffer[4096];
  ssize_t received = ::recv(connection.fd, buffer, sizeof buffer, 0);
  if (received < 0 && errno == EINTR) return true;
  // Zero means that the client closed its side; other errors end the connection too.
  if (received <= 0) return false;
  connection.pending.append(buffer, static_cast<size_t>(received));
  size_t end;
  // One read may hold several lines or part of one: "a\nb" queues "a" and keeps "b" until its line
  // end arrives.
  while ((end = connection.pending.find('\n')) != std::string::npos) {
    std::string line = connection.pending.substr(0, end);
    connection.pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    queueLine(self, shared, line);
  }
  // Checked on the unfinished rest, so a client that never ends its line can't grow the buffer
  // without bound. Exactly 65536 bytes are still accepted.
  return connection.pending.size() <= kMaxLineLength;
}

void Console::State::queueLine(const std::shared_ptr<State>& self, const std::shared_ptr<Connection>& connection,
                               const std::string& line) {
  std::string text = trimBlanks(line);
  size_t blank = 0;
  while (blank < text.size() && !isBlank(text[blank])) ++blank;
  std::string name = text.substr(0, blank);
  // For "  give  gold 5 " the name is "give" and the arguments are "gold 5"; blanks inside the
  // arguments stay.
  std::string args = trimBlanks(text.substr(blank));
  scheduler->runOnMainThread([self, connection, name, args] {
    // Tested when the command runs, not when it is queued, because the connection may have been
    // closed in between.
    if (connection->open) self->runLine(*connection, name, args);
  });
}

void Console::State::runLine(const Connection& connection, const std::string& name, const std::string& args) const {
  if (name == "help") {
    sendText(connection.fd, helpText());
  } else if (!name.empty()) {
    Callback callback;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = commands.find(name);
      // The callback is copied under the lock and called without it, so a command may add or list
      // commands itself without deadlocking on this mutex.
      if (found != commands.end()) callback = found->second.callback;
    }
    if (callback) {
      callback(connection.fd, args);
    } else {
      sendText(connection.fd, "unknown command: " + name + "\n");
    }
  }
  // Tested again, because the callback may have stopped the console or the client may have left
  // while it ran.
  if (connection.open) sendText(connection.fd, kPrompt);
}

std::string Console::State::helpText() const {
  std::lock_guard<std::mutex> lock(mutex);
  std::string text = "help: lists the commands\n";
  // The map is ordered, so the commands are listed by name, whatever order they were added in.
  for (const auto& entry : commands) text += entry.first + ": " + entry.second.help + "\n";
  return text;
}

}  // namespace kit
