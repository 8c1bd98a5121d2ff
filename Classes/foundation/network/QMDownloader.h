#pragma once
// Keeps a set of files in the app's cache folder up to date with a web
// server. An info file lists every file with its MD5 digest; the files that
// are missing locally or differ are downloaded one after another, each
// checked against the digest that its answer's "Md5" header gives. One run
// ends with exactly one call of its callback.
//
// Names in the info file come from the server and become paths in the cache
// folder: a name that is empty, absolute, or holds "..", a backslash or a
// NUL is skipped. Every download is written to a temporary file beside its
// target and renamed over it, so a failed write leaves the earlier file.
//
// Answers arrive on the main thread through the kit's HTTP client. The
// downloader must outlive its requests.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QMDownloader {
 public:
  struct FILE_INFO {
    std::string filename;
    int intInfo = 0;
    int64_t longInfo = 0;
    // The expected digest.
    std::string md5;
  };
  enum ERROR_CODE {
    SUCCEEDED = 0,
    CONNECTION_FAILED = 1,
    HTTP_ERROR = 2,
    INFO_FORMAT_ERROR = 3,
    FILE_WRITE_ERROR = 4,
    // Also for an answer without an "Md5" header: nothing is written then.
    MD5_MISMATCH = 5,
  };
  using StartDownloadCallback = std::function<void(const std::vector<FILE_INFO>& files)>;
  using ProgressCallback = std::function<void(const std::string& filename)>;
  using Callback = std::function<void(ERROR_CODE code)>;

  void setInfoFileURL(const std::string& url) { infoFileURL = url; }
  void setDownloadURL(const std::string& url) { downloadURL = url; }
  void setStartDownloadCallback(StartDownloadCallback callback) { startDownloadCallback = std::move(callback); }
  void setProgressCallback(ProgressCallback callback) { progressCallback = std::move(callback); }

  // Fetches the info file, queues what is missing or differs and downloads
  // the queue. Does nothing unless both addresses are set.
  void load(Callback callback);
  // Downloads the queue, first entry first.
  void doQueue(Callback callback);
  const std::vector<FILE_INFO>& getQueue() const { return queue; }

  // False for a name that must not become a path in the cache folder.
  static bool isSafeFileName(const std::string& name);

 private:
  void onInfoFile(bool succeeded, long status, const std::string& body, const Callback& callback);
  void onDownload(const std::string& filename, bool succeeded, long status, const std::string& body,
                  const std::string& rawHeaders, const Callback& callback);
  bool isUpToDate(const FILE_INFO& info) const;

  std::string infoFileURL;
  std::string downloadURL;
  StartDownloadCallback startDownloadCallback;
  ProgressCallback progressCallback;
  std::vector<FILE_INFO> queue;
};
