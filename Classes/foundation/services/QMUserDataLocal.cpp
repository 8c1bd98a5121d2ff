/*
 * Holds the player's data as one JSON object and moves it between memory, the user file and its
 * backup. A load lays the saved members over the defaults and falls back to the backup; a save
 * writes a new file and then rotates the names. The setters drop the kept text of the member they
 * change, so the next save serialises just what is new. File stamps and the last saved text let a
 * load or save be skipped when it would change nothing. The observers belong to the process, not
 * to the instance, and outlive a replaced store.
 */
#include "foundation/services/QMUserDataLocal.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/QMUtils.h"
#include "foundation/bridges/QMCrypto.h"
#include "foundation/utils/QMUtilsJson.h"
#include "kit/AssetReader.h"
#include "kit/AtomicFile.h"
#include "kit/FileUtils.h"
#include "kit/Log.h"

std::unique_ptr<QMUserDataLocal> QMUserDataLocal::instance_;

namespace {

// Gives getArray something to refer to when neither the document nor the cache has the key.
const IQMUserData::StringList& emptyList() {
  static const IQMUserData::StringList list;
  return list;
}

const IQMUserData::StringMap& emptyMap() {
  static const IQMUserData::StringMap map;
  return map;
}

// Uses the error_code overload, so a path that cannot be examined counts as absent instead of
// throwing.
bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The observers of failed writes and of files set aside; a save or a load
// may run off the main thread.
struct Observers {
  std::mutex mutex;
  QMUserDataLocal::WriteFailureObserver writeFailure;
  QMUserDataLocal::SetAsideObserver setAside;
  QMUserDataLocal::LoadObserver load;
};

Observers& observers() {
  static Observers o;
  return o;
}

void reportWriteFailure(const std::string& path) {
  Observers& o = observers();
  // The lock is held during the call. An observer must therefore not set an observer, nor start a
  // load or save that reports, on the same thread: the mutex is not recursive and would deadlock.
  std::lock_guard<std::mutex> lock(o.mutex);
  if (o.writeFailure) o.writeFailure(path);
}

void reportSetAside(const std::string& path, const std::string& setAsideAs) {
  Observers& o = observers();
  std::lock_guard<std::mutex> lock(o.mutex);
  if (o.setAside) o.setAside(path, setAsideAs);
}

void reportLoad(const QMUserDataLocal::LoadReport& report) {
  Observers& o = observers();
  std::lock_guard<std::mutex> lock(o.mutex);
  if (o.load) o.load(report);
}

// When the file was last written; 0 when it cannot tell.
std::time_t writtenAt(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mtime : 0;
}

}  // namespace

// Waits for a running observer to finish, so once this returns the replaced one is neither running
// nor called again. The other two setters work the same way.
void QMUserDataLocal::setLoadObserver(LoadObserver observer) {
  Observers& o = observers();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.load = std::move(observer);
}

void QMUserDataLocal::setWriteFailureObserver(WriteFailureObserver observer) {
  Observers& o = observers();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.writeFailure = std::move(observer);
}

void QMUserDataLocal::setSetAsideObserver(SetAsideObserver observer) {
  Observers& o = observers();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.setAside = std::move(observer);
}

// Pointers to the old store and references into its caches end here.
void QMUserDataLocal::createInstance(const std::string& archivePath, const std::string& defaultsFile,
                                     const std::string& archivePassword,
                                     const std::string& userFilePath, const std::string& encryptionKey) {
  instance_.reset();
  instance_.reset(
      new QMUserDataLocal(archivePath, defaultsFile, archivePassword, userFilePath, encryptionKey));
}

QMUserDataLocal* QMUserDataLocal::getInstance() {
  if (!instance_) kit::log("%s", "[QMAssert]\nyou must call createInstance() first.");
  return instance_.get();
}

bool QMUserDataLocal::isInstanceCreated() { return instance_ != nullptr; }

QMUserDataLocal::QMUserDataLocal(const std::string& archivePath, const std::string& defaultsFile,
                                 const std::string& archivePassword, const std::string& userFilePath,
                                 const std::string& encryptionKey)
    : archivePath_(archivePath),
      defaultsFile_(defaultsFile),
      archivePassword_(archivePassword),
      userFilePath_(userFilePath),
      backupFilePath_(userFilePath + "B"),
      encryptionKey_(encryptionKey) {}

bool QMUserDataLocal::readDefaults(std::string& text) const {
  // An empty file gives no defaults either.
  kit::DataFileOptions options;
  options.emptyFileIsMissing = true;
  options.emptyEntryIsMissing = true;
  return kit::readArchiveOrFile(archivePath_, archivePassword_, defaultsFile_, text, options);
}

// A false result has two meanings. With *unreadable set, the plain file could not be read at all;
// otherwise its content did not parse. An encrypted store never sets the flag, so there each
// failure counts as content that did not parse.
bool QMUserDataLocal::readSaved(const std::string& path, picojson::object& out,
                                bool* unreadable) const {
  *unreadable = false;
  std::string text;
  if (!encryptionKey_.empty()) {
    text = QMCrypto::getStringFromAES256File(path, encryptionKey_);
  } else if (!kit::FileUtils::getInstance()->readFile(path, text)) {
    *unreadable = true;
    return false;
  }
  return qm_parseStoredJSONObject(text, out);
}

void QMUserDataLocal::setAside(const std::string& path) const {
  if (!exists(path)) return;
  std::string target = path + ".unreadable";
  // Takes the first free name so that an earlier file is not overwritten: with ".unreadable" and
  // ".unreadable.2" present, the target is ".unreadable.3".
  for (int n = 2; exists(target); ++n) target = path + ".unreadable." + std::to_string(n);
  const std::string name = std::filesystem::path(target).filename().string();
  if (kit::renameFileDurably(path, target)) {
    kit::log("QMUserDataLocal: an unreadable user-data file was set aside as %s", name.c_str());
    reportSetAside(path, name);
  } else {
    kit::log("QMUserDataLocal: an unreadable user-data file could not be set aside");
    reportSetAside(path, "");
  }
}

// Assigns into the existing entries and empties those whose key is gone. Erasing them would leave
// references returned by getArray and getDictionary dangling.
void QMUserDataLocal::refreshCaches() {
  for (auto& [key, list] : listCache_) {
    auto it = document_.find(key);
    list = it == document_.end() ? StringList() : qm_getStringArrayFromJSONValue(it->second);
  }
  for (auto& [key, map] : dictionaryCache_) {
    auto it = document_.find(key);
    map = it == document_.end() ? StringMap() : qm_getStringUnorderedMapFromJSONValue(it->second);
  }
}

// A file that cannot be stamped counts as changed, which leads to an extra read or write rather
// than a skipped one.
bool QMUserDataLocal::userFileUnchanged() const {
  kit::FileStamp now;
  return written_ && kit::FileStamp::of(userFilePath_, now) && now == userFileStamp_;
}

bool QMUserDataLocal::loadWouldKeepDocument() const {
  if (!defaultsKnown_ || !fileHoldsDocument()) return false;
  kit::FileStamp now;
  if (!kit::FileStamp::of(archivePath_, now) || now != archiveStamp_) return false;
  // setRawData may have installed a document without some default key. A real load would bring
  // that key back, so the shortcut must not be taken then.
  for (const std::string& key : defaultKeys_)
    if (document_.find(key) == document_.end()) return false;
  return true;
}

void QMUserDataLocal::loadInBackground(Callback callback) {
  if (loadWouldKeepDocument()) {
    // Defaults and user file are those the document was made of and saved
    // to: reading and decrypting them again would give it back as it is.
    lastLoadSucceeded_ = true;
    if (callback) callback();
    return;
  }
  // Everything is reset before the first step that can fail, so a load that stops early leaves no
  // old members behind, and references already handed out show empty values.
  lastLoadSucceeded_ = false;
  forgetFile();
  document_.clear();
  memberTexts_.clear();
  refreshCaches();

  // The archive is stamped before it is read: a change during the read
  // makes the next load read again.
  defaultsKnown_ = !archivePath_.empty() && kit::FileStamp::of(archivePath_, archiveStamp_);
  std::string defaults;
  if (!readDefaults(defaults)) {
    defaultsKnown_ = false;
    return;
  }
  qm_parseStoredJSONObject(defaults, document_);
  // Collected before the saved members are laid over the document, so these are the keys of the
  // defaults alone.
  defaultKeys_.clear();
  for (const auto& member : document_) defaultKeys_.push_back(member.first);

  // Existence and time are taken now because the rename below may move the backup away from this
  // path.
  const bool backupExisted = exists(backupFilePath_);
  LoadReport report;
  report.userFilePath = userFilePath_;
  report.backupFilePath = backupFilePath_;
  if (backupExisted) report.backupSavedAt = writtenAt(backupFilePath_);
  bool backupMoved = false;
  // This is the state left when a save stops between its two renames: the old user file is already
  // the backup and nothing has taken its place.
  if (!exists(userFilePath_) && backupExisted) {
    report.userFileMissing = true;
    backupMoved = kit::renameFileDurably(backupFilePath_, userFilePath_);
  }

  if (exists(userFilePath_)) {
    picojson::object saved;
    bool unreadable = false;
    bool ok = readSaved(userFilePath_, saved, &unreadable);
    // Moving the file away also protects the backup: the next save finds no user file to rotate
    // and so does not replace the backup with unusable content.
    if (!ok) setAside(userFilePath_);
    // The load ends here with only the defaults in the document, lastLoadSucceeded_ still false
    // and the callback not called.
    if (unreadable) {
      report.from = LoadedFrom::NOTHING;
      reportLoad(report);
      refreshCaches();
      return;
    }
    if (ok) report.from = backupMoved ? LoadedFrom::BACKUP : LoadedFrom::USER_FILE;
    // After a move the backup is the very file that just failed, so there is no second one to try.
    if (!ok && backupExisted && !backupMoved) {
      ok = readSaved(backupFilePath_, saved, &unreadable);
      if (!ok) setAside(backupFilePath_);
      if (ok) report.from = LoadedFrom::BACKUP;
    }
    if (ok)
      for (auto& [key, value] : saved) document_[key] = std::move(value);
  }
  reportLoad(report);
  refreshCaches();
  updateSignature();
  lastLoadSucceeded_ = true;
  // Called last, when the caches follow the document again, so the callback reads the loaded
  // values.
  if (callback) callback();
}

// The plain branch leaves the flush of the folder to the caller, so whoever calls this must do it
// after the renames, as saveInBackground does.
bool QMUserDataLocal::writeNewFile(const std::string& path, const std::string& text) const {
  if (!encryptionKey_.empty()) return QMCrypto::writeFileWithAES256FromString(text, path, encryptionKey_);
  return kit::writeFileAtomically(path, text, kit::FolderFlush::byCaller);
}

void QMUserDataLocal::saveInBackground(Callback callback) {
  if (checkSignature()) {
    // A document the user file already holds is not written again (nor is
    // the backup turned over for it).
    if (fileHoldsDocument()) {
      if (callback) callback();
      return;
    }
    const std::string& text = serializedDocument();
    // Catches changes that cancel out: setting 5 to 6 and back to 5 clears inFile_ but yields the
    // saved text again. Restoring inFile_ lets the next save skip the serialising too.
    if (text == savedText_ && userFileUnchanged()) {
      inFile_ = true;
      if (callback) callback();
      return;
    }
    // Dropped before the files are touched, so a save that fails halfway cannot make a later one
    // believe the document is stored.
    forgetFile();
    const std::string newPath = userFilePath_ + ".new";
    bool ok = writeNewFile(newPath, text);
    // The user file becomes the backup in one step, replacing the backup
    // before it: there is no moment without a backup.
    if (ok && exists(userFilePath_)) ok = std::rename(userFilePath_.c_str(), backupFilePath_.c_str()) == 0;
    // Until this rename is done there is no user file, and a load would take the backup.
    if (ok) ok = std::rename(newPath.c_str(), userFilePath_.c_str()) == 0;
    // One flush of the folder makes the new file's rename and both of these
    // durable; the file's bytes were flushed before its rename.
    kit::syncFolderOf(userFilePath_);
    if (ok && kit::FileStamp::of(userFilePath_, userFileStamp_)) {
      // The swap avoids a copy and leaves the old buffer for the next save. The reference text now
      // names the previous saved text and must not be used below. If the stamp fails, the save
      // still counts as done, but the next one writes again.
      savedText_.swap(documentText_);
      written_ = inFile_ = true;
    }
    if (!ok) {
      std::error_code ec;
      std::filesystem::remove(newPath, ec);
      kit::log("QMUserDataLocal: the user data could not be saved");
      reportWriteFailure(userFilePath_);
    }
  }
  if (callback) callback();
}

// Relies on memberTexts_ holding no outdated text, so code that alters document_ has to call
// changed or clear the kept texts.
const std::string& QMUserDataLocal::serializedDocument() {
  // The members' texts, then one copy of them into the text kept for the
  // saves: no growing copies, and no new buffer of the document's size.
  std::vector<const std::string*> texts;
  texts.reserve(document_.size());
  // Two braces and one comma per member, one more than needed: three members reserve 5 where 4 are
  // used.
  size_t size = 2 + document_.size();
  for (const auto& [key, value] : document_) {
    auto kept = memberTexts_.find(key);
    if (kept == memberTexts_.end()) kept = memberTexts_.emplace(key, qm_serializeJSONMember(key, value)).first;
    // Pointers to these strings stay good while later members are added, since an unordered_map
    // does not move its elements when it rehashes.
    texts.push_back(&kept->second);
    size += kept->second.size();
  }
  std::string& text = documentText_;
  text.clear();
  text.reserve(size);
  text += '{';
  for (const std::string* member : texts) {
    if (text.size() > 1) text += ',';
    text += *member;
  }
  text += '}';
  return text;
}

// Returns the file's bytes as stored, still encrypted if the store has a key. The caller owns the
// buffer and frees it with delete[]. Null means the read failed; an empty file gives a buffer with
// size 0.
unsigned char* QMUserDataLocal::getFileData(size_t* size) {
  if (size) *size = 0;
  std::string bytes;
  if (!kit::FileUtils::getInstance()->readFile(userFilePath_, bytes)) return nullptr;
  auto* buffer = new unsigned char[bytes.size() ? bytes.size() : 1];
  std::memcpy(buffer, bytes.data(), bytes.size());
  if (size) *size = bytes.size();
  return buffer;
}

// Writes the bytes unchanged, without encrypting them or turning over the backup. The document in
// memory stays as it was until the next load, which has to read the file because forgetFile ends
// the shortcut.
bool QMUserDataLocal::writeToFile(const unsigned char* bytes, size_t length) {
  if (!bytes && length > 0) return false;
  std::string data(reinterpret_cast<const char*>(bytes), length);
  forgetFile();
  if (kit::writeFileAtomically(userFilePath_, data)) return true;
  reportWriteFailure(userFilePath_);
  return false;
}

const picojson::value& QMUserDataLocal::member(const std::string& key) const {
  static const picojson::value null;
  auto it = document_.find(key);
  return it == document_.end() ? null : it->second;
}

int QMUserDataLocal::getInt(const std::string& key) { return qm_getIntFromJSONValue(member(key)); }

int64_t QMUserDataLocal::getInt64(const std::string& key) {
  return qm_getInt64FromJSONValue(member(key));
}

std::string QMUserDataLocal::getString(const std::string& key) {
  return qm_getStringFromJSONValue(member(key));
}

bool QMUserDataLocal::getBool(const std::string& key) { return qm_getBoolFromJSONValue(member(key)); }

// Converts the member on the first request and keeps the list, so later calls return the same
// object. A cached entry whose key has left the document is still returned, emptied by
// refreshCaches.
const IQMUserData::StringList& QMUserDataLocal::getArray(const std::string& key) {
  auto cached = listCache_.find(key);
  auto it = document_.find(key);
  if (it == document_.end()) return cached == listCache_.end() ? emptyList() : cached->second;
  if (cached != listCache_.end()) return cached->second;
  return listCache_.emplace(key, qm_getStringArrayFromJSONValue(it->second)).first->second;
}

const IQMUserData::StringMap& QMUserDataLocal::getDictionary(const std::string& key) {
  auto cached = dictionaryCache_.find(key);
  auto it = document_.find(key);
  if (it == document_.end()) return cached == dictionaryCache_.end() ? emptyMap() : cached->second;
  if (cached != dictionaryCache_.end()) return cached->second;
  return dictionaryCache_.emplace(key, qm_getStringUnorderedMapFromJSONValue(it->second)).first->second;
}

// changed must accompany the assignment, as in each setter here; without it the next save would
// write the member's old text or nothing at all.
void QMUserDataLocal::setInt(const std::string& key, int value) {
  changed(key);
  document_[key] = picojson::value(static_cast<int64_t>(value));
  updateSignature();
}

void QMUserDataLocal::setInt64(const std::string& key, int64_t value) {
  changed(key);
  // Stored as a decimal string, so large values do not depend on how a JSON reader holds numbers.
  document_[key] = picojson::value(std::to_string(value));
  updateSignature();
}

void QMUserDataLocal::setString(const std::string& key, const std::string& value) {
  changed(key);
  document_[key] = picojson::value(value);
  updateSignature();
}

void QMUserDataLocal::setBool(const std::string& key, bool value) {
  changed(key);
  document_[key] = picojson::value(value);
  updateSignature();
}

void QMUserDataLocal::setArray(const std::string& key, const StringList& value) {
  changed(key);
  document_[key] = qm_makeJSONStringArray(value);
  // Assigned in place: references handed out before stay valid.
  listCache_[key] = value;
  updateSignature();
}

void QMUserDataLocal::setDictionary(const std::string& key, const StringMap& value) {
  changed(key);
  document_[key] = qm_makeJSONStringObject(value);
  dictionaryCache_[key] = value;
  updateSignature();
}

// Any member may differ now, so all kept texts go. written_ and savedText_ stay, and a save of a
// document equal to the stored one still writes nothing.
void QMUserDataLocal::setRawData(const picojson::object& document) {
  document_ = document;
  memberTexts_.clear();
  inFile_ = false;
  refreshCaches();
}
