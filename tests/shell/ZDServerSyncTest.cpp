/*
 * Turns hand-made answers into sync records and checks the code and fields that come out, then
 * checks the parameters a sync would send, all without sending a request. Most answers get fixed
 * headers with one known server time and a signature computed from the body, so a test changes
 * just the part it is about. The installed game data version comes from a reader registered
 * through a free function; a test that needs one installs it before reading, and TearDown takes it
 * away again. A derived fixture does the same with the debug switch that turns off the version
 * check.
 */
#include <gtest/gtest.h>

#include "shell/ZDServerSync.h"
#include "ServerClientFixture.h"
#include "tests/support/foundation/DebugSwitchSupport.h"

namespace {

using qmtest::ServerClientTest;
using namespace qmtest;
using Code = ZDGameCommon::ERROR_CODE;

class ZDServerSyncTest : public ServerClientTest {
 protected:
  // The reader is set outside the fixture object and would stay in place for the next test, whose
  // answers would then be checked against this test's version.
  void TearDown() override {
    zdsh_setGameDataVersionReader(nullptr);
    ServerClientTest::TearDown();
  }
  // The signature is made from the very body that is passed on, so any change to a body has to
  // happen before this call. The status is handed over on its own and the header text stays at
  // 200, which leaves the status argument as the only difference in the 503 case.
  static zdsh_HttpAnswer stamped(const std::string& body, bool sign = true, long status = 200) {
    std::string headers = "HTTP/1.1 200 OK\r\nTimestamp: 1700000123\r\n";
    if (sign) headers += "Signature: " + signatureOf(body) + "\r\n";
    return answer(body, headers, status);
  }
  static zdsh_NewsRemoteData read(const std::string& body) { return zdsh_readNewsRemoteAnswer(stamped(body)); }
  void installedGameData(const std::string& version) {
    // The lambda keeps its own copy of the version, because it is called long after the argument
    // is gone.
    zdsh_setGameDataVersionReader([version](std::string& out) {
      out = version;
      return true;
    });
  }
};

TEST_F(ZDServerSyncTest, VersionsCompareByTheirNumbers) {
  // Each dotted part counts as a number: "1.10.0" is not below "1.9.3" since 10 is more than 9,
  // although it sorts first as text. A further part makes a version higher ("1.9" is below
  // "1.9.1") unless it is zero ("1.9.0" equals "1.9"). The word "null" is no minimum at all, and
  // letters still decide between "1.0a" and "1.0b".
  struct Case {
    const char* installed;
    const char* minimum;
    bool below;
  };
  for (const Case& c : {Case{"10", "9", false}, Case{"9", "10", true}, Case{"1.10.0", "1.9.3", false},
                        Case{"1.9", "1.9.1", true}, Case{"1.9.0", "1.9", false}, Case{"2", "2", false},
                        Case{"1.0", "null", false}, Case{"1.0", "", false}, Case{"b", "a", false},
                        Case{"1.0a", "1.0b", true}}) {
    EXPECT_EQ(zdsh_isVersionBelow(c.installed, c.minimum), c.below) << c.installed << " < " << c.minimum;
  }
}

TEST_F(ZDServerSyncTest, EveryOutcomeCarriesTheServerTime) {
  const std::string good = R"({"data":[0,0,0,5,1]})";
  // The 503 case has a good, signed body, so the status alone decides it. Maintenance and the old
  // app are unsigned and yet get their own codes, so both must be recognised before a lacking
  // signature turns the answer into an invalid one.
  struct Case {
    const char* name;
    zdsh_HttpAnswer answer;
    Code code;
  };
  for (const Case& c : {Case{"success", stamped(good), Code::ERROR_CODE_SUCCESS},
                        Case{"status", stamped(good, true, 503), Code::ERROR_CODE_HTTP_STATUS},
                        Case{"not JSON", stamped("oops"), Code::ERROR_CODE_INVALID_RESPONSE},
                        Case{"unsigned", stamped(good, false), Code::ERROR_CODE_INVALID_RESPONSE},
                        Case{"maintenance", stamped(R"({"res_code":510})", false), Code::ERROR_CODE_MAINTENANCE},
                        Case{"old app", stamped(R"({"appversion":{"android_min_app_ver":"13"}})", false),
                             Code::ERROR_CODE_APP_TOO_OLD}}) {
    const zdsh_NewsRemoteData record = zdsh_readNewsRemoteAnswer(c.answer);
    EXPECT_EQ(record.code, c.code) << c.name;
    // The time is taken from the header even when the body is unreadable or unsigned.
    EXPECT_EQ(record.timestamp, "1700000123") << c.name;
  }
}

TEST_F(ZDServerSyncTest, MinimumVersionsOfAppAndGameData) {
  installedGameData("1.10.2");
  // A minimum equal to the installed version passes: "12" against 12, while 13 does not. It may
  // come as a number or a string, and null sets none. For the game data, 1.10.2 satisfies 1.9.9
  // but not 1.10.3.
  struct Case {
    const char* appversion;
    Code code;
  };
  // The installed version code is 12.
  for (const Case& c : {Case{R"({"android_min_app_ver":9})", Code::ERROR_CODE_SUCCESS},
                        Case{R"({"android_min_app_ver":"12"})", Code::ERROR_CODE_SUCCESS},
                        Case{R"({"android_min_app_ver":13})", Code::ERROR_CODE_APP_TOO_OLD},
                        Case{R"({"android_min_app_ver":null,"android_min_gamedata_ver":null})",
                             Code::ERROR_CODE_SUCCESS},
                        Case{R"({"android_min_gamedata_ver":"1.9.9"})", Code::ERROR_CODE_SUCCESS},
                        Case{R"({"android_min_gamedata_ver":"1.10.3"})", Code::ERROR_CODE_GAME_DATA_TOO_OLD},
                        Case{R"({})", Code::ERROR_CODE_SUCCESS}}) {
    const std::string body = std::string(R"({"appversion":)") + c.appversion + R"(,"data":[0,0,0,5,1]})";
    EXPECT_EQ(read(body).code, c.code) << c.appversion;
  }
  // With no reader there is no installed version to compare, so even a minimum of 9 is passed
  // over.
  zdsh_setGameDataVersionReader(nullptr);
  EXPECT_EQ(read(R"({"appversion":{"android_min_gamedata_ver":"9"},"data":[0,0,0,5,1]})").code,
            Code::ERROR_CODE_SUCCESS);
}

TEST_F(ZDServerSyncTest, CrystalElementsMustBeNumbers) {
  // Elements 3 and 4 are the ones that count. Four elements lack the last of them, a word is no
  // number, and an object with the key "3" does not stand in for the array. Digits in a string are
  // accepted, and a sixth element does no harm.
  struct Case {
    const char* data;
    Code code;
  };
  for (const Case& c : {Case{"[0,0,0,5]", Code::ERROR_CODE_INVALID_RESPONSE},
                        Case{R"([0,0,0,"five",1])", Code::ERROR_CODE_INVALID_RESPONSE},
                        Case{R"({"3":5})", Code::ERROR_CODE_INVALID_RESPONSE},
                        Case{R"([0,0,0,"5","2",9])", Code::ERROR_CODE_SUCCESS}}) {
    EXPECT_EQ(read(std::string(R"({"data":)") + c.data + "}").code, c.code) << c.data;
  }
  const zdsh_NewsRemoteData record = read(R"({"data":[0,0,0,"5","2"]})");
  EXPECT_EQ(record.dia, 5);
  EXPECT_EQ(record.diaPart, 2);
}

TEST_F(ZDServerSyncTest, ListsAndMapsOfAFullAnswer) {
  const zdsh_NewsRemoteData record = read(R"({"data":[0,0,0,30,4],
    "news":[{"id":"n1","title":"T"},{},{"id":2}],
    "term":[{"type":"gacha","mst_id":"7","end":null},{"type":"gacha","mst_id":"7","end":"x"},5],
    "follow":{"u9":{"name":"A","lv":null},"u8":3},
    "friends":[{"user_id":"f1","name":"first"},{"user_id":"f1","name":"second"},7],
    "requests":[{"user_id":"r1"}],"otomo":[{"user_id":"o1"},{"user_id":"o2"}],"applies":[{"id":"p1","num":3}],
    "ei":1,"eiData":{"code":"ABC","n":null},"login":"12"})");
  ASSERT_EQ(record.code, Code::ERROR_CODE_SUCCESS);
  // The empty object is left out, so the element with id 2 moves up to index 1, its number turned
  // into text.
  ASSERT_EQ(record.news.size(), 2u);
  EXPECT_EQ(record.news[0].at("title"), "T");
  EXPECT_EQ(record.news[1].at("id"), "2");
  // Two terms with the same type and mst_id share one entry and the later one wins, which replaces
  // the null end with "x". The plain 5 is skipped.
  ASSERT_EQ(record.term.at("gacha").size(), 1u);
  EXPECT_EQ(record.term.at("gacha").at("7").at("end"), "x");
  EXPECT_EQ(record.follow.size(), 1u);
  // A null reads as the text "null" here but as "undefined" in eiData below.
  EXPECT_EQ(record.follow.at("u9").at("lv"), "null");
  // Among friends the first of two equal ids is kept, the opposite of the terms. The plain 7 has
  // no user_id and leaves an empty entry under the empty key, which makes the count 2.
  EXPECT_EQ(record.friends.size(), 2u);
  EXPECT_EQ(record.friends.at("f1").at("name"), "first");
  EXPECT_TRUE(record.friends.at("").empty());
  EXPECT_EQ(record.requests.size(), 1u);
  EXPECT_EQ(record.otomo.size(), 2u);
  EXPECT_EQ(record.applies.at(0).at("num"), "3");
  EXPECT_TRUE(record.ei);
  EXPECT_EQ(record.eiData.at("n"), "undefined");
  EXPECT_EQ(record.login, 12);
}

TEST_F(ZDServerSyncTest, FieldsOfAMissingOrOddShape) {
  // Without a login field the value is 1, but a field that is no number gives 0.
  EXPECT_EQ(read(R"({"data":[0,0,0,1,1]})").login, 1);
  EXPECT_EQ(read(R"({"data":[0,0,0,1,1],"login":"abc"})").login, 0);
  EXPECT_FALSE(read(R"({"data":[0,0,0,1,1],"ei":"2"})").ei);
  // One news element that is no object fails the whole answer.
  const zdsh_NewsRemoteData bad = read(R"({"data":[0,0,0,1,1],"news":[{"id":"1"},"x"]})");
  EXPECT_EQ(bad.code, Code::ERROR_CODE_INVALID_RESPONSE);
  // The crystals were already read when the news failed, so a refused record can be partly filled
  // and its code has to be checked before its fields.
  EXPECT_EQ(bad.dia, 1);
}

TEST_F(ZDServerSyncTest, RequestParameters) {
  user->addFollow("u1");
  user->addFollow("u2");
  user->getData()->setDictionary("titles", {{"t1", "100"}});
  user->getData()->setString("created_ts", "1699999999");
  zdsh_ParamMap params = zdsh_makeNewsRemoteParams({"10001", "", "7010", ""});
  EXPECT_EQ(params.at("f"), "u1,u2");
  EXPECT_EQ(params.at("p"), "10001");
  EXPECT_EQ(params.at("t"), "7010");
  // Empty options are left out of the request altogether; a sum of 0 shows that both are absent.
  EXPECT_EQ(params.count("pd") + params.count("td"), 0u);
  // The keys stand in alphabetical order, and symbols is sent as an empty object although none was
  // set.
  EXPECT_EQ(params.at("data"), R"({"created_ts":"1699999999","symbols":{},"titles":{"t1":"100"}})");
  EXPECT_EQ(params.at("q"), qm_itos(user->getUserQuestLevel()));
  params = zdsh_makeNewsRemoteParams({"", "{\"lv\":3}", "", "{}"});
  EXPECT_EQ(params.at("pd"), "{\"lv\":3}");
  EXPECT_EQ(params.at("td"), "{}");
  user->removeFollow("u1");
  user->removeFollow("u2");
  // at() throws for an absent key, so this also shows that f is sent when nobody is followed.
  EXPECT_EQ(zdsh_makeNewsRemoteParams({}).at("f"), "");
}

// The sync's version switch, turned on through the debug property lists:
// no minimum-version check of its answers. A production build reads the
// lists and checks.
class ZDServerSyncDevelopmentTest : public ZDServerSyncTest {
 protected:
  void TearDown() override {
    dropDebugSwitches(tempDir());
    ZDServerSyncTest::TearDown();
  }
};

TEST_F(ZDServerSyncDevelopmentTest, WithoutTheVersionCheckAnOldAppReadsTheAnswer) {
  // With the check on, both answers below would be refused: the version code 12 is under 13 and
  // the game data 1.0 is under 2.0.
  installedGameData("1.0");
  useDebugSwitches(tempDir(), {{"強制更新をチェックしない", "1"}});
  for (const char* appversion : {R"({"android_min_app_ver":13})", R"({"android_min_gamedata_ver":"2.0"})"}) {
    const zdsh_NewsRemoteData record =
        read(std::string(R"({"appversion":)") + appversion + R"(,"data":[0,0,0,5,1]})");
#ifdef QM_DEVELOPMENT_BUILD
    EXPECT_EQ(record.code, Code::ERROR_CODE_SUCCESS) << appversion;
#else
    // The two answers fail with different codes, so only the lack of success is checked.
    EXPECT_NE(record.code, Code::ERROR_CODE_SUCCESS) << appversion;
#endif
  }
}

}  // namespace
