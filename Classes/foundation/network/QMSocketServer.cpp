/*
 * Runs a TCP server on its own threads: one accepts, each client has one for receiving and one for
 * sending, and one broadcasts announcements. Received texts and accept errors go into queues that
 * run() empties towards the listeners on the caller's thread, whereas connect and disconnect
 * events are reported directly from the worker threads. One mutex guards the client maps, queues
 * and listeners, and wake rouses waiting threads after a change. Listeners are called with the
 * mutex released. After close() the object cannot be opened again.
 */
#include "foundation/network/QMSocketServer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <picojson.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <utility>

#include "foundation/network/QMUDPSender.h"
#include "foundation/QMUtils.h"
#include "kit/SocketSend.h"

namespace {

// How many random ports open() tries before it gives up.
constexpr int kPortDraws = 10;
// The most that one recv takes, and so the longest single text that run() delivers.
constexpr size_t kReceiveSize = 4096;

// Set on every worker thread of a server, so that close() knows when it is
// called from one of them.
thread_local const QMSocketServer* currentServer = nullptr;

// Each call builds its own generator, so threads share no state here and need no lock.
uint32_t drawRandom() {
  std::random_device device;
  std::mt19937 generator(device());
  return generator();
}

// The bytes of the text up to its first NUL; false on a send error.
bool sendText(int socket, const std::string& text) {
  return kit::sendAllToSocket(socket, text.c_str(), strlen(text.c_str()));
}

// Takes over the socket and closes it whether or not the text could be sent.
void refuse(int socket, const char* text) {
  sendText(socket, text);
  ::close(socket);
}

}  // namespace

// Owns one client's descriptor through shared pointers held by the clientSockets map and the
// client's two threads. Copying is forbidden because two owners would close the same number twice.
struct QMSocketServer::ClientSocket {
  explicit ClientSocket(int socket) : fd(socket) {}
  ~ClientSocket() { ::close(fd); }
  ClientSocket(const ClientSocket&) = delete;
  ClientSocket& operator=(const ClientSocket&) = delete;
  // Wakes the client's threads; the number stays taken until the last
  // holder lets go, so no thread ever uses a number reused elsewhere.
  void shutdown() { ::shutdown(fd, SHUT_RDWR); }
  const int fd;
};

QMSocketServer::QMSocketServer() = default;

// Must not run on one of the server's own threads: there close() returns without joining, and
// destroying a thread object that is still joinable ends the program.
QMSocketServer::~QMSocketServer() { close(); }

// Returns a copy made under the lock, as do the other getters, so the caller can use it without
// holding the mutex.
QMSocketServer::ServerEventListener QMSocketServer::getServerEventListener() const {
  std::lock_guard<std::mutex> lock(mutex);
  return serverEventListener;
}
// A thread that has already copied the earlier listener may still call it once after this returns.
void QMSocketServer::setServerEventListener(ServerEventListener listener) {
  std::lock_guard<std::mutex> lock(mutex);
  serverEventListener = std::move(listener);
}
QMSocketServer::ClientEventListener QMSocketServer::getClientEventListener() const {
  std::lock_guard<std::mutex> lock(mutex);
  return clientEventListener;
}
void QMSocketServer::setClientEventListener(ClientEventListener listener) {
  std::lock_guard<std::mutex> lock(mutex);
  clientEventListener = std::move(listener);
}
QMSocketServer::ErrorListener QMSocketServer::getErrorListener() const {
  std::lock_guard<std::mutex> lock(mutex);
  return errorListener;
}
void QMSocketServer::setErrorListener(ErrorListener listener) {
  std::lock_guard<std::mutex> lock(mutex);
  errorListener = std::move(listener);
}
QMSocketServer::RecvListener QMSocketServer::getRecvListener() const {
  std::lock_guard<std::mutex> lock(mutex);
  return recvListener;
}
void QMSocketServer::setRecvListener(RecvListener listener) {
  std::lock_guard<std::mutex> lock(mutex);
  recvListener = std::move(listener);
}

// Tries random ports of the range until one can be bound, then starts the accept thread. False
// when the server is closed or already open, or when no port was obtained. The capacity serves
// both as the client limit and as the listen backlog.
bool QMSocketServer::open(int lowestPort, int highestPort, int capacity) {
  if (closed) return false;
  std::lock_guard<std::mutex> lock(mutex);
  if (listenSocket >= 0) return false;
  this->capacity = capacity;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // An empty range would divide by zero: it holds the lowest port only.
  const uint32_t span = highestPort > lowestPort ? static_cast<uint32_t>(highestPort - lowestPort) : 1;
  for (int draw = 0; draw < kPortDraws; ++draw) {
    // For 5000 and 5010 the span is 10, so the draw gives 5000 to 5009. The 64-bit sum cannot
    // overflow for large arguments.
    const int64_t candidate = lowestPort + static_cast<int64_t>(drawRandom() % span);
    // A port outside 1 to 65535 uses up one of the draws. Zero must not reach bind, which would
    // then let the system choose a port that is not recorded here.
    if (candidate <= 0 || candidate > 65535) continue;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(candidate));
    // After a failed bind the same socket can be tried with another port. Once bound it cannot be
    // bound again, which is why a failed listen ends the loop instead.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) continue;
    if (::listen(fd, capacity) != 0) break;
    // The socket and port are stored before the thread starts, so acceptLoop can read listenSocket
    // without the lock.
    listenSocket = fd;
    port = static_cast<int>(candidate);
    acceptThread = std::thread(&QMSocketServer::acceptLoop, this);
    return true;
  }
  ::close(fd);
  return false;
}

// Takes connections until the server closes or accept fails for good. close() wakes the blocked
// accept by shutting the listening socket down, and closes its number only after this thread has
// been joined.
void QMSocketServer::acceptLoop() {
  currentServer = this;
  while (!closed) {
    int socket = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) {
      // These two concern a single attempt, so the loop goes on. Any other failure ends accepting
      // and is queued for run(), unless closing caused it.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::lock_guard<std::mutex> lock(mutex);
      if (!closed) errorQueue.push_back(ERROR_ACCEPT_FAILED);
      return;
    }
    // Threads of departed clients are joined here, when a new connection arrives; without one they
    // wait for close().
    reapFinishedClientThreads();
    // The listening socket stays open, so late clients are told why they are turned away.
    if (acceptingClosed) {
      refuse(socket, "AcceptingClosed");
      continue;
    }
    // The count can only fall once the lock is released, because clients are added by this thread
    // alone. The limit therefore still holds when createClient runs.
    size_t served;
    {
      std::lock_guard<std::mutex> lock(mutex);
      served = clients.size();
    }
    if (served < static_cast<size_t>(capacity)) {
      createClient(socket);
    } else {
      refuse(socket, "BeyondCapacity");
    }
  }
}

// Takes over the accepted socket, makes all entries of the new client in one locked step and
// starts its two threads, then reports the connection.
void QMSocketServer::createClient(int socket) {
  auto shared = std::make_shared<ClientSocket>(socket);
  int id;
  ClientEventListener listener;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // close() sets the flag before it takes the mutex. Either this check sees it, and shared
    // closes the socket on return, or close() finds the complete entries and ends them.
    if (closed) return;
    id = nextClientId++;
    clients[id] = CLIENT_DATA{id};
    // Indexing creates the empty queue; send() refuses an id that has none.
    sendQueues[id];
    recvQueues[id];
    clientSockets[id] = shared;
    // The threads start while the mutex is held. Whatever they do to the shared maps has to wait
    // until every entry is in place.
    recvThreads[id] = std::thread(&QMSocketServer::recvLoop, this, id, shared);
    sendThreads[id] = std::thread(&QMSocketServer::sendLoop, this, id, shared);
    listener = clientEventListener;
  }
  // Runs on the accept thread, so a slow listener delays further connections.
  if (listener) listener(CLIENT_EVENT_DATA{CLIENT_CONNECTED, CLIENT_DATA{id}});
}

// Queues whatever arrives until the peer leaves or the socket is shut down, then ends the client.
void QMSocketServer::recvLoop(int id, std::shared_ptr<ClientSocket> socket) {
  currentServer = this;
  char buffer[kReceiveSize];
  for (;;) {
    ssize_t received = ::recv(socket->fd, buffer, sizeof buffer, 0);
    if (received < 0 && errno == EINTR) continue;
    // Zero means that the peer closed its side or the socket was shut down here; a negative result
    // is an error.
    if (received <= 0) break;
    std::lock_guard<std::mutex> lock(mutex);
    // One chunk becomes one text, and TCP keeps no message bounds: 5000 bytes sent at once may
    // arrive as 4096 and 904.
    recvQueues[id].emplace_back(buffer, static_cast<size_t>(received));
  }
  // Lets go of the socket before the disconnect is reported, so a slow listener does not keep the
  // descriptor open through this thread.
  socket.reset();
  endClient(id, false);
  finishClientThread(id);
}

// Sends the client's queued texts in order. Each is taken out under the lock but sent without it,
// so a slow peer does not hold up the others.
void QMSocketServer::sendLoop(int id, std::shared_ptr<ClientSocket> socket) {
  currentServer = this;
  for (;;) {
    std::string text;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Looked up afresh at every wake-up, since waiting releases the mutex and the queue may be
      // erased meanwhile.
      auto queue = sendQueues.end();
      wake.wait(lock, [&] {
        queue = sendQueues.find(id);
        return closed || clientSockets.count(id) == 0 || queue == sendQueues.end() || !queue->second.empty();
      });
      // Texts still queued when the client or the server ends are not sent.
      if (closed || clientSockets.count(id) == 0 || queue == sendQueues.end()) break;
      text = std::move(queue->second.front());
      queue->second.pop_front();
    }
    if (!sendText(socket->fd, text)) {
      endClient(id, true);
      break;
    }
  }
  socket.reset();
  finishClientThread(id);
}

// Ends a client from either of its threads and reports the disconnect at most once. When a peer
// leaves, recvLoop comes here; erasing the socket entry makes sendLoop stop without a call of its
// own. After removeClient the entries are gone already, but the receiving thread still brings the
// event here.
void QMSocketServer::endClient(int id, bool sendFailed) {
  ClientEventListener listener;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = clientSockets.find(id);
    if (found != clientSockets.end()) {
      found->second->shutdown();
      clientSockets.erase(found);
    }
    sendQueues.erase(id);
    wake.notify_all();
    // Indexing adds false for a new id, so the first caller reports and a second returns. No
    // disconnects are reported once the server is closing.
    bool& reported = endedClients[id];
    if (reported || closed) return;
    reported = true;
    listener = clientEventListener;
    // A peer that went away while no listener was set keeps its entry (and
    // its place); a failed send drops it either way.
    if (!listener) {
      if (sendFailed) clients.erase(id);
      return;
    }
  }
  // The client's place becomes free only after the listener has returned.
  listener(CLIENT_EVENT_DATA{CLIENT_DISCONNECTED, CLIENT_DATA{id}});
  std::lock_guard<std::mutex> lock(mutex);
  clients.erase(id);
}

// Each of the client's two threads adds one as its last act, so a count of 2 means that both can
// be joined without a long wait.
void QMSocketServer::finishClientThread(int id) {
  std::lock_guard<std::mutex> lock(mutex);
  ++finishedThreads[id];
}

// Moves the finished threads out under the mutex and joins them after releasing it, so other
// threads are not held up meanwhile.
void QMSocketServer::reapFinishedClientThreads() {
  std::vector<std::thread> done;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto entry = finishedThreads.begin(); entry != finishedThreads.end();) {
      const int id = entry->first;
      if (entry->second < 2) {
        ++entry;
        continue;
      }
      for (auto* threads : {&recvThreads, &sendThreads}) {
        auto thread = threads->find(id);
        if (thread == threads->end()) continue;
        done.push_back(std::move(thread->second));
        threads->erase(thread);
      }
      endedClients.erase(id);
      auto queue = recvQueues.find(id);
      // A queue with unread texts stays, so run() can still deliver what a departed client sent.
      if (queue != recvQueues.end() && queue->second.empty()) recvQueues.erase(queue);
      entry = finishedThreads.erase(entry);
    }
  }
  for (auto& thread : done) thread.join();
}

// Starts the announcing thread. Does nothing when the server is not open, is already announcing or
// has no address to announce.
void QMSocketServer::notify(const std::string& serverName, int udpPort, int repeatCount, int intervalSeconds) {
  if (closed) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (listenSocket < 0 || notifying) return;
  }
  const std::string address = getAnnouncedAddress();
  if (address.empty()) return;
  // Gives 10000 to 99998, always five digits.
  std::string id = qm_itos(static_cast<int>(10000 + drawRandom() % 89999));
  std::string datagram = makeAnnouncement(address, port, id, serverName);
  std::thread finished;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Checked again because the mutex was free while the datagram was built; another notify() or
    // close() may have come in between.
    if (closed || notifying) return;
    serverId = id;
    // A thread that has ended its loop must still be joined, and assigning over a joinable thread
    // would end the program. It is therefore moved out here and joined once the lock is gone.
    finished = std::move(notifyThread);
    // Set before the thread starts, so the loop's own reset at its end cannot be overwritten.
    notifying = true;
    notifyThread = std::thread(&QMSocketServer::notifyLoop, this, std::move(datagram), udpPort, repeatCount,
                               intervalSeconds);
  }
  if (finished.joinable()) finished.join();
}

void QMSocketServer::notifyLoop(std::string datagram, int udpPort, int repeatCount, int intervalSeconds) {
  currentServer = this;
  std::string address;
  {
    std::lock_guard<std::mutex> lock(mutex);
    address = broadcastAddress;
  }
  for (int sent = 0; sent < repeatCount && !closed && !acceptingClosed; ++sent) {
    QMUDPSender::broadCast(udpPort, datagram, address);
    std::unique_lock<std::mutex> lock(mutex);
    // The pause follows every datagram, the last included: 3 repeats at 2 seconds send at about 0,
    // 2 and 4 and finish at about 6. Closing or setAcceptingClosed() cuts it short, and a negative
    // interval counts as 0.
    wake.wait_for(lock, std::chrono::seconds(intervalSeconds > 0 ? intervalSeconds : 0),
                  [this] { return closed || acceptingClosed; });
  }
  notifying = false;
}

std::string QMSocketServer::getServerId() const {
  std::lock_guard<std::mutex> lock(mutex);
  return serverId;
}

// Only queues the text; sendLoop sends it later. Both lookups are needed because a departed client
// can keep its clients entry after its queue is gone.
void QMSocketServer::send(int clientId, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex);
  auto queue = sendQueues.find(clientId);
  if (clients.count(clientId) == 0 || queue == sendQueues.end()) return;
  queue->second.push_back(text);
  wake.notify_all();
}

// Frees the client's place at once, while its threads stop by themselves after the shutdown and
// are joined later. Nothing is joined here, so a listener on a worker thread may call it.
void QMSocketServer::removeClient(int clientId) {
  std::lock_guard<std::mutex> lock(mutex);
  auto found = clientSockets.find(clientId);
  if (found != clientSockets.end()) {
    found->second->shutdown();
    clientSockets.erase(found);
  }
  clients.erase(clientId);
  sendQueues.erase(clientId);
  wake.notify_all();
}

// Clients already connected stay. The flag is set under the mutex so that notifyLoop cannot miss
// the wake-up between testing it and going to sleep.
void QMSocketServer::setAcceptingClosed() {
  std::lock_guard<std::mutex> lock(mutex);
  acceptingClosed = true;
  wake.notify_all();
}

// Delivers at most one error and one text per client in each call, so it has to be called
// regularly. Everything is collected under the lock and handed out after it, which lets listeners
// call send() or removeClient().
void QMSocketServer::run() {
  if (closed) return;
  ErrorListener errors;
  RecvListener receiver;
  ERROR_CODE code = ERROR_NONE;
  std::vector<std::pair<int, std::string>> texts;
  {
    std::lock_guard<std::mutex> lock(mutex);
    errors = errorListener;
    // Errors stay queued until an error listener is set.
    if (errors && !errorQueue.empty()) {
      code = errorQueue.front();
      errorQueue.pop_front();
    }
    // Texts leave their queues even without a receive listener and are then discarded.
    for (auto& [id, queue] : recvQueues) {
      if (queue.empty()) continue;
      texts.emplace_back(id, std::move(queue.front()));
      queue.pop_front();
    }
    receiver = recvListener;
  }
  // The code differs from ERROR_NONE only if a listener was present above, so errors is callable
  // here.
  if (code != ERROR_NONE) errors(code);
  if (!receiver) return;
  for (const auto& [id, text] : texts) receiver(id, text);
}

// Stops all threads and frees the listening socket. It can be called again: a later call finds no
// threads left and listenSocket at -1.
void QMSocketServer::close() {
  closed = true;
  const bool worker = currentServer == this;
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (listenSocket >= 0) ::shutdown(listenSocket, SHUT_RDWR);
    for (auto& entry : clientSockets) entry.second->shutdown();
    clientSockets.clear();
    wake.notify_all();
    // A worker thread cannot join itself, so it only signals the stop; a later close() from
    // another thread, such as the destructor's, does the joining.
    if (worker) return;
    // The threads are moved out under the lock but joined without it, because client threads need
    // the mutex on their way out and would otherwise never finish.
    for (auto* thread : {&acceptThread, &notifyThread}) {
      if (thread->joinable()) threads.push_back(std::move(*thread));
    }
    for (auto* map : {&recvThreads, &sendThreads}) {
      for (auto& entry : *map) threads.push_back(std::move(entry.second));
      map->clear();
    }
  }
  for (auto& thread : threads) thread.join();
  std::lock_guard<std::mutex> lock(mutex);
  // Closed only after the accept thread has ended, so that thread never uses a number that has
  // been given to something else.
  if (listenSocket >= 0) ::close(listenSocket);
  listenSocket = -1;
}

// Collects the IPv4 addresses of all interfaces and leaves the choice to choosePrivateIpAddress.
std::string QMSocketServer::getMyPrivateIpAddress() {
  std::vector<std::string> addresses;
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) return "";
  for (ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
    // An interface without an address has a null pointer here.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) addresses.emplace_back(text);
  }
  ::freeifaddrs(interfaces);
  return choosePrivateIpAddress(addresses);
}

// Prefers 192.168, then 172.16 to 172.31, then 10, whatever the order of the list; an address
// starting with 172.20 beats one starting with 10. Within a group the last one wins. The result is
// empty when none matches, as for loopback alone.
std::string QMSocketServer::choosePrivateIpAddress(const std::vector<std::string>& addresses) {
  std::string first, second, third;
  for (const auto& text : addresses) {
    const auto pieces = qm_split(text, '.');
    if (pieces.size() != 4) continue;
    const int a = qm_stoir(pieces[0], -1);
    const int b = qm_stoir(pieces[1], -1);
    if (a == 192 && b == 168) {
      first = text;
    } else if (a == 172 && b >= 16 && b <= 31) {
      second = text;
    } else if (a == 10) {
      third = text;
    }
  }
  return !first.empty() ? first : !second.empty() ? second : third;
}

// The port is written as text, not as a JSON number. QMSocketClient tells servers apart by
// server_id, so that key must keep its name.
std::string QMSocketServer::makeAnnouncement(const std::string& ipAddress, int port, const std::string& serverId,
                                             const std::string& serverName) {
  picojson::object announcement;
  announcement["ip_address"] = picojson::value(ipAddress);
  announcement["port"] = picojson::value(qm_itos(port));
  announcement["server_id"] = picojson::value(serverId);
  announcement["server_name"] = picojson::value(serverName);
  return picojson::value(announcement).serialize();
}
