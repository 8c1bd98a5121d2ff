/*
 * Runs the server program as a child process and gives tests the means to drive it: pipes to its
 * standard streams, raw loopback connections and signed requests. A test starts a ServerProcess,
 * reads its first line, takes the port from it with portOf and hands that port to SigningClient or
 * RawConnection. ServerProgramTest does these steps for a whole fixture. Waits go round in short
 * polls against a deadline, so a silent server makes a test fail, not hang. A descriptor of -1
 * stands for one that is not open.
 */
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <unordered_map>

#include "foundation/QMUtils.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/bridges/QMSignatureText.h"
#include "platform/HostSignature.h"
#include "tests/support/KitTestFixture.h"

namespace qmtest {

// C linkage makes this the C library's own variable, though it is declared inside a namespace.
extern "C" char** environ;

namespace {

// What a descriptor gives within timeoutMs, until it ends, fails or what has
// come holds `until` (when not empty).
std::string readFor(int fd, int timeoutMs, const std::string& until) {
  std::string out;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Each poll lasts at most 20 ms, so the deadline is looked at often. A descriptor of -1 gives an
  // empty string at once.
  while (fd >= 0 && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    // The whole text is searched, not just the last piece, so a mark split over two reads is
    // found. Bytes that came behind the mark are returned too.
    if (!until.empty() && out.find(until) != std::string::npos) break;
  }
  return out;
}

}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> args, const std::vector<std::string>& environment)
    : ServerProcess(std::move(args), ChildSetup{environment}) {}

ServerProcess::ServerProcess(std::vector<std::string> args, const ChildSetup& setup) {
  // Made before the fork: the child only calls what is safe after it.
  const std::vector<std::string>& environment = setup.environment;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // Names are compared up to and including the equals sign, so an added A=1 replaces A=0 but
    // leaves AB=0. Each added entry must therefore hold an equals sign.
    for (const std::string& added : environment)
      replaced = replaced || entry.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  // These pointers lead into the strings of env, which must not change from here until the exec.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  static std::string exe = QM_SERVER_EXE;
  std::vector<char*> argv;
  argv.push_back(exe.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  // Close-on-exec keeps these ends out of other children a test starts; a stray copy of a write
  // end would keep a reader from ever seeing the end of the stream.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || (setup.readErrors && pipe2(err, O_CLOEXEC) != 0)) {
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      if (fd >= 0) close(fd);
    return;
  }
  const rlimit files{setup.openFiles, setup.openFiles};
  pid_ = fork();
  if (pid_ == 0) {
    // The pipes close on exec; their ends are the child's standard streams.
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    if (err[1] >= 0) dup2(err[1], STDERR_FILENO);
    // Zero leaves the inherited limit as it is. The exit codes 126 and 127 tell a failed limit
    // from a failed exec in waitExit.
    if (setup.openFiles != 0 && setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(126);
    execve(exe.c_str(), argv.data(), envp.data());
    // _exit skips the exit handlers and stream buffers copied from the test process, which would
    // otherwise run or be written twice.
    _exit(127);
  }
  // The parent gives up the child's ends; if it kept out[1], reading stdout_ would not end when
  // the child dies.
  close(in[0]);
  close(out[1]);
  if (err[1] >= 0) close(err[1]);
  stdin_ = in[1];
  stdout_ = out[0];
  stderr_ = err[0];
}

ServerProcess::~ServerProcess() {
  // Once waitExit has reaped the child its number may belong to another process, so it must not be
  // killed then.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {stdin_, stdout_, stderr_})
    if (fd >= 0) close(fd);
}

std::string ServerProcess::firstLine(int timeoutMs) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{stdout_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char c;
    // Read a byte at a time so that what follows the line break stays in the pipe.
    if (read(stdout_, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  // Time-out or end of output: an unfinished line is dropped, and portOf turns the empty string
  // into 0.
  return "";
}

// Reads until the child closes its error stream or the time is up; empty unless the setup asked
// for readErrors.
std::string ServerProcess::errorText(int timeoutMs) { return readFor(stderr_, timeoutMs, ""); }

void ServerProcess::send(const std::string& text) { (void)!write(stdin_, text.data(), text.size()); }

void ServerProcess::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

// Gives the exit status, 128 plus the signal's number, or -1 when there is no child or it is still
// running. After -1 for a running child it may be called again, but a status is given only once:
// the child is then reaped, and a further call waits out its time and gives -1.
int ServerProcess::waitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

long ServerProcess::statusKb(const std::string& field) const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // For a line such as "VmHWM:   5120 kB" the number is read from behind the colon; stol skips
    // the blanks and stops before the unit.
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

int portOf(const std::string& line) {
  const std::string prefix = "listening 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return 0;
  return std::stoi(line.substr(prefix.size()));
}

// AddressSanitizer holds freed memory back in a quarantine, which would count in the peak memory
// the tests measure. Options already set are kept in front, joined by a colon.
std::vector<std::string> smallQuarantine() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string saved = asan ? asan : "";
  return {"ASAN_OPTIONS=" + saved + (saved.empty() ? "" : ":") + "quarantine_size_mb=8"};
}

// Only the soft limit is raised, and no further than the hard one. It is read again afterwards, so
// the result is what is in force; 0 means it could not be read.
rlim_t raiseOpenFileLimit(rlim_t files) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < files) {
    limit.rlim_cur = limit.rlim_max < files ? limit.rlim_max : files;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur;
}

RawConnection::RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) close(fd_);
}

// Sends without blocking, so that a peer that stops reading costs ten seconds at most.
// MSG_NOSIGNAL turns a closed connection into an error here; without it SIGPIPE would end the test
// program. True means the system took every byte, not that the server read them.
bool RawConnection::send(const std::string& bytes) {
  size_t done = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (fd_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{fd_, POLLOUT, 0};
    if (std::chrono::steady_clock::now() >= end) return false;
    poll(&p, 1, 20);
  }
  return fd_ >= 0;
}

std::string RawConnection::receive(int timeoutMs) { return readFor(fd_, timeoutMs, "\r\n\r\n"); }

bool RawConnection::closedByPeer() {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  char c;
  // Peeking leaves the byte for receive. Unread data hides a close that follows it, so the answer
  // is false until that data is read.
  return recv(fd_, &c, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
}

bool RawConnection::closesWithin(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!closedByPeer() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return closedByPeer();
}

size_t closedCount(const Connections& connections) {
  size_t closed = 0;
  for (const auto& c : connections) closed += c->closedByPeer() ? 1 : 0;
  return closed;
}

// The connections are held by reference and must outlive the thread. They are served in turn, so
// one that takes no data delays the others. 600 steps of 100 ms last about a minute.
Drip::Drip(Connections& connections, std::string piece, std::chrono::milliseconds period, int steps)
    : thread_([this, &connections, piece = std::move(piece), period, steps] {
        for (int step = 0; step < steps && going_; ++step) {
          for (auto& c : connections) c->send(piece);
          std::this_thread::sleep_for(period);
        }
      }) {}

Drip::~Drip() { stop(); }

void Drip::stop() {
  // The thread sees this between steps, so the join may wait for a round of sends and one period.
  going_ = false;
  if (thread_.joinable()) thread_.join();
}

SigningClient::SigningClient(int port) : port_(port) {
  // EXPECT, because the return inside ASSERT is not allowed in a constructor.
  EXPECT_TRUE(QMKeyMaterial::readFile(testKeyFile(), keys_));
}

std::string SigningClient::signature(const std::string& method, const std::string& urlPath,
                                     const Pieces& fields) const {
  const std::unordered_map<std::string, std::string> params(fields.begin(), fields.end());
  const std::string text = qm_makeHttpRequestMessageForSignature(
      method, "127.0.0.1:" + std::to_string(port_), urlPath, params);
  // The key is itself made from the text being signed, so any change to method, host, path or
  // fields changes both.
  return qmhost::hmacSha256Hex(text, qm_makeSecretKeyForSignature(text, keys_.keyArray2, keys_.xorKey));
}

ServerReply SigningClient::get(const std::string& endpoint, const Pieces& pieces, const std::string& uid,
                               int64_t seq, const Pieces& after) const {
  std::string path = endpoint;
  for (const auto& [k, v] : pieces) path += "/" + k + "/" + qm_urlEncode(v);
  path += GameServerTest::commonPath(uid, seq);
  // Unlike the pieces before the common path, these are not URL-encoded; the caller must pass
  // values that fit a path as they are.
  for (const auto& [k, v] : after) path += "/" + k + "/" + v;
  const std::string signed_ = signature("GET", path, {});
  return sendRequest(port_, "GET", path, "", &signed_);
}

ServerReply SigningClient::post(const std::string& endpoint, const Pieces& fields, const std::string& uid,
                                int64_t seq) const {
  const std::string path = endpoint + GameServerTest::commonPath(uid, seq);
  std::string body;
  for (const auto& [k, v] : fields) {
    if (!body.empty()) body += "&";
    body += k + "=" + qm_urlEncode(v);
  }
  // The signature covers the plain field values, while the body carries them encoded.
  const std::string signed_ = signature("POST", path, fields);
  return sendRequest(port_, "POST", path, body, &signed_);
}

void ServerProgramTest::SetUp() {
  dir = makeTempDir("qmprogram");
  server = std::make_unique<ServerProcess>(
      std::vector<std::string>{"0", (dir / "players.sqlite").string(), testKeyFile()}, smallQuarantine());
  port = portOf(server->firstLine());
  ASSERT_GT(port, 0);
}

void ServerProgramTest::TearDown() {
  // Ends the child before its directory is removed from under it.
  server.reset();
  std::filesystem::remove_all(dir);
}

// Each header given must end with its own line break; the blank line that closes the head is added
// here.
std::string ServerProgramTest::head(const std::string& method, const std::string& path, const std::string& headers,
                                    const char* version) const {
  return method + " " + path + " " + version + "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers +
         "\r\n";
}

}  // namespace qmtest
