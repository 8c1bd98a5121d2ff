#include "kit/RemoteAssetManager.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "kit/AtomicFile.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/FileUtils.h"
#include "kit/Log.h"
#include "kit/Md5.h"
#include "kit/Scheduler.h"

namespace kit {

using Code = RemoteAssetEvent::EventCode;

// What the manager and its worker share. `manager` is touched on the main
// thread only; the rest under the mutex or atomically.
struct RemoteAssetManager::Shared {
  RemoteAssetManager* manager = nullptr;  // null once the manager is gone
  std::string eventName;
  std::atomic<bool> cancel{false};
  std::thread worker;
  std::mutex mutex;
  RemoteManifest remote;             // of the last update that reached its assets
  bool remoteNamedAddress = true;    // its address was its own, not the local one's
  std::vector<std::string> failed;   // its assets that are not in place
  bool canRetry = false;             // the last update ended in UPDATE_FAILED
  Scheduler::AwaitedWork running;    // main thread only: the run under way
};

// One run of the worker: the whole update, or the failed assets again.
struct RemoteAssetManager::Job {
  bool retry = false;
  RemoteManifest local;
  RemoteManifest remote;  // the retry's
  bool remoteNamedAddress = true;
  std::vector<std::string> names;
  std::string storagePath;
  std::string manifestName;
};

namespace {

std::atomic<unsigned> g_serial{0};

// Fetches a URL over HTTP(S); the body goes to the sink piece by piece (the
// sink answers false to stop). False with an error text on a transport
// failure, a status other than 200, a refused sink or a cancel.
bool httpGet(const std::string& url, const std::function<bool(const char*, size_t)>& sink,
             const std::atomic<bool>& cancel, std::string& error) {
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "no HTTP handle";
    return false;
  }
  struct Context {
    const std::function<bool(const char*, size_t)>* sink;
    const std::atomic<bool>* cancel;
  } context{&sink, &cancel};
  auto write = [](char* data, size_t size, size_t count, void* user) -> size_t {
    auto* c = static_cast<Context*>(user);
    return (*c->sink)(data, size * count) ? size * count : 0;
  };
  auto progress = [](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
    return static_cast<Context*>(user)->cancel->load() ? 1 : 0;
  };
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(write));
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(progress));
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    error = curl_easy_strerror(rc);
    return false;
  }
  if (status != 200) {
    error = "HTTP status " + std::to_string(status);
    return false;
  }
  return true;
}

// Downloads one asset into place: a temporary file beside the target,
// checked against the digest, renamed over the target. An asset whose file
// already has the digest is left as it is.
bool fetchAsset(const RemoteManifest& manifest, const std::string& name, const std::string& storagePath,
                const std::atomic<bool>& cancel, std::string& error) {
  namespace fs = std::filesystem;
  const std::string& md5 = manifest.getAssets().at(name).md5;
  const fs::path target = fs::path(storagePath) / name;
  std::string existing;
  if (md5OfFile(target.string(), existing) && existing == md5) return true;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  static std::atomic<unsigned> counter{0};
  const fs::path temp = target.parent_path() / ("." + target.filename().string() + "." +
                                                std::to_string(++counter) + ".part");
  bool ok = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot write " + temp.filename().string();
      return false;
    }
    Md5 digest;
    ok = httpGet(
        manifest.assetUrl(name),
        [&](const char* data, size_t size) {
          digest.update(data, size);
          return static_cast<bool>(out.write(data, static_cast<std::streamsize>(size)));
        },
        cancel, error);
    out.close();
    if (ok && !out) {
      error = "cannot write " + temp.filename().string();
      ok = false;
    }
    if (ok && digest.hex() != md5) {
      error = "digest mismatch";
      ok = false;
    }
  }
  if (ok && !renameFileDurably(temp.string(), target.string())) {
    error = "cannot rename into place";
    ok = false;
  }
  if (!ok) fs::remove(temp, ec);
  return ok;
}

}  // namespace

void RemoteAssetManager::run(std::shared_ptr<Shared> shared, std::unique_ptr<Job> job) {
  std::string error;
  RemoteManifest remote = job->remote;
  bool namedAddress = job->remoteNamedAddress;
  std::vector<std::string> names = job->names;
  if (!job->retry) {
    std::string text;
    if (!httpGet(
            job->local.getRemoteManifestUrl(),
            [&](const char* data, size_t size) {
              text.append(data, size);
              return true;
            },
            shared->cancel, error)) {
      post(shared, Code::ERROR_DOWNLOAD_MANIFEST, "", error, 0, true);
      return;
    }
    if (!remote.parse(text, false)) {
      post(shared, Code::ERROR_PARSE_MANIFEST, "", "not a manifest", 0, true);
      return;
    }
    namedAddress = !remote.getRemoteManifestUrl().empty();
    if (!namedAddress) remote.setRemoteManifestUrl(job->local.getRemoteManifestUrl());
    if (remote.getVersion() == job->local.getVersion()) {
      post(shared, Code::ALREADY_UP_TO_DATE, "", "", 100, true);
      return;
    }
    post(shared, Code::NEW_VERSION_FOUND, "", "", 0, false);
    names = remote.changedSince(job->local);
    // An unchanged asset whose file the storage folder lacks (the folder was
    // emptied) is fetched as well.
    for (const auto& [name, asset] : remote.getAssets()) {
      std::error_code missing;
      if (std::find(names.begin(), names.end(), name) == names.end() &&
          !std::filesystem::exists(std::filesystem::path(job->storagePath) / name, missing))
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
  }

  std::error_code ec;
  std::filesystem::create_directories(job->storagePath.empty() ? "." : job->storagePath, ec);
  std::vector<std::string> failed;
  for (size_t i = 0; i < names.size(); ++i) {
    if (shared->cancel) return;
    if (fetchAsset(remote, names[i], job->storagePath, shared->cancel, error)) {
      post(shared, Code::ASSET_UPDATED, names[i], "", 0, false);
    } else {
      if (shared->cancel) return;
      failed.push_back(names[i]);
      post(shared, Code::ERROR_UPDATING, names[i], error, 0, false);
    }
    post(shared, Code::UPDATE_PROGRESSION, names[i], "", static_cast<float>(i + 1) * 100.0f / names.size(),
         false);
  }
  // A remote manifest that named no address of its own is stored without
  // one, so the stored copy goes on following the package's address (the
  // server the app is given now) rather than the one of this update.
  RemoteManifest stored = remote;
  if (!namedAddress) stored.setRemoteManifestUrl("");
  const bool written =
      failed.empty() && writeFileAtomically(job->storagePath + job->manifestName, stored.toJson());
  if (failed.empty() && !written) error = "cannot write " + job->manifestName;
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->remote = remote;
    shared->remoteNamedAddress = namedAddress;
    shared->failed = failed;
    shared->canRetry = !written;
  }
  if (written)
    post(shared, Code::UPDATE_FINISHED, "", "", 100, true);
  else
    post(shared, Code::UPDATE_FAILED, "", failed.empty() ? error : std::to_string(failed.size()) + " failed", 100,
         true);
}

RemoteAssetManager::RemoteAssetManager(const std::string& manifestFile, const std::string& storagePath)
    : storagePath_(storagePath), shared_(std::make_shared<Shared>()) {
  if (!storagePath_.empty() && storagePath_.back() != '/') storagePath_ += '/';
  manifestName_ = std::filesystem::path(manifestFile).filename().string();
  eventName_ = "kit_remote_assets_" + std::to_string(++g_serial);
  shared_->manager = this;
  shared_->eventName = eventName_;
  // The copy of the last complete update, else the package's. A stored
  // copy without an address of its own takes the package's.
  FileUtils* files = FileUtils::getInstance();
  std::string text;
  RemoteManifest package;
  const bool hasPackage = files->readFile(manifestFile, text) && package.parse(text, true);
  if (!manifestName_.empty() && files->readFile(storagePath_ + manifestName_, text) && local_.parse(text, false)) {
    if (local_.getRemoteManifestUrl().empty() && hasPackage)
      local_.setRemoteManifestUrl(package.getRemoteManifestUrl());
    hasLocal_ = !local_.getRemoteManifestUrl().empty();
  }
  if (!hasLocal_ && hasPackage) {
    local_ = package;
    hasLocal_ = true;
  }
}

RemoteAssetManager* RemoteAssetManager::create(const std::string& manifestFile, const std::string& storagePath) {
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto* m = new RemoteAssetManager(manifestFile, storagePath);
  m->autorelease();
  return m;
}

RemoteAssetManager::~RemoteAssetManager() {
  shared_->manager = nullptr;
  shared_->cancel = true;
  if (shared_->worker.joinable()) shared_->worker.join();
  // A cancelled run sends no last event.
  shared_->running.reset();
}

std::vector<std::string> RemoteAssetManager::getFailedAssets() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->failed;
}

void RemoteAssetManager::update() {
  if (busy_) return;
  if (!hasLocal_) {
    busy_ = true;
    post(shared_, Code::ERROR_NO_LOCAL_MANIFEST, "", "no local manifest", 0, true);
    return;
  }
  auto job = std::make_unique<Job>();
  job->local = local_;
  start(std::move(job));
}

void RemoteAssetManager::downloadFailedAssets() {
  if (busy_) return;
  auto job = std::make_unique<Job>();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->canRetry) return;
    job->remote = shared_->remote;
    job->remoteNamedAddress = shared_->remoteNamedAddress;
    job->names = shared_->failed;
  }
  job->retry = true;
  start(std::move(job));
}

void RemoteAssetManager::start(std::unique_ptr<Job> job) {
  // The last run has sent its last event, so it has ended or is about to.
  if (shared_->worker.joinable()) shared_->worker.join();
  busy_ = true;
  job->storagePath = storagePath_;
  job->manifestName = manifestName_;
  shared_->running = Director::getInstance()->getScheduler()->awaitWork("the asset download's next step");
  shared_->worker = std::thread(run, shared_, std::move(job));
}

void RemoteAssetManager::post(const std::shared_ptr<Shared>& shared, RemoteAssetEvent::EventCode code,
                              const std::string& assetId, const std::string& message, float percent, bool last) {
  Director::getInstance()->getScheduler()->runOnMainThread([shared, code, assetId, message, percent, last] {
    RemoteAssetManager* manager = shared->manager;
    if (!manager) return;
    RemoteAssetEvent event(shared->eventName, manager, code);
    event.assetId_ = assetId;
    event.message_ = message;
    event.percent_ = percent;
    // The run ends with its last event, before the listeners hear it: one
    // of them may start the next run.
    // A run that goes on is awaited afresh from each event: what it is
    // awaited for is its next step.
    if (last) {
      shared->running.reset();
    } else if (manager->busy_) {
      shared->running = Director::getInstance()->getScheduler()->awaitWork("the asset download's next step");
    }
    manager->deliver(event, last);
  });
}

void RemoteAssetManager::deliver(RemoteAssetEvent& event, bool last) {
  // A listener may drop the last reference.
  retain();
  if (last) {
    busy_ = false;
    if (event.getEventCode() == Code::UPDATE_FINISHED) {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      local_ = shared_->remote;
      hasLocal_ = true;
    }
  }
  Director::getInstance()->getEventDispatcher()->dispatchEvent(event);
  release();
}

EventListenerRemoteAssets* EventListenerRemoteAssets::create(RemoteAssetManager* manager,
                                                             std::function<void(RemoteAssetEvent*)> callback) {
  if (!manager) return nullptr;
  auto* l = new EventListenerRemoteAssets(manager->getEventName());
  l->onEvent = [callback = std::move(callback)](EventCustom* event) {
    if (callback) callback(static_cast<RemoteAssetEvent*>(event));
  };
  l->autorelease();
  return l;
}

}  // namespace kit
