#pragma once
// The user-data store over one JSON object kept in an encrypted file of the
// writable folder, with a backup copy of the previous save. A defaults
// document (a plain file or an entry of the data archive) supplies every key
// a new player starts with; the saved members override and extend it.
//
// Files beside the user file "U": "UB" the previous save, "U.new" a save in
// progress, "U.unreadable" (then ".unreadable.2", ...) a user or backup file
// that could not be read: it is set aside untouched and the store never
// rotates or deletes it.
//
// A save of a document the user file still holds writes nothing, and a load
// while the user file (and the defaults' archive) are as the store left them
// gives the document back without reading them: the store knows them by
// their stamps (kit::FileStamp), so a rewrite by someone else of the same
// size within one tick of the file system's clock can go unseen.
#include <ctime>
#include <functional>
#include <memory>
#include <picojson.h>
#include <string>
#include <vector>

#include "foundation/services/IQMUserData.h"
#include "kit/FileStamp.h"

class QMUserDataLocal final : public IQMUserData {
 public:
  // Replaces any existing store with a new, empty one; no file is read yet.
  // An encryption key of "" keeps the user file as plain JSON.
  static void createInstance(const std::string& archivePath, const std::string& defaultsFile,
                             const std::string& archivePassword, const std::string& userFilePath,
                             const std::string& encryptionKey);
  // The store, or null after the library's assertion line.
  static QMUserDataLocal* getInstance();
  static bool isInstanceCreated();

  // Without defaults the load stops: the document stays empty and the
  // callback is not called (see lastLoadSucceeded).
  void loadInBackground(Callback callback) override;
  unsigned char* getFileData(size_t* size) override;
  int getInt(const std::string& key) override;
  int64_t getInt64(const std::string& key) override;
  std::string getString(const std::string& key) override;
  bool getBool(const std::string& key) override;
  // References into the caches: they stay valid and follow later sets and loads.
  const StringList& getArray(const std::string& key) override;
  const StringMap& getDictionary(const std::string& key) override;
  void setInt(const std::string& key, int value) override;
  void setInt64(const std::string& key, int64_t value) override;
  void setString(const std::string& key, const std::string& value) override;
  void setBool(const std::string& key, bool value) override;
  void setArray(const std::string& key, const StringList& value) override;
  void setDictionary(const std::string& key, const StringMap& value) override;
  // Writes the new document beside the user file first; only when that
  // write succeeded does the user file become the backup and the new file
  // the user file. The callback is called in every case.
  void saveInBackground(Callback callback) override;
  bool writeToFile(const unsigned char* bytes, size_t length) override;

  // Told the user file's path whenever a save or a write of the user file
  // fails (the callbacks and the game go on as before); the host program
  // counts these so that a run whose data was not kept is not called a
  // success. One observer for the process; an empty one removes it.
  using WriteFailureObserver = std::function<void(const std::string& userFilePath)>;
  static void setWriteFailureObserver(WriteFailureObserver observer);
  // Told of each unreadable user or backup file a load sets aside: its path
  // and the name it now has ("" when it could not be renamed). The game goes
  // on with the backup, or with the defaults when none reads; the host
  // program says so. One observer for the process; an empty one removes it.
  using SetAsideObserver = std::function<void(const std::string& path, const std::string& setAsideAs)>;
  static void setSetAsideObserver(SetAsideObserver observer);
  // Told at the end of each load that read the files (after the files it
  // set aside) what the document was made of: the user file, its backup, or
  // the defaults alone, which make a new player. One observer for the
  // process; an empty one removes it.
  // NOTHING: the user file could not be read at all (a plain store's read
  // failed), so the load did not end.
  enum class LoadedFrom { USER_FILE, BACKUP, DEFAULTS, NOTHING };
  struct LoadReport {
    LoadedFrom from = LoadedFrom::DEFAULTS;
    std::string userFilePath;
    std::string backupFilePath;
    // The user file was missing and its backup was moved into its place,
    // to be read as the user file.
    bool userFileMissing = false;
    std::time_t backupSavedAt = 0;  // when the backup was last written (0: no backup)
  };
  using LoadObserver = std::function<void(const LoadReport& report)>;
  static void setLoadObserver(LoadObserver observer);

  const picojson::object& getRawUserData() const { return document_; }
  // Replaces the whole document.
  void setRawData(const picojson::object& document);
  // Whether the last load found its defaults and ran to its end.
  bool lastLoadSucceeded() const { return lastLoadSucceeded_; }
  const std::string& getUserFilePath() const { return userFilePath_; }
  const std::string& getBackupFilePath() const { return backupFilePath_; }

  void updateSignature() {}
  bool checkSignature() { return true; }

 private:
  QMUserDataLocal(const std::string& archivePath, const std::string& defaultsFile,
                  const std::string& archivePassword, const std::string& userFilePath,
                  const std::string& encryptionKey);
  // False when no defaults bytes could be read.
  bool readDefaults(std::string& text) const;
  // The saved document of a path, or false when it is no JSON object.
  bool readSaved(const std::string& path, picojson::object& out, bool* unreadable) const;
  void setAside(const std::string& path) const;
  bool writeNewFile(const std::string& path, const std::string& text) const;
  void refreshCaches();
  const picojson::value& member(const std::string& key) const;
  // The document's text as qm_serializeJSON writes it, from the members'
  // texts kept since their last change; valid until the next call.
  const std::string& serializedDocument();
  // A member changed: its kept text goes, and the document is no longer
  // the one the user file holds.
  void changed(const std::string& key) {
    memberTexts_.erase(key);
    inFile_ = false;
  }
  // Whether the user file still holds exactly the document, as this store
  // wrote it: a save of the same document then writes nothing, and a load
  // would give it back unchanged.
  bool fileHoldsDocument() const { return inFile_ && userFileUnchanged(); }
  // Whether the user file is still the one this store last wrote.
  bool userFileUnchanged() const;
  // Forgets what the user file holds (it is read, or written by others).
  void forgetFile() { written_ = inFile_ = false; }
  // Whether a load now would give the document back unchanged: the user file
  // holds it, the defaults come from the same archive file as at the last
  // load, and the document has every key of those defaults.
  bool loadWouldKeepDocument() const;

  std::string archivePath_;
  std::string defaultsFile_;
  std::string archivePassword_;
  std::string userFilePath_;
  std::string backupFilePath_;
  std::string encryptionKey_;
  picojson::object document_;
  // Each member's serialised text ("key":value), kept from one save to the
  // next while the member is unchanged: a save serialises only what changed.
  std::unordered_map<std::string, std::string> memberTexts_;
  std::string documentText_;  // the text being saved, its buffer reused
  std::unordered_map<std::string, StringList> listCache_;
  std::unordered_map<std::string, StringMap> dictionaryCache_;
  bool lastLoadSucceeded_ = false;
  // What the store knows of the user file: written_ once this store wrote
  // savedText_ there and the file had userFileStamp_ just after (until a
  // load or another write), inFile_ while the document is also unchanged
  // since (documentText_ is the next save's buffer). The archive's stamp and
  // the defaults' keys are those of the last load that read them.
  bool written_ = false;
  bool inFile_ = false;
  kit::FileStamp userFileStamp_;
  std::string savedText_;
  bool defaultsKnown_ = false;
  kit::FileStamp archiveStamp_;
  std::vector<std::string> defaultKeys_;

  static std::unique_ptr<QMUserDataLocal> instance_;
};
