// One signed request through the game's request frame (build, sign, send on
// the kit's HTTP client, server verify and sign, the answer tests, parse)
// beside a bare libcurl GET of the same URL, headers and answer to the same
// loopback server; and 100 requests in flight at once, beside 100 bare
// transfers on one libcurl multi handle. Each bare transfer uses a fresh
// connection, as the kit's client does. The frame's counters give its time
// as a ratio of the bare one measured in the same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchHost.h"
#include "data/ZDUserData.h"
#include "foundation/bridges/QMAppConfig.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/services/QMUserDataLocal.h"
#include "kit/Director.h"
#include "kit/network/HttpClient.h"
#include "server/GameServer.h"
#include "shell/ZDServerDefaultRequest.h"

namespace {

namespace fs = std::filesystem;

// The loopback server, started once for the whole program; the test key
// material and configuration and a user-data store in a temporary folder,
// set up again by every benchmark here when it starts (benchmarks of other
// files replace them).
struct Loopback {
  Loopback() {
    const fs::path keys = qmbench::testKeysDir();
    char pattern[] = "/tmp/qmbench-server-XXXXXX";
    folder = ::mkdtemp(pattern);
    std::ofstream(folder + "/DefaultUserData.json") << R"({"uuid":"","connection_seq":0})";
    qmserver::ServerOptions options;
    options.keyFile = (keys / "TEST-ONLY-keys.json").string();
    server = std::make_unique<qmserver::GameServer>(options);
    server->start();
    install();
    zdsh_defaultHttpRequestArgs args;
    args.path = "/usr/appver/do";
    args.withUser = false;
    request = zdsh_makeDefaultHttpRequest(args);
  }
  ~Loopback() {
    kit::network::HttpClient::destroyInstance();
    server->stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  static Loopback& get() {
    static Loopback loopback;
    loopback.install();
    return loopback;
  }
  void install() {
    qmbench::installTestHost();
    QMUserDataLocal::createInstance("", folder + "/DefaultUserData.json", "", folder + "/ODUD", "");
    QMUserDataLocal::getInstance()->loadInBackground([] {});
    ZDUserData::createInstance(QMUserDataLocal::getInstance());
    QMAppConfig config = QMAppConfig::current();
    config.apiDomain = server->baseUrl();
    QMAppConfig::setCurrent(config);
  }

  std::string folder;
  std::unique_ptr<qmserver::GameServer> server;
  zdsh_HttpRequestData request;  // the frame's request, for the bare transfers
  double bareSingle = 0;         // seconds of one bare transfer, last measured
  double bareHundred = 0;        // seconds of 100 bare transfers in flight
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start, int64_t iterations) {
  return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(iterations);
}

// Steps frames (which deliver the client's answers) until `answered` reaches n.
void stepUntil(const int& answered, int n) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (answered < n && std::chrono::steady_clock::now() < end) kit::Director::getInstance()->step(0.0f);
}

void sendThroughFrame(int& answered, int& failed) {
  zdsh_defaultHttpRequestArgs args;
  args.path = "/usr/appver/do";
  args.withUser = false;
  args.onError = [&](zdsh_defaultHttpRequestErrorData) {
    ++failed;
    ++answered;
  };
  zdsh_defaultHttpRequest(WidgetNameMap{}, args, [&](const picojson::object& root) {
    benchmark::DoNotOptimize(root.size());
    ++answered;
  });
}

size_t discard(char*, size_t size, size_t count, void* bytes) {
  *static_cast<size_t*>(bytes) += size * count;
  return size * count;
}

struct BareTransfer {
  explicit BareTransfer(const zdsh_HttpRequestData& request) : easy(curl_easy_init()) {
    for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  }
  ~BareTransfer() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
  CURL* easy;
  curl_slist* headers = nullptr;
  size_t bytes = 0;
};

void BM_BareCurlGet(benchmark::State& state) {
  Loopback& loopback = Loopback::get();
  size_t bytes = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    BareTransfer transfer(loopback.request);
    curl_easy_perform(transfer.easy);
    bytes = transfer.bytes;
  }
  loopback.bareSingle = secondsSince(start, state.iterations());
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BareCurlGet)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FrameSignedRoundTrip(benchmark::State& state) {
  Loopback& loopback = Loopback::get();
  int answered = 0;
  int failed = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    const int target = answered + 1;
    sendThroughFrame(answered, failed);
    stepUntil(answered, target);
  }
  state.counters["failed"] = failed;
  if (loopback.bareSingle > 0) state.counters["ratio_to_bare"] = secondsSince(start, state.iterations()) / loopback.bareSingle;
}
BENCHMARK(BM_FrameSignedRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareCurlHundredInFlight(benchmark::State& state) {
  Loopback& loopback = Loopback::get();
  const auto start = Clock::now();
  for (auto _ : state) {
    CURLM* multi = curl_multi_init();
    std::vector<std::unique_ptr<BareTransfer>> transfers;
    for (int i = 0; i < 100; ++i) {
      transfers.push_back(std::make_unique<BareTransfer>(loopback.request));
      curl_multi_add_handle(multi, transfers.back()->easy);
    }
    int running = 1;
    while (running > 0) {
      curl_multi_perform(multi, &running);
      if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (auto& t : transfers) curl_multi_remove_handle(multi, t->easy);
    curl_multi_cleanup(multi);
  }
  loopback.bareHundred = secondsSince(start, state.iterations());
}
BENCHMARK(BM_BareCurlHundredInFlight)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameHundredInFlight(benchmark::State& state) {
  Loopback& loopback = Loopback::get();
  int answered = 0;
  int failed = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    const int target = answered + 100;
    for (int i = 0; i < 100; ++i) sendThroughFrame(answered, failed);
    stepUntil(answered, target);
  }
  state.counters["failed"] = failed;
  if (loopback.bareHundred > 0)
    state.counters["ratio_to_bare"] = secondsSince(start, state.iterations()) / loopback.bareHundred;
}
BENCHMARK(BM_FrameHundredInFlight)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
