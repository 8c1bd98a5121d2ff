#pragma once
// The remote asset manager: brings a storage folder up to date with a remote
// manifest. It is made from a local manifest file name and the storage
// folder; the local manifest is the copy in the storage folder that the last
// complete update wrote, else the file name resolved through the file
// utilities (the one of the app package).
//
// update() fetches the remote manifest named by the local one on a worker
// thread; when its version text differs it downloads every asset whose
// digest changed or whose file the storage folder lacks, each to a temporary
// file in the storage folder, checks the
// file's MD5 digest and renames it into place. When every asset is in place
// the remote manifest becomes the local one. Events go, on the main thread
// (through the scheduler's main-thread queue, drained by the director's
// frame step), to the custom listeners of this manager (EventListenerRemoteAssets).
// A run counts as work awaited by the director's scheduler
// (Scheduler::AwaitedWork) until its last event has been delivered or the
// manager is gone.
// Downloads use HTTP or HTTPS only and follow no redirect.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/EventListener.h"
#include "kit/Ref.h"
#include "kit/RemoteManifest.h"

namespace kit {

class RemoteAssetManager;

class RemoteAssetEvent : public EventCustom {
 public:
  enum class EventCode {
    ERROR_NO_LOCAL_MANIFEST = 0,
    ERROR_DOWNLOAD_MANIFEST = 1,
    ERROR_PARSE_MANIFEST = 2,
    NEW_VERSION_FOUND = 3,
    ALREADY_UP_TO_DATE = 4,
    UPDATE_PROGRESSION = 5,
    ASSET_UPDATED = 6,
    ERROR_UPDATING = 7,
    UPDATE_FINISHED = 8,
    UPDATE_FAILED = 9,
    // Kept for the numbering: assets are stored as they come, nothing is unpacked.
    ERROR_DECOMPRESS = 10,
  };

  RemoteAssetEvent(const std::string& eventName, RemoteAssetManager* manager, EventCode code)
      : EventCustom(eventName), manager_(manager), code_(code) {}
  EventCode getEventCode() const { return code_; }
  RemoteAssetManager* getAssetManager() const { return manager_; }
  // The asset of ASSET_UPDATED and ERROR_UPDATING.
  const std::string& getAssetId() const { return assetId_; }
  // What went wrong, for the error codes.
  const std::string& getMessage() const { return message_; }
  // Overall: the share of the assets of this update that are done, 0 to 100.
  float getPercent() const { return percent_; }

 private:
  friend class RemoteAssetManager;
  RemoteAssetManager* manager_;
  EventCode code_;
  std::string assetId_;
  std::string message_;
  float percent_ = 0;
};

class RemoteAssetManager : public Ref {
 public:
  static RemoteAssetManager* create(const std::string& manifestFile, const std::string& storagePath);
  ~RemoteAssetManager() override;

  // Starts an update; ignored while one runs. Without a local manifest the
  // only event is ERROR_NO_LOCAL_MANIFEST.
  void update();
  // Downloads again the assets that failed in the last update; ignored while
  // an update runs or when none failed.
  void downloadFailedAssets();
  bool isUpdating() const { return busy_; }
  // Null when there is no local manifest.
  const RemoteManifest* getLocalManifest() const { return hasLocal_ ? &local_ : nullptr; }
  const std::string& getStoragePath() const { return storagePath_; }
  // The names of the assets that failed in the last update.
  std::vector<std::string> getFailedAssets() const;
  // The name of the custom events this manager sends.
  const std::string& getEventName() const { return eventName_; }

 private:
  struct Shared;
  struct Job;
  RemoteAssetManager(const std::string& manifestFile, const std::string& storagePath);
  void start(std::unique_ptr<Job> job);
  // The worker's body.
  static void run(std::shared_ptr<Shared> shared, std::unique_ptr<Job> job);
  // Queues an event for the main thread; `last` ends the run.
  static void post(const std::shared_ptr<Shared>& shared, RemoteAssetEvent::EventCode code,
                   const std::string& assetId, const std::string& message, float percent, bool last);
  void deliver(RemoteAssetEvent& event, bool last);

  std::string manifestName_;
  std::string storagePath_;
  std::string eventName_;
  RemoteManifest local_;
  bool hasLocal_ = false;
  bool busy_ = false;
  std::shared_ptr<Shared> shared_;
};

// Listens to the events of one manager. The listener does not keep the
// manager alive: once the manager is gone its events stop.
class EventListenerRemoteAssets : public EventListenerCustom {
 public:
  static EventListenerRemoteAssets* create(RemoteAssetManager* manager,
                                           std::function<void(RemoteAssetEvent*)> callback);

 private:
  explicit EventListenerRemoteAssets(const std::string& eventName) : EventListenerCustom(eventName) {}
};

}  // namespace kit
