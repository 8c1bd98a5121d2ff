#pragma once
// Fixture for tests of the user-data model: the real local store over files
// in the temporary folder (encrypted through the host's Java side), a fake
// clock, the local time zone fixed to UTC+9 and a text table holding the
// clock warning.
#include <picojson.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "data/ZDUserData.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserDataLocal.h"
#include "kit/Clock.h"
#include "platform/HostJavaSide.h"
#include "tests/support/foundation/HostJavaSideFixture.h"

namespace qmtest {

class UserDataStoreTest : public HostJavaSideTest {
 protected:
  // 2023-11-14 22:13:20 UTC, 2023-11-15 07:13:20 in UTC+9.
  static constexpr int64_t kStart = 1700000000;
  static constexpr const char* kClockWarning = "端末の時刻を確認してください";

  void SetUp() override {
    HostJavaSideTest::SetUp();
    const char* zone = getenv("TZ");
    hadZone = zone != nullptr;
    if (zone) oldZone = zone;
    setenv("TZ", "JST-9", 1);
    tzset();
    clock.setSeconds(kStart);
    const auto& material = QMKeyMaterial::deployment();
    key = qm_makeSecretKeyForAES(material.keyArray2, material.xorKey);
    ASSERT_FALSE(key.empty());
    writeFile(tempDir() / "DefaultUserData.json", defaults());
    writeFile(tempDir() / "Strings.plist",
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                          "<key>Japanese</key><dict><key>s045</key><string>") +
                  kClockWarning + "</string></dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "Strings.plist").string()));
    ASSERT_TRUE(openStore());
  }

  void TearDown() override {
    // Later tests find an empty store and a model over it.
    QMUserDataLocal::createInstance("", "", "", "", "");
    ZDUserData::createInstance(QMUserDataLocal::getInstance());
    if (hadZone) {
      setenv("TZ", oldZone.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    HostJavaSideTest::TearDown();
  }

  // The first-run document; tests override members with document().
  virtual std::string defaults() const {
    return R"({"heart":5,"maxHeart":5,"coin":0,"dia":0,"num_pit_avl":10,"petSetIdx":0,)"
           R"("petSets":["","","","","","","","","","","","","","",""],"toolSets":["","","",""],)"
           R"("tools":[],"items":{},"flags":{}})";
  }

  // A new store and model over the same files, loaded; false when the load
  // did not finish.
  bool openStore() {
    QMUserDataLocal::createInstance("", (tempDir() / "DefaultUserData.json").string(), "",
                                    (tempDir() / "ODUD").string(), key);
    store = QMUserDataLocal::getInstance();
    bool loaded = false;
    store->loadInBackground([&] { loaded = true; });
    user = ZDUserData::createInstance(store);
    return loaded;
  }

  // Saves through the model and opens everything again from the files.
  bool saveAndReopen() {
    bool saved = false;
    user->saveInBackground([&] { saved = true; });
    return saved && openStore();
  }

  // Replaces members of the loaded document, as a restore does.
  void document(const std::string& json) {
    picojson::value members;
    ASSERT_TRUE(picojson::parse(members, json).empty()) << json;
    picojson::object doc = store->getRawUserData();
    for (const auto& [name, value] : members.get<picojson::object>()) doc[name] = value;
    store->setRawData(doc);
    bool saved = false;
    store->saveInBackground([&] { saved = true; });
    store->loadInBackground([] {});
    ASSERT_TRUE(saved);
  }

  int64_t now() const { return clock.millis() / 1000; }
  std::string nowText(int64_t offset = 0) const { return std::to_string(now() + offset); }

  size_t clockWarnings() const {
    size_t shown = 0;
    for (const auto& call : qmhost::recordedCalls("QMAlertDialog", "createMessageBox")) {
      if (!call.args.empty() && call.args[0] == kClockWarning) ++shown;
    }
    return shown;
  }

  kit::clock::FakeClock clock;
  bool hadZone = false;
  std::string oldZone;
  std::string key;
  QMUserDataLocal* store = nullptr;
  ZDUserData* user = nullptr;
};

}  // namespace qmtest
