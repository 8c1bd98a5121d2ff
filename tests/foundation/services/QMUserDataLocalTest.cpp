/*
 * Exercises QMUserDataLocal, which merges a saved document over defaults from a file or zip entry
 * and keeps the save before it as a backup. Most tests build a store with create() or reload(),
 * change members, save, and then look at the files, decrypted where a key is used. A load tries
 * the user file, then the backup, then the defaults alone, and sets aside what it cannot read. The
 * single instance and its observers are static, so TearDown resets them. Saves and loads that
 * would change nothing are skipped, which later tests prove with file stamps and by taking the
 * decryption method away.
 */
#include <gtest/gtest.h>

#include <picojson.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bridges/QMCrypto.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/services/QMUserDataLocal.h"
#include "foundation/utils/QMUtilsJson.h"
#include "kit/FileStamp.h"
#include "kit/FileUtils.h"
#include "kit/JniHelper.h"
#include "kit/Log.h"
#include "tests/support/ZipFixture.h"
#include "tests/support/foundation/HostJavaSideFixture.h"

namespace {

namespace fs = std::filesystem;

// Sorted keys and no spaces, so that the text equals what picojson writes for the same document.
const char* const kDefaults = "{\"coin\":100,\"name\":\"\",\"pets\":[\"10000\"],\"tools\":{\"7010\":\"1\"}}";

class QMUserDataLocalTest : public qmtest::HostJavaSideTest {
 protected:
  void SetUp() override {
    HostJavaSideTest::SetUp();
    const auto& m = QMKeyMaterial::deployment();
    key = qm_makeSecretKeyForAES(m.keyArray2, m.xorKey);
    // With an empty key the store writes plain JSON, so the tests of encrypted files would no
    // longer test encryption.
    ASSERT_FALSE(key.empty());
    qmtest::writeFile(tempDir() / "DefaultUserData.json", kDefaults);
  }
  // The observers outlive a test while their lambdas refer to its local variables, so they are
  // cleared before the store is touched again. The last createInstance then replaces the store
  // that points into the test's folder.
  void TearDown() override {
    QMUserDataLocal::setWriteFailureObserver({});
    QMUserDataLocal::setSetAsideObserver({});
    QMUserDataLocal::setLoadObserver({});
    QMUserDataLocal::createInstance("", "", "", "", "");
    HostJavaSideTest::TearDown();
  }
  std::string userPath() const { return (tempDir() / "ODUD").string(); }
  // The backup's name is the user file's name with a B added: ODUD and ODUDB.
  std::string backupPath() const { return userPath() + "B"; }
  // The arguments of createInstance are the archive, the defaults, the archive's password, the
  // user file and the key. With no archive, the defaults are read as a plain file.
  QMUserDataLocal* create(const std::string& withKey) {
    QMUserDataLocal::createInstance("", (tempDir() / "DefaultUserData.json").string(), "", userPath(),
                                    withKey);
    return QMUserDataLocal::getInstance();
  }
  // A new store over the same files, loaded; false when the callback did not run.
  bool reload(const std::string& withKey, QMUserDataLocal** out = nullptr) {
    QMUserDataLocal* store = create(withKey);
    bool called = false;
    // The flag is read as soon as the call returns, so this relies on the callback having run by
    // then, whatever the method's name suggests. A later callback would write to a variable that
    // no longer exists.
    store->loadInBackground([&] { called = true; });
    if (out) *out = store;
    return called;
  }
  // Expects the callback whether or not the file could be written; the tests of failed saves go
  // through here too.
  void save(QMUserDataLocal* store) {
    bool called = false;
    store->saveInBackground([&] { called = true; });
    EXPECT_TRUE(called);
  }
  // Reads with the fixture's key and without the store, so it shows what is on disk and fails to
  // open a file written under another key.
  std::string decrypted(const std::string& path) const { return QMCrypto::getStringFromAES256File(path, key); }
  // A saved document holding the text under "name".
  void saveDocumentNamed(const std::string& name) {
    // Loading first keeps the other members of an existing user file. A call with a new name also
    // turns the files over: after "first" and "second" the user file holds "second" and the backup
    // "first", the state many tests start from.
    QMUserDataLocal* store = nullptr;
    ASSERT_TRUE(reload(key, &store));
    store->setString("name", name);
    save(store);
  }
  std::string key;
};

TEST_F(QMUserDataLocalTest, FirstStartGivesTheDefaults) {
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  EXPECT_TRUE(store->lastLoadSucceeded());
  EXPECT_EQ(picojson::value(store->getRawUserData()).serialize(), kDefaults);
  EXPECT_EQ(store->getInt("coin"), 100);
  EXPECT_EQ(store->getArray("pets"), (std::vector<std::string>{"10000"}));
  EXPECT_EQ(store->getDictionary("tools").at("7010"), "1");
  EXPECT_EQ(store->getString("missing"), "undefined");
  EXPECT_EQ(store->getInt("missing"), 0);
  EXPECT_EQ(store->getInt64("missing"), 0);
  EXPECT_FALSE(store->getBool("missing"));
  // A load by itself writes nothing; the user file appears with the first save.
  EXPECT_FALSE(fs::exists(userPath()));
}

TEST_F(QMUserDataLocalTest, WithoutDefaultsTheLoadStopsAndSaysSo) {
  // A readable user file exists in both cases, and still the load stops: saved data is not used
  // without defaults to lay it over.
  saveDocumentNamed("saved");
  struct Case {
    const char* what;
    bool present;
    const char* bytes;
  } cases[] = {
      {"missing", false, ""},
      {"empty", true, ""},
  };
  for (const auto& c : cases) {
    fs::remove(tempDir() / "DefaultUserData.json");
    if (c.present) qmtest::writeFile(tempDir() / "DefaultUserData.json", c.bytes);
    QMUserDataLocal* store = nullptr;
    // The callback does not run when the load stops, so a caller that waits for it alone learns
    // nothing; lastLoadSucceeded() tells.
    EXPECT_FALSE(reload(key, &store)) << c.what;
    EXPECT_FALSE(store->lastLoadSucceeded()) << c.what;
    EXPECT_TRUE(store->getRawUserData().empty()) << c.what;
  }
}

TEST_F(QMUserDataLocalTest, DefaultsComeFromTheArchiveEntry) {
  auto archive = tempDir() / "arc01.zip";
  // The second entry exists but is empty, which must count as no defaults, just as an empty plain
  // file does.
  ASSERT_TRUE(qmtest::makeZip(archive, {{"DefaultUserData.json", "{\"coin\":7}"}, {"Empty.json", ""}},
                              qmtest::ZipOptions("pw")));
  struct Case {
    const char* what;
    std::string archivePath, entry, password;
    bool loads;
  } cases[] = {
      {"right password", archive.string(), "DefaultUserData.json", "pw", true},
      {"wrong password", archive.string(), "DefaultUserData.json", "nope", false},
      {"entry name differs in case", archive.string(), "defaultuserdata.json", "pw", false},
      {"no archive", (tempDir() / "none.zip").string(), "DefaultUserData.json", "pw", false},
      {"empty entry", archive.string(), "Empty.json", "pw", false},
  };
  for (const auto& c : cases) {
    QMUserDataLocal::createInstance(c.archivePath, c.entry, c.password, userPath(), key);
    QMUserDataLocal* store = QMUserDataLocal::getInstance();
    bool called = false;
    store->loadInBackground([&] { called = true; });
    EXPECT_EQ(called, c.loads) << c.what;
    EXPECT_EQ(store->lastLoadSucceeded(), c.loads) << c.what;
    EXPECT_EQ(store->getInt("coin"), c.loads ? 7 : 0) << c.what;
  }
}

TEST_F(QMUserDataLocalTest, SavedMembersOverrideAndExtendTheDefaults) {
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  store->setInt("coin", 5);
  store->setString("only_saved", "kept");
  save(store);
  // The defaults change after the save: "name", "pets" and "tools" go and "new_key" comes. The
  // saved 5 still wins over 100, and "only_saved" survives although no defaults ever held it.
  qmtest::writeFile(tempDir() / "DefaultUserData.json", "{\"coin\":100,\"new_key\":true}");
  ASSERT_TRUE(reload(key, &store));
  EXPECT_EQ(store->getInt("coin"), 5);
  EXPECT_EQ(store->getString("only_saved"), "kept");
  EXPECT_TRUE(store->getBool("new_key"));
  // The new key lives in the merged document in memory; the user file does not gain it until a
  // save.
  EXPECT_EQ(decrypted(userPath()).find("new_key"), std::string::npos);
}

TEST_F(QMUserDataLocalTest, ValueKindsSurviveSaveAndLoad) {
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  // One more than 2^53, which a double would round to 9007199254740992, so the file holds it as a
  // quoted text while "coin" stays a number.
  const int64_t big = (int64_t(1) << 53) + 1;
  store->setInt64("score", big);
  store->setInt("coin", -3);
  store->setBool("flag", true);
  store->setArray("list", {"a", "b"});
  store->setDictionary("map", {{"k", "v"}});
  save(store);
  std::string text = decrypted(userPath());
  EXPECT_NE(text.find("\"score\":\"9007199254740993\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"coin\":-3"), std::string::npos);
  EXPECT_NE(text.find("\"map\":{\"k\":\"v\"}"), std::string::npos);
  EXPECT_EQ(text.find(' '), std::string::npos);
  ASSERT_TRUE(reload(key, &store));
  EXPECT_EQ(store->getInt64("score"), big);
  EXPECT_EQ(store->getInt("coin"), -3);
  EXPECT_TRUE(store->getBool("flag"));
  EXPECT_EQ(store->getArray("list"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(store->getDictionary("map").at("k"), "v");
}

TEST_F(QMUserDataLocalTest, BackupHoldsThePreviousSave) {
  saveDocumentNamed("first");
  // The first save finds no user file to turn into a backup.
  EXPECT_FALSE(fs::exists(backupPath()));
  saveDocumentNamed("second");
  EXPECT_NE(decrypted(backupPath()).find("first"), std::string::npos);
  EXPECT_NE(decrypted(userPath()).find("second"), std::string::npos);
  saveDocumentNamed("third");
  EXPECT_NE(decrypted(backupPath()).find("second"), std::string::npos);
  EXPECT_NE(decrypted(userPath()).find("third"), std::string::npos);
  // A save writes its new file under this name first, and nothing of it may remain once the save
  // is done.
  EXPECT_FALSE(fs::exists(userPath() + ".new"));
}

TEST_F(QMUserDataLocalTest, NeitherTheKeyNorTheDocumentReachesTheLog) {
  kit::logsink::clear();
  saveDocumentNamed("secret-progress");
  saveDocumentNamed("more-progress");
  // A damaged file makes the load write to the log. Without that the log could be empty and the
  // loop below would prove nothing, hence also the check that it has lines.
  qmtest::writeFile(userPath(), "broken");
  ASSERT_TRUE(reload(key, nullptr));
  EXPECT_FALSE(kit::logsink::lines().empty());
  for (const auto& line : kit::logsink::lines()) {
    EXPECT_EQ(line.find(key), std::string::npos) << line;
    EXPECT_EQ(line.find("progress"), std::string::npos) << line;
    EXPECT_EQ(line.find("coin"), std::string::npos) << line;
  }
}

TEST_F(QMUserDataLocalTest, MissingUserFileIsRecoveredFromTheBackup) {
  saveDocumentNamed("first");
  saveDocumentNamed("second");
  fs::remove(userPath());
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  EXPECT_EQ(store->getString("name"), "first");
  // The backup is moved into the user file's place, not copied, so for a while a single file holds
  // the document.
  EXPECT_FALSE(fs::exists(backupPath()));
  // No member was set since the load, yet this save writes, so that a user file and a backup both
  // exist again.
  save(store);
  EXPECT_TRUE(fs::exists(userPath()));
  EXPECT_TRUE(fs::exists(backupPath()));
}

TEST_F(QMUserDataLocalTest, UnreadableUserFileIsSetAsideAndTheBackupUsed) {
  saveDocumentNamed("first");
  saveDocumentNamed("second");
  qmtest::writeFile(userPath(), "damaged bytes");
  kit::logsink::clear();
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  EXPECT_EQ(store->getString("name"), "first");
  EXPECT_EQ(store->getInt("coin"), 100);
  EXPECT_EQ(qmtest::readFile(userPath() + ".unreadable"), "damaged bytes");
  // The loss is logged once under this tag, and the line must not quote the file's contents.
  EXPECT_EQ(kit::logsink::count("QMUserDataLocal"), 1u);
  EXPECT_FALSE(kit::logsink::contains("damaged"));
  // The next save keeps the backup it loaded and never touches the set-aside file.
  save(store);
  EXPECT_NE(decrypted(backupPath()).find("first"), std::string::npos);
  saveDocumentNamed("third");
  saveDocumentNamed("fourth");
  EXPECT_EQ(qmtest::readFile(userPath() + ".unreadable"), "damaged bytes");
}

TEST_F(QMUserDataLocalTest, BothFilesUnreadableGiveTheDefaultsAndBothAreKept) {
  saveDocumentNamed("first");
  saveDocumentNamed("second");
  const std::string userBytes = qmtest::readFile(userPath());
  const std::string backupBytes = qmtest::readFile(backupPath());
  using Told = std::vector<std::pair<std::string, std::string>>;
  Told told;
  QMUserDataLocal::setSetAsideObserver(
      [&told](const std::string& path, const std::string& as) { told.emplace_back(path, as); });
  QMUserDataLocal* store = nullptr;
  // Neither file opens with this key, so both are set aside and the document falls back to the
  // defaults: an empty name and 100 coins.
  ASSERT_TRUE(reload("another key", &store));
  // The user file is reported before its backup. The observer gets the full old path but the bare
  // new name, without its folder.
  EXPECT_EQ(told, (Told{{userPath(), "ODUD.unreadable"}, {backupPath(), "ODUDB.unreadable"}}));
  EXPECT_EQ(store->getString("name"), "");
  EXPECT_EQ(store->getInt("coin"), 100);
  EXPECT_EQ(qmtest::readFile(userPath() + ".unreadable"), userBytes);
  EXPECT_EQ(qmtest::readFile(backupPath() + ".unreadable"), backupBytes);
  EXPECT_FALSE(fs::exists(userPath()));
  EXPECT_FALSE(fs::exists(backupPath()));
  // A second loss does not overwrite the first.
  save(store);
  // The save above made one user file under "another key" and no backup. It cannot be opened with
  // this third key, and since the first .unreadable name is taken, it gets the suffix .2.
  ASSERT_TRUE(reload("yet another key", &store));
  EXPECT_EQ(qmtest::readFile(userPath() + ".unreadable"), userBytes);
  EXPECT_TRUE(fs::exists(userPath() + ".unreadable.2"));
  EXPECT_EQ(told.back(), (std::pair<std::string, std::string>{userPath(), "ODUD.unreadable.2"}));
  QMUserDataLocal::setSetAsideObserver({});
  // The original key still opens what was set aside.
  EXPECT_NE(decrypted(userPath() + ".unreadable").find("second"), std::string::npos);
}

// The missing user file is first replaced by its backup and only then read. The damaged bytes
// therefore end up as ODUD.unreadable, named after the user file, and not as ODUDB.unreadable.
TEST_F(QMUserDataLocalTest, BackupMovedIntoPlaceAndUnreadableIsSetAside) {
  saveDocumentNamed("first");
  saveDocumentNamed("second");
  fs::remove(userPath());
  qmtest::writeFile(backupPath(), "damaged");
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  EXPECT_EQ(store->getString("name"), "");
  EXPECT_EQ(qmtest::readFile(userPath() + ".unreadable"), "damaged");
}

// The load tells what it was made of, whichever of the two files is
// missing or damaged: the host says so to the player.
TEST_F(QMUserDataLocalTest, EachLoadTellsWhatItWasMadeOf) {
  using From = QMUserDataLocal::LoadedFrom;
  struct Case {
    const char* what;
    std::function<void()> change;
    From from;
    // True when the user file is missing but a backup shows that there once was one. With neither
    // file there it is false, since that looks like a first start.
    bool userFileMissing;
    const char* name;  // the document's name after the load
  };
  const Case cases[] = {
      {"both readable", [] {}, From::USER_FILE, false, "second"},
      {"the user file missing", [this] { fs::remove(userPath()); }, From::BACKUP, true,
       "first"},
      {"the user file damaged", [this] { qmtest::writeFile(userPath(), "damaged"); },
       From::BACKUP, false, "first"},
      {"both damaged",
       [this] {
         qmtest::writeFile(userPath(), "damaged");
         qmtest::writeFile(backupPath(), "damaged");
       },
       From::DEFAULTS, false, ""},
      {"the user file missing, its backup damaged",
       [this] {
         fs::remove(userPath());
         qmtest::writeFile(backupPath(), "damaged");
       },
       From::DEFAULTS, true, ""},
      {"neither there",
       [this] {
         fs::remove(userPath());
         fs::remove(backupPath());
       },
       From::DEFAULTS, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the set-aside files along with the user file and backup, so that each case starts as
    // if nothing had been saved.
    for (const auto& entry : fs::directory_iterator(tempDir()))
      if (entry.path().filename().string().rfind("ODUD", 0) == 0) fs::remove(entry.path());
    saveDocumentNamed("first");
    saveDocumentNamed("second");
    c.change();
    // Taken before the load, because the load may move the backup away.
    const bool backupThere = fs::exists(backupPath());
    std::vector<QMUserDataLocal::LoadReport> told;
    // Registered after the two helper saves, which load as well; their reports would otherwise
    // make the count below more than one.
    QMUserDataLocal::setLoadObserver([&told](const QMUserDataLocal::LoadReport& r) { told.push_back(r); });
    QMUserDataLocal* store = nullptr;
    ASSERT_TRUE(reload(key, &store));
    // The observer refers to a list that ends with this round of the loop, so it must not stay
    // registered.
    QMUserDataLocal::setLoadObserver({});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].from, c.from);
    EXPECT_EQ(told[0].userFileMissing, c.userFileMissing);
    EXPECT_EQ(told[0].userFilePath, userPath());
    EXPECT_EQ(told[0].backupFilePath, backupPath());
    // The report carries a save time for a backup that was there before the load, even a damaged
    // one, and 0 when there was none.
    EXPECT_EQ(told[0].backupSavedAt != 0, backupThere);
    EXPECT_EQ(store->getString("name"), c.name);
  }
}

// A plain store whose user file cannot be read at all (a folder stands in
// its place) tells that the load was made of nothing, after the file it set
// aside.
TEST_F(QMUserDataLocalTest, AUserFileThatCannotBeReadAtAllIsToldAsNothingLoaded) {
  fs::create_directories(userPath());
  std::vector<std::string> events;
  // Both observers append to one list, so the comparison below checks their order as well as their
  // texts.
  QMUserDataLocal::setSetAsideObserver([&events](const std::string& path, const std::string& as) {
    events.push_back("set aside " + path + " as " + as);
  });
  QMUserDataLocal::setLoadObserver([&events](const QMUserDataLocal::LoadReport& r) {
    events.push_back(r.from == QMUserDataLocal::LoadedFrom::NOTHING ? "nothing loaded" : "loaded");
  });
  // Unlike damaged bytes, which lead on to the backup or the defaults, this leaves nothing loaded
  // and the callback does not run.
  EXPECT_FALSE(reload("")) << "the load did not end";
  EXPECT_EQ(events, (std::vector<std::string>{"set aside " + userPath() + " as ODUD.unreadable", "nothing loaded"}));
}

TEST_F(QMUserDataLocalTest, FailedSaveKeepsBothFilesAndStillCallsBack) {
  saveDocumentNamed("first");
  saveDocumentNamed("second");
  const std::string userBytes = qmtest::readFile(userPath());
  const std::string backupBytes = qmtest::readFile(backupPath());
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  // Without a changed member the save would have nothing to write and would never reach the
  // encryption that is taken away next.
  store->setString("name", "third");
  // With the Java side's encryption method gone the new file cannot be written, so the save has to
  // stop before it turns the old files over.
  ASSERT_TRUE(kit::JniHelper::unregisterStaticMethod(
      "jp/quillmoor/proj7/QMCrypto", "writeFileWithAES256FromString",
      "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z"));
  save(store);
  EXPECT_EQ(qmtest::readFile(userPath()), userBytes);
  EXPECT_EQ(qmtest::readFile(backupPath()), backupBytes);
  EXPECT_FALSE(fs::exists(userPath() + ".new"));
}

TEST_F(QMUserDataLocalTest, FailedWritesAreToldToTheObserverWithTheUserFile) {
  std::vector<std::string> told;
  QMUserDataLocal::setWriteFailureObserver([&told](const std::string& file) { told.push_back(file); });
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  save(store);
  // Puts raw bytes into the user file. A write that works is not told to the observer, whether it
  // comes from a save or from here.
  EXPECT_TRUE(store->writeToFile(reinterpret_cast<const unsigned char*>("{}"), 2));
  EXPECT_TRUE(told.empty());
  // A folder where the save writes its new file: the save cannot happen.
  fs::create_directories(userPath() + ".new/in-the-way");
  // No member was set, but the raw write above changed the user file, so the save does try to
  // write and runs into the folder.
  save(store);
  EXPECT_EQ(told, std::vector<std::string>{userPath()});
  fs::remove_all(userPath() + ".new");
  // The folder "no" is never created, so a file inside it cannot be opened for writing.
  const std::string elsewhere = (tempDir() / "no" / "ODUD").string();
  QMUserDataLocal::createInstance("", "", "", elsewhere, key);
  EXPECT_FALSE(QMUserDataLocal::getInstance()->writeToFile(reinterpret_cast<const unsigned char*>("{}"), 2));
  // The observer belongs to the class and not to one store: it was set before this second store
  // existed and is still told about its file.
  EXPECT_EQ(told, (std::vector<std::string>{userPath(), elsewhere}));
  QMUserDataLocal::setWriteFailureObserver({});
}

TEST_F(QMUserDataLocalTest, CachedListsAndMapsStayValidAndFollowTheDocument) {
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  store->setString("text", "abc");
  // A text read as a list or a map gives an empty one instead of failing.
  EXPECT_TRUE(store->getArray("text").empty());
  EXPECT_TRUE(store->getDictionary("text").empty());

  // Asked for before the member exists; the empty answer must not stick once the list has been
  // set.
  const auto& missing = store->getArray("later");
  EXPECT_TRUE(missing.empty());
  store->setArray("later", {"x"});
  EXPECT_EQ(store->getArray("later"), (std::vector<std::string>{"x"}));

  const auto& pets = store->getArray("pets");
  const auto& tools = store->getDictionary("tools");
  store->setArray("pets", {"10001", "10002"});
  store->setDictionary("tools", {{"8010", "2"}});
  // The same address shows that the setter refills the list already handed out. Callers may hold
  // such a reference across a set, which a freshly made list would break.
  EXPECT_EQ(&pets, &store->getArray("pets"));
  EXPECT_EQ(pets, (std::vector<std::string>{"10001", "10002"}));
  EXPECT_EQ(tools.size(), 1u);
  EXPECT_EQ(tools.at("8010"), "2");

  picojson::object replaced;
  replaced["pets"] = picojson::value(picojson::array{picojson::value("10009")});
  // The new document has "pets" but no "tools". References taken earlier follow it: the list shows
  // the new pet and the map becomes empty.
  store->setRawData(replaced);
  EXPECT_EQ(pets, (std::vector<std::string>{"10009"}));
  EXPECT_TRUE(tools.empty());
  EXPECT_TRUE(store->getDictionary("tools").empty());

  save(store);
  // A null callback is accepted, and the references taken before this load still hold afterwards.
  store->loadInBackground(nullptr);
  EXPECT_EQ(pets, (std::vector<std::string>{"10009"}));
  // The saved document has no "tools", so the load fills it in from the defaults.
  EXPECT_EQ(store->getDictionary("tools").at("7010"), "1");
}

TEST_F(QMUserDataLocalTest, FileDataIsTheStoredBytesAndCanBeReplaced) {
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  // Starts at 99 so that the 0 written for a missing file can be told from a size left untouched.
  size_t size = 99;
  EXPECT_EQ(store->getFileData(&size), nullptr);
  EXPECT_EQ(size, 0u);
  store->setString("name", "stored");
  save(store);
  // The bytes are as they lie on disk, still encrypted, and the caller owns the array and must
  // release it with delete[].
  unsigned char* bytes = store->getFileData(&size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), qmtest::readFile(userPath()));
  const std::string copy(reinterpret_cast<char*>(bytes), size);
  delete[] bytes;
  saveDocumentNamed("other");
  // The helper above created a new instance, so the pointer from before it is fetched again.
  store = QMUserDataLocal::getInstance();
  // Goes around the document: the store in memory still says "other", and the load that follows is
  // what brings "stored" back.
  EXPECT_TRUE(store->writeToFile(reinterpret_cast<const unsigned char*>(copy.data()), copy.size()));
  ASSERT_TRUE(reload(key, &store));
  EXPECT_EQ(store->getString("name"), "stored");
  QMUserDataLocal::createInstance("", "", "", (tempDir() / "no" / "ODUD").string(), key);
  EXPECT_FALSE(QMUserDataLocal::getInstance()->writeToFile(
      reinterpret_cast<const unsigned char*>(copy.data()), copy.size()));
}

TEST_F(QMUserDataLocalTest, WithoutAKeyTheFileIsPlainJson) {
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload("", &store));
  store->setInt("coin", 1);
  save(store);
  EXPECT_EQ(qmtest::readFile(userPath()),
            "{\"coin\":1,\"name\":\"\",\"pets\":[\"10000\"],\"tools\":{\"7010\":\"1\"}}");
  qmtest::writeFile(userPath(), "not json");
  ASSERT_TRUE(reload("", &store));
  // There was a single save and so no backup, which leaves the defaults' 100 coins.
  EXPECT_EQ(store->getInt("coin"), 100);
  EXPECT_EQ(qmtest::readFile(userPath() + ".unreadable"), "not json");
}

// A save writes each member's text kept from the save before unless the
// member changed since: after any run of changes, saves and loads the file
// holds exactly the document's whole serialisation.
TEST_F(QMUserDataLocalTest, EverySaveWritesTheWholeDocumentAsItIsNow) {
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload("", &store));
  auto savedMatches = [&](const char* after) {
    save(store);
    EXPECT_EQ(qmtest::readFile(userPath()), qm_serializeJSON(store->getRawUserData())) << after;
  };
  savedMatches("the first save");
  // The steps build on each other, so their order matters: each one changes the document left by
  // those before it. The reload replaces the pointer they all share, so the steps after it work on
  // the new store, which has to start without texts kept from the old one.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"an int changed", [&] { store->setInt("coin", 7); }},
      {"a new member", [&] { store->setString("a first key", "\"quoted\"\n"); }},
      {"a list replaced", [&] { store->setArray("pets", {"1", "2"}); }},
      {"a map replaced", [&] { store->setDictionary("tools", {{"7010", "2"}, {"7020", "1"}}); }},
      {"a kind changed", [&] { store->setBool("coin", true); }},
      {"a 64-bit number", [&] { store->setInt64("big", int64_t{1} << 50); }},
      {"nothing changed", [] {}},
      {"a reload", [&] { ASSERT_TRUE(reload("", &store)); }},
      {"a change after the reload", [&] { store->setInt("coin", 9); }},
      {"the whole document replaced", [&] {
         // Drops every member but these two, so a text kept for "pets" or "tools" would show up in
         // the file if it were not let go.
         picojson::object document;
         document["z"] = picojson::value("last");
         document["coin"] = picojson::value(int64_t{3});
         store->setRawData(document);
       }},
      {"a change after the replacement", [&] { store->setString("z", "again"); }},
  };
  for (const auto& [what, step] : steps) {
    step();
    savedMatches(what);
  }
  // "coin" comes before "z" because members are written in key order, not in the order they were
  // set.
  EXPECT_EQ(qmtest::readFile(userPath()), "{\"coin\":3,\"z\":\"again\"}");
}

// Plain files too: a user file that holds no object leaves the backup to be
// loaded, so the previous save is neither replaced by the defaults nor
// rotated away by the saves after it.
TEST_F(QMUserDataLocalTest, WithoutAKeyADamagedUserFileFallsBackToTheBackup) {
  // Four kinds of damage: no JSON, an empty file, valid JSON that is not an object, and an object
  // cut off in the middle.
  for (const char* damaged : {"not json", "", "[1,2]", "{\"name\":\"trunc"}) {
    for (const auto& entry : fs::directory_iterator(tempDir()))
      if (entry.path().filename().string().rfind("ODUD", 0) == 0) fs::remove(entry.path());
    QMUserDataLocal* store = nullptr;
    for (const char* name : {"first", "second"}) {
      ASSERT_TRUE(reload("", &store));
      store->setString("name", name);
      save(store);
    }
    // Overwrites the file that held "second", so a name of "first" after the load can have come
    // from the backup alone.
    qmtest::writeFile(userPath(), damaged);
    ASSERT_TRUE(reload("", &store));
    EXPECT_EQ(store->getString("name"), "first") << damaged;
    EXPECT_EQ(qmtest::readFile(userPath() + ".unreadable"), damaged);
    save(store);
    save(store);
    ASSERT_TRUE(reload("", &store));
    EXPECT_EQ(store->getString("name"), "first") << damaged;
  }
}

TEST_F(QMUserDataLocalTest, DecryptionMissingOnTheJavaSideFallsBackToTheBackupRoad) {
  saveDocumentNamed("first");
  saveDocumentNamed("second");
  // With decryption gone neither file can be read, although both are intact. The load ends with
  // the defaults and sets both aside, where their bytes are kept.
  kit::JniHelper::unregisterStaticMethod("jp/quillmoor/proj7/QMCrypto", "getStringFromAES256File",
                                         "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  EXPECT_EQ(store->getString("name"), "");
  EXPECT_TRUE(fs::exists(userPath() + ".unreadable"));
  EXPECT_TRUE(fs::exists(backupPath() + ".unreadable"));
}

// A helper that returns a value cannot use ASSERT_TRUE, which returns without one, so a failure is
// recorded and an unfilled stamp comes back.
kit::FileStamp stampOf(const std::string& path) {
  kit::FileStamp stamp;
  EXPECT_TRUE(kit::FileStamp::of(path, stamp)) << path;
  return stamp;
}

// A save of a document the user file already holds writes nothing (nor
// turns the backup over); any change to the document, or a user file
// changed, replaced or removed by anyone else, makes the next save write.
TEST_F(QMUserDataLocalTest, ASaveOfWhatTheUserFileHoldsWritesNothing) {
  QMUserDataLocal* store = nullptr;
  ASSERT_TRUE(reload(key, &store));
  store->setString("name", "first");
  save(store);
  // Compared after two further saves to show that the file was not even rewritten with the same
  // document.
  const kit::FileStamp written = stampOf(userPath());
  save(store);
  store->setString("name", "first");  // set to what it was
  save(store);
  EXPECT_EQ(stampOf(userPath()), written);
  // The missing backup is the second proof: a save that did write would have turned the first file
  // into one.
  EXPECT_FALSE(fs::exists(backupPath())) << "an unchanged save turned the backup over";

  store->setString("name", "second");
  save(store);
  EXPECT_NE(decrypted(userPath()).find("second"), std::string::npos);
  EXPECT_NE(decrypted(backupPath()).find("first"), std::string::npos);

  const std::string holdsSecond = qmtest::readFile(userPath());
  // Two of the changes put the backup's bytes in the user file's place and the third removes it.
  // The document in memory stays at "second" throughout, so a save that looked at the document
  // alone would wrongly skip.
  const std::pair<const char*, std::function<void()>> elsewhere[] = {
      {"rewritten in place", [&] { qmtest::writeFile(userPath(), qmtest::readFile(backupPath())); }},
      {"replaced by the store's raw write",
       [&] {
         const std::string bytes = qmtest::readFile(backupPath());
         ASSERT_TRUE(store->writeToFile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
       }},
      {"removed", [&] { fs::remove(userPath()); }},
  };
  for (const auto& [what, change] : elsewhere) {
    change();
    save(store);
    EXPECT_NE(decrypted(userPath()).find("second"), std::string::npos) << what;
  }
  // The document is the same as when these bytes were taken, so comparing encrypted files byte by
  // byte cannot tell whether their contents are equal.
  EXPECT_NE(qmtest::readFile(userPath()), holdsSecond) << "each save encrypts anew";
}

// A load after a save of the same document gives the document back as it is
// without reading the files again; a user file or defaults archive changed
// since, or a document missing a key of the defaults, is read as any load.
TEST_F(QMUserDataLocalTest, AReloadOfWhatTheStoreSavedFollowsEveryChangeOfItsFiles) {
  const fs::path archive = tempDir() / "arc01.zip";
  // The archive is rewritten under the same path, so archives held open are forgotten; otherwise a
  // load could still read the old entry.
  const auto makeArchive = [&](const std::string& defaults) {
    ASSERT_TRUE(qmtest::makeZip(archive, {{"DefaultUserData.json", defaults}}, qmtest::ZipOptions("pw")));
    kit::FileUtils::forgetOpenArchives();
  };
  makeArchive("{\"coin\":100,\"name\":\"\"}");
  QMUserDataLocal::createInstance(archive.string(), "DefaultUserData.json", "pw", userPath(), key);
  QMUserDataLocal* store = QMUserDataLocal::getInstance();
  // Loads again on the same store, unlike reload(), which makes a new one that knows nothing of
  // what was saved before.
  const auto load = [&] {
    bool called = false;
    store->loadInBackground([&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_TRUE(store->lastLoadSucceeded());
  };
  load();
  store->setString("name", "kept");
  store->setInt("coin", 5);
  save(store);

  // Nothing changed: the document comes back without a decryption.
  ASSERT_TRUE(kit::JniHelper::unregisterStaticMethod("jp/quillmoor/proj7/QMCrypto", "getStringFromAES256File",
                                                     "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"));
  load();
  EXPECT_EQ(store->getString("name"), "kept");
  EXPECT_EQ(store->getInt("coin"), 5);
  // Puts the decryption method back, since the loads from here on do have to read the file.
  qmhost::installJavaSide();

  // The user file rewritten behind the store's back.
  const std::string keptBytes = qmtest::readFile(userPath());
  store->setString("name", "newer");
  save(store);
  // Puts the older bytes back after "newer" was saved. The document in memory no longer matches
  // the file, and the load must follow the file.
  qmtest::writeFile(userPath(), keptBytes);
  load();
  EXPECT_EQ(store->getString("name"), "kept");

  // New defaults: their new key appears, the saved members still override.
  save(store);
  // "gems" exists in the new defaults alone and is filled in as 3, while the saved 5 coins still
  // win over 100.
  makeArchive("{\"coin\":100,\"name\":\"\",\"gems\":3}");
  load();
  EXPECT_EQ(store->getInt("gems"), 3);
  EXPECT_EQ(store->getInt("coin"), 5);

  // A document without a key of the defaults, saved: a load adds the key
  // back, as it would from the file.
  picojson::object document;
  document["name"] = picojson::value("raw");
  // Replaces the whole document, so the 5 coins are gone from the next save. After the load "coin"
  // is therefore the defaults' 100 and "gems" their 3.
  store->setRawData(document);
  save(store);
  load();
  EXPECT_EQ(store->getString("name"), "raw");
  EXPECT_EQ(store->getInt("coin"), 100);
  EXPECT_EQ(store->getInt("gems"), 3);
}

}  // namespace
