/*
 * Updates local files through a chain of HTTP answers. load fetches the info file, onInfoFile
 * turns it into the queue, doQueue requests the first entry, and onDownload stores and checks the
 * file, removes the entry and calls doQueue again. So one file is requested at a time, and an
 * empty queue ends the run with success. A failed step ends the run with its code and leaves the
 * remaining entries in the queue.
 */
#include "foundation/network/QMDownloader.h"

#include <picojson.h>

#include <utility>

#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/QMUtils.h"
#include "kit/AtomicFile.h"
#include "kit/FileUtils.h"
#include "kit/Log.h"
#include "kit/network/HttpClient.h"
#include "kit/network/HttpResponse.h"

namespace {

using Answer = std::function<void(bool succeeded, long status, const std::string& body, const std::string& headers)>;

// Turns the client's response into plain values. A missing response is passed on as not succeeded
// with status -1, so the callers need no null check.
void get(const std::string& url, Answer answer) {
  using kit::network::HttpRequest;
  auto* request = new HttpRequest();
  request->setRequestType(HttpRequest::Type::GET);
  request->setUrl(url);
  request->setResponseCallback(
      [answer = std::move(answer)](kit::network::HttpClient*, kit::network::HttpResponse* response) {
        if (!response) {
          answer(false, -1, "", "");
          return;
        }
        const auto* body = response->getResponseData();
        const auto* headers = response->getResponseHeader();
        answer(response->isSucceed(), response->getResponseCode(), std::string(body->begin(), body->end()),
               std::string(headers->begin(), headers->end()));
      });
  kit::network::HttpClient::getInstance()->send(request);
  request->release();
}

// The code of an answer that is no success; SUCCEEDED for a status of 200.
QMDownloader::ERROR_CODE answerError(bool succeeded, long status) {
  // The transport result is tested first, so the status counts only for a request that succeeded.
  // Any status other than 200 is an error, 204 included.
  if (!succeeded) return QMDownloader::CONNECTION_FAILED;
  return status == 200 ? QMDownloader::SUCCEEDED : QMDownloader::HTTP_ERROR;
}

void finish(const QMDownloader::Callback& callback, QMDownloader::ERROR_CODE code) {
  if (callback) callback(code);
}

}  // namespace

// ".." is refused anywhere in the name, so "a..b" fails too, while a relative name with a folder
// such as "img/a.png" passes.
bool QMDownloader::isSafeFileName(const std::string& name) {
  return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// When an address is missing, the callback is not called either.
void QMDownloader::load(Callback callback) {
  if (infoFileURL.empty() || downloadURL.empty()) return;
  get(infoFileURL, [this, callback](bool succeeded, long status, const std::string& body, const std::string&) {
    onInfoFile(succeeded, status, body, callback);
  });
}

void QMDownloader::onInfoFile(bool succeeded, long status, const std::string& body, const Callback& callback) {
  if (const ERROR_CODE code = answerError(succeeded, status); code != SUCCEEDED) {
    finish(callback, code);
    return;
  }
  picojson::array entries;
  if (qm_parseJSON(entries, body) != 0) {
    finish(callback, INFO_FORMAT_ERROR);
    return;
  }
  // Cleared only once the info file has been parsed, so a failed fetch or a malformed file leaves
  // the earlier queue as it was.
  queue.clear();
  for (const auto& entry : entries) {
    const std::vector<std::string> values = qm_getStringArrayFromJSONValue(entry);
    // An entry needs name, two numbers and digest, in that order; shorter ones are passed over and
    // further values ignored.
    if (values.size() < 4) continue;
    FILE_INFO info;
    info.filename = values[0];
    info.intInfo = qm_stoir(values[1], 0);
    info.longInfo = qm_stoi64r(values[2], 0);
    info.md5 = values[3];
    if (!isSafeFileName(info.filename)) {
      // The refused name is logged percent-encoded, since it is text from the server.
      kit::log("QMDownloader: skipped the file name \"%s\"", qm_urlEncode(info.filename).c_str());
      continue;
    }
    if (!isUpToDate(info)) queue.push_back(info);
  }
  // The listener gets a copy, so its list stays intact if the queue changes during the call. It is
  // called for an empty queue as well.
  if (startDownloadCallback) startDownloadCallback(std::vector<FILE_INFO>(queue));
  doQueue(callback);
}

// Looks in the cache folder first and then where the file utilities find the name. A cached file
// that differs is not followed by a second look elsewhere. The digests are compared as text, so
// letter case matters.
bool QMDownloader::isUpToDate(const FILE_INFO& info) const {
  const kit::FileUtils* files = kit::FileUtils::getInstance();
  std::string path = QMPlatformUtils::getCachePath() + info.filename;
  if (!files->isFileExist(path)) {
    path = files->fullPathForFilename(info.filename);
    if (path.empty() || !files->isFileExist(path)) return false;
  }
  // A digest that cannot be computed counts as a differing file.
  const std::string digest = QMPlatformUtils::md5(path);
  return !digest.empty() && digest == info.md5;
}

// The name is copied into the answer's handler because next refers into the queue, which may have
// changed by the time the answer arrives. For the same reason the progress callback must not alter
// the queue: next is read again after it.
void QMDownloader::doQueue(Callback callback) {
  if (queue.empty()) {
    finish(callback, SUCCEEDED);
    return;
  }
  const FILE_INFO& next = queue.front();
  if (progressCallback) progressCallback(next.filename);
  get(downloadURL + "?filename=" + qm_urlEncode(next.filename) + "&md5=" + qm_urlEncode(next.md5),
      [this, name = next.filename, callback](bool succeeded, long status, const std::string& body,
                                             const std::string& headers) {
        onDownload(name, succeeded, status, body, headers, callback);
      });
}

// The digest is taken from the file as written, not from the body in memory, and compared with the
// answer's header rather than with the info file's digest.
void QMDownloader::onDownload(const std::string& filename, bool succeeded, long status, const std::string& body,
                              const std::string& rawHeaders, const Callback& callback) {
  if (const ERROR_CODE code = answerError(succeeded, status); code != SUCCEEDED) {
    finish(callback, code);
    return;
  }
  const QMStringMap headers = qm_parseHttpHeaders(rawHeaders);
  const auto digest = headers.find("Md5");
  // Without the server's digest the body cannot be checked: the earlier file
  // stays.
  if (digest == headers.end() || digest->second.empty()) {
    finish(callback, MD5_MISMATCH);
    return;
  }
  const std::string path = QMPlatformUtils::getCachePath() + filename;
  if (!kit::writeFileAtomically(path, body)) {
    finish(callback, FILE_WRITE_ERROR);
    return;
  }
  // A download that differs from the server's digest stays written; the next
  // load finds it differing from the info file and fetches it again.
  if (QMPlatformUtils::md5(path) != digest->second) {
    finish(callback, MD5_MISMATCH);
    return;
  }
  // Another load may have rebuilt the queue while this answer was on its way, so the first entry
  // is removed only if it is still this file.
  if (!queue.empty() && queue.front().filename == filename) queue.erase(queue.begin());
  doQueue(callback);
}
