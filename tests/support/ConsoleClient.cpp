/*
 * Talks to the debug console over a loopback socket from the same thread that steps the director.
 * All waiting goes through pump, which runs one frame and then polls briefly, so the console's
 * main-thread work proceeds between reads. Received bytes collect in buffer_, from which readReply
 * cuts one reply at a time.
 */
#include "tests/support/ConsoleClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kit/Console.h"
#include "kit/Director.h"

namespace qmtest {
namespace {
constexpr int kRounds = 1000;  // about 5 s of waiting at most
}  // namespace

std::unique_ptr<ConsoleClient> ConsoleClient::startSharedConsole() {
  kit::Console::Settings settings;
  settings.port = 0;
  if (!kit::Console::getInstance()->listen(settings)) return nullptr;
  auto client = std::make_unique<ConsoleClient>(kit::Console::getInstance()->getPort());
  if (!client->ready()) return nullptr;
  return client;
}

ConsoleClient::ConsoleClient(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
  // The first prompt must come with nothing before it; a greeting or a timeout leaves the client
  // not ready.
  ready_ = readReply().empty();
}

ConsoleClient::~ConsoleClient() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ConsoleClient::command(const std::string& line) {
  if (!sendRaw(line + "\n")) return "<not sent>";
  return readReply();
}

bool ConsoleClient::sendRaw(const std::string& bytes) {
  // MSG_NOSIGNAL makes a send to a closed peer fail here instead of raising SIGPIPE, and a partial
  // send counts as failure.
  return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::string ConsoleClient::readReply() {
  const std::string prompt = kit::Console::kPrompt;
  for (int round = 0; round < kRounds && buffer_.find(prompt) == std::string::npos; ++round) {
    if (!pump()) break;
  }
  size_t at = buffer_.find(prompt);
  if (at == std::string::npos) {
    std::string got = "<no prompt>" + buffer_;
    buffer_.clear();
    return got;
  }
  std::string reply = buffer_.substr(0, at);
  // Bytes after the prompt stay for the next call: "ok", prompt, "x" returns "ok" and keeps "x".
  buffer_.erase(0, at + prompt.size());
  return reply;
}

bool ConsoleClient::waitClosed() {
  for (int round = 0; round < kRounds; ++round) {
    if (!pump()) return true;
  }
  return false;
}

bool ConsoleClient::pump() {
  // The step comes before the poll, so a command queued by the last round can answer in this one.
  kit::Director::getInstance()->step(1.0f / 60.0f);
  pollfd fd{fd_, POLLIN, 0};
  // A timeout counts as still open, so the callers' round limit ends the wait.
  if (::poll(&fd, 1, 5) <= 0) return true;
  char chunk[65536];
  ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
  if (got <= 0) return false;
  buffer_.append(chunk, static_cast<size_t>(got));
  return true;
}

}  // namespace qmtest
