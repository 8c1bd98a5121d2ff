#include "ServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <unordered_map>

#include "foundation/QMUtils.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/bridges/QMSignatureText.h"
#include "platform/HostSignature.h"

namespace qmtest {

ServerProcess::ServerProcess(std::vector<std::string> args) {
  int in[2], out[2];
  if (pipe(in) != 0) return;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[1]);
    close(out[0]);
    std::vector<char*> argv;
    static std::string exe = QM_SERVER_EXE;
    argv.push_back(exe.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (stdin_ >= 0) close(stdin_);
  if (stdout_ >= 0) close(stdout_);
}

std::string ServerProcess::firstLine(int timeoutMs) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{stdout_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char c;
    if (read(stdout_, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return "";
}

void ServerProcess::send(const std::string& text) { (void)!write(stdin_, text.data(), text.size()); }

void ServerProcess::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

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
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

int portOf(const std::string& line) {
  const std::string prefix = "listening 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return 0;
  return std::stoi(line.substr(prefix.size()));
}

SigningClient::SigningClient(int port) : port_(port) {
  EXPECT_TRUE(QMKeyMaterial::readFile(testKeyFile(), keys_));
}

std::string SigningClient::signature(const std::string& method, const std::string& urlPath,
                                     const Pieces& fields) const {
  const std::unordered_map<std::string, std::string> params(fields.begin(), fields.end());
  const std::string text = qm_makeHttpRequestMessageForSignature(
      method, "127.0.0.1:" + std::to_string(port_), urlPath, params);
  return qmhost::hmacSha256Hex(text, qm_makeSecretKeyForSignature(text, keys_.keyArray2, keys_.xorKey));
}

ServerReply SigningClient::get(const std::string& endpoint, const Pieces& pieces, const std::string& uid,
                               int64_t seq, const Pieces& after) const {
  std::string path = endpoint;
  for (const auto& [k, v] : pieces) path += "/" + k + "/" + qm_urlEncode(v);
  path += GameServerTest::commonPath(uid, seq);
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
  const std::string signed_ = signature("POST", path, fields);
  return sendRequest(port_, "POST", path, body, &signed_);
}

}  // namespace qmtest
