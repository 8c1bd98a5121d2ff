#pragma once
// A small TCP server for play between devices on one local network: one
// receive thread and one send thread per client, an accept thread, and an
// announcing thread that broadcasts where the server is (see QMSocketClient).
// Texts are plain bytes with no framing: one receive gives one text, so two
// quick sends of a peer may arrive as one.
//
// Results reach the owner's thread through queues that run() drains, as a
// rule once per frame; every listener but the client-event listener is
// called there. The client-event listener is called on worker threads (the
// accept thread on a connection, the client's threads on a disconnection),
// so it must be safe to call from any thread. close() and the destructor
// shut every socket down and wait for every thread, except that a close()
// called from a listener on a worker thread only shuts down: the destructor
// waits for the rest. The server must not be destroyed from its own
// listener.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class QMSocketServer {
 public:
  enum ERROR_CODE {
    ERROR_NONE = 0,
    // The accept thread stopped on an error while the server was open: no
    // further connection will be taken.
    ERROR_ACCEPT_FAILED = 1,
  };
  struct CLIENT_DATA {
    int id = 0;
  };
  enum CLIENT_EVENT_TYPE { CLIENT_CONNECTED = 1, CLIENT_DISCONNECTED = 2 };
  struct CLIENT_EVENT_DATA {
    int type = 0;
    CLIENT_DATA client;
  };
  // No server event is sent yet; the listener is kept for owners that set it.
  struct SERVER_EVENT_DATA {
    int type = 0;
  };
  using ServerEventListener = std::function<void(const SERVER_EVENT_DATA&)>;
  using ClientEventListener = std::function<void(const CLIENT_EVENT_DATA&)>;
  using ErrorListener = std::function<void(ERROR_CODE)>;
  using RecvListener = std::function<void(int clientId, const std::string& text)>;

  static constexpr const char* kDefaultBroadcastAddress = "255.255.255.255";

  QMSocketServer();
  virtual ~QMSocketServer();
  QMSocketServer(const QMSocketServer&) = delete;
  QMSocketServer& operator=(const QMSocketServer&) = delete;

  virtual ServerEventListener getServerEventListener() const;
  virtual void setServerEventListener(ServerEventListener listener);
  virtual ClientEventListener getClientEventListener() const;
  virtual void setClientEventListener(ClientEventListener listener);
  virtual ErrorListener getErrorListener() const;
  virtual void setErrorListener(ErrorListener listener);
  virtual RecvListener getRecvListener() const;
  virtual void setRecvListener(RecvListener listener);

  // Listens on a port drawn from lowestPort up to below highestPort (the
  // lowest port when they are equal), trying up to 10 draws, with the
  // capacity as the most clients served at once. False when closed, already
  // open, or no draw could be bound.
  bool open(int lowestPort, int highestPort, int capacity);
  // Broadcasts the announcement datagram to the UDP port, repeatCount times
  // with intervalSeconds between, until closed or no longer accepting.
  // Nothing when closed, not listening, already announcing or without a
  // private address.
  void notify(const std::string& serverName, int udpPort, int repeatCount, int intervalSeconds);
  // Where announcements go; tests on one machine use a loopback address.
  void setBroadcastAddress(const std::string& address) { broadcastAddress = address; }
  // Queues the text for the client, if it exists.
  void send(int clientId, const std::string& text);
  // Shuts the client's connection down and forgets it.
  void removeClient(int clientId);
  // New connections are refused from now on, and announcing stops.
  void setAcceptingClosed();
  // Delivers at most one error and one received text per client.
  void run();
  void close();
  bool isClosed() const { return closed; }
  // The TCP port in use; 0 before open.
  int getPort() const { return port; }
  // The server id of the last notify, "" before.
  std::string getServerId() const;

  // This device's private IPv4 address (see choosePrivateIpAddress), "" when
  // it has none.
  static std::string getMyPrivateIpAddress();
  // Of dotted IPv4 texts in interface order: the last 192.168.x.x, else the
  // last 172.16.x.x to 172.31.x.x, else the last 10.x.x.x, else "". Texts
  // that are not four pieces are skipped.
  static std::string choosePrivateIpAddress(const std::vector<std::string>& addresses);
  // The announcement: a compact JSON object of "ip_address", "port",
  // "server_id" and "server_name", all texts.
  static std::string makeAnnouncement(const std::string& ipAddress, int port, const std::string& serverId,
                                      const std::string& serverName);

 protected:
  // The address that notify announces.
  virtual std::string getAnnouncedAddress() const { return getMyPrivateIpAddress(); }

 private:
  struct ClientSocket;

  void acceptLoop();
  void createClient(int socket);
  void recvLoop(int id, std::shared_ptr<ClientSocket> socket);
  void sendLoop(int id, std::shared_ptr<ClientSocket> socket);
  void notifyLoop(std::string datagram, int udpPort, int repeatCount, int intervalSeconds);
  // The client's connection is over: its socket is shut down and dropped, and
  // the first of its two threads to get here reports the disconnection.
  void endClient(int id, bool sendFailed);
  void reapFinishedClientThreads();
  void finishClientThread(int id);
  bool isWorkerThread() const;

  ServerEventListener serverEventListener;
  ClientEventListener clientEventListener;
  ErrorListener errorListener;
  RecvListener recvListener;

  std::deque<ERROR_CODE> errorQueue;
  std::thread acceptThread;
  std::thread notifyThread;
  std::atomic<bool> closed{false};
  std::atomic<bool> acceptingClosed{false};
  std::atomic<bool> notifying{false};
  std::unordered_map<int, CLIENT_DATA> clients;
  std::unordered_map<int, std::thread> sendThreads;
  std::unordered_map<int, std::thread> recvThreads;
  std::unordered_map<int, int> finishedThreads;  // client id to threads ended
  std::unordered_map<int, bool> endedClients;    // client id to disconnection reported
  int listenSocket = -1;
  int capacity = 0;
  std::atomic<int> port{0};
  std::string serverId;
  std::string broadcastAddress = kDefaultBroadcastAddress;
  std::unordered_map<int, std::shared_ptr<ClientSocket>> clientSockets;
  mutable std::mutex mutex;
  // Wakes the send threads and the announcing thread.
  std::condition_variable wake;
  std::unordered_map<int, std::deque<std::string>> sendQueues;
  std::unordered_map<int, std::deque<std::string>> recvQueues;
  int nextClientId = 0;
};
