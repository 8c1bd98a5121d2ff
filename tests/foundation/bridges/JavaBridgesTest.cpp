/*
 * Exercises the C++ bridges that call static Java methods, against a Java side that runs on the
 * host. Calls that return something are checked by their result, and calls that only go outward by
 * the class, method and arguments that side records. Two rules run through the checks: a call
 * whose Java method is gone gives a neutral answer without logging, and a call leaves no JNI local
 * references behind. The recorded calls, the log and the table of registered methods are shared
 * state, so they are cleared or reinstalled between cases.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/bridges/QMAlertDialog.h"
#include "foundation/bridges/QMAppReview.h"
#include "foundation/bridges/QMCrypto.h"
#include "foundation/bridges/QMDeviceInfo.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/bridges/QMPurchase.h"
#include "foundation/bridges/QMSignature.h"
#include "kit/FileUtils.h"
#include "kit/JniHelper.h"
#include "kit/Log.h"
#include "platform/HostJavaSide.h"
#include "tests/support/foundation/HostJavaSideFixture.h"

namespace {

using Args = std::vector<std::string>;

class JavaBridgesTest : public qmtest::HostJavaSideTest {
 protected:
  std::string path(const char* name) const { return (tempDir() / name).string(); }
};

TEST_F(JavaBridgesTest, CryptoRoundTripsTextAndRefusesOtherKeys) {
  // The Japanese name checks that text outside ASCII survives the way through Java strings in both
  // directions.
  const std::string text = "{\"coin\":10,\"name\":\"ほり\"}";
  ASSERT_TRUE(QMCrypto::writeFileWithAES256FromString(text, path("ODUD"), "key-1"));
  EXPECT_EQ(qmtest::readFile(path("ODUD")).find("coin"), std::string::npos);
  EXPECT_EQ(QMCrypto::getStringFromAES256File(path("ODUD"), "key-1"), text);
  // A wrong key and a missing file both answer with an empty text, so a caller cannot tell them
  // apart.
  EXPECT_EQ(QMCrypto::getStringFromAES256File(path("ODUD"), "key-2"), "");
  EXPECT_EQ(QMCrypto::getStringFromAES256File(path("missing"), "key-1"), "");
  EXPECT_FALSE(QMCrypto::writeFileWithAES256FromString(text, path("no/such/folder/ODUD"), "key-1"));
}

TEST_F(JavaBridgesTest, CryptoEncryptsOneFileIntoAnother) {
  qmtest::writeFile(tempDir() / "plain.json", "{\"a\":1}");
  // Plain source first, encrypted target second, key last. Reading back with the text call shows
  // that both writers produce the same format.
  EXPECT_TRUE(QMCrypto::writeFileWithAES256FromFile(path("plain.json"), path("enc"), "k"));
  EXPECT_EQ(QMCrypto::getStringFromAES256File(path("enc"), "k"), "{\"a\":1}");
  EXPECT_FALSE(QMCrypto::writeFileWithAES256FromFile(path("missing"), path("enc2"), "k"));
}

TEST_F(JavaBridgesTest, Md5OfTextsFilesAndBinaryData) {
  EXPECT_EQ(QMPlatformUtils::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(QMPlatformUtils::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The cast picks the overload that hashes text; a null pointer counts as empty text. The
  // overload for std::string takes its argument as a file path and hashes the file's bytes.
  EXPECT_EQ(QMPlatformUtils::md5(static_cast<const char*>(nullptr)), "d41d8cd98f00b204e9800998ecf8427e");
  // The zero in the middle shows that the given length decides: 3 bytes hash like abc, while all 5
  // give another result and match a file with the same bytes.
  const char binary[] = {'a', 'b', 'c', '\0', 'd'};
  EXPECT_EQ(QMPlatformUtils::md5(binary, 3), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_NE(QMPlatformUtils::md5(binary, sizeof binary), QMPlatformUtils::md5(binary, 3));
  qmtest::writeFile(tempDir() / "f.bin", std::string(binary, sizeof binary));
  EXPECT_EQ(QMPlatformUtils::md5(path("f.bin")), QMPlatformUtils::md5(binary, sizeof binary));
  EXPECT_EQ(QMPlatformUtils::md5(path("missing.bin")), "");
}

TEST_F(JavaBridgesTest, VersionComesFromTheAppConfiguration) {
  EXPECT_EQ(QMPlatformUtils::getVersionCode(), "12");
  EXPECT_EQ(QMPlatformUtils::getVersionName(), "1.2.0-test");
}

TEST_F(JavaBridgesTest, SignatureIsHmacSha256InLowerCaseHex) {
  // A well-known HMAC-SHA-256 example, message first and key second. Swapped arguments or
  // upper-case digits would fail the comparison.
  EXPECT_EQ(QMSignature::makeSignature("what do ya want for nothing?", "Jefe"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST_F(JavaBridgesTest, OutwardCallsReachTheJavaSideWithTheirArguments) {
  struct Case {
    const char* className;
    const char* method;
    std::function<void()> call;
    // Arguments as the Java side records them, numbers as text. They need not mirror the C++ call:
    // mailTo hands on the address alone, without subject and body, and setLocalNotification puts
    // its number, 10, last.
    Args args;
  } cases[] = {
      {"QMPlatformUtils", "openURL", [] { QMPlatformUtils::openURL("http://x/cs/howto.php"); },
       {"http://x/cs/howto.php"}},
      {"QMPlatformUtils", "mailTo", [] { QMPlatformUtils::mailTo("a@b", "subject", "body"); }, {"a@b"}},
      {"QMPlatformUtils", "setTextToClipBoard", [] { QMPlatformUtils::setTextToClipBoard("pw"); }, {"pw"}},
      {"QMPlatformUtils", "setNotification",
       [] {
         QMPlatformUtils::LocalNotificationParameter p;
         p.firstText = "first";
         p.secondText = "second";
         p.fireTime = "2026-12-27 10:00:00";
         QMPlatformUtils::setLocalNotification(10, p);
       },
       {"first", "second", "2026-12-27 10:00:00", "10"}},
      {"QMPlatformUtils", "deleteLocalNotification", [] { QMPlatformUtils::deleteLocalNotification(3); }, {"3"}},
      {"QMPlatformUtils", "setIconBadgeNumber", [] { QMPlatformUtils::setIconBadgeNumber(0); }, {"0"}},
      {"QMPlatformUtils", "openOfficialCommunity",
       [] { QMPlatformUtils::openOfficialCommunity("page", "scheme://"); }, {"page", "scheme://"}},
      {"QMPlatformUtils", "tweet", [] { QMPlatformUtils::tweet("share me", "OrbitDelver_OGP.jpg"); },
       {"share me", "OrbitDelver_OGP.jpg"}},
      {"QMAlertDialog", "createMessageBox", [] { QMAlertDialog::createMessageBox("hello"); }, {"hello"}},
  };
  for (const auto& c : cases) {
    // Leaves only this case's call on record, so a size of 1 also shows that it was not made
    // twice.
    qmhost::clearRecordedCalls();
    c.call();
    auto calls = qmhost::recordedCalls(c.className, c.method);
    ASSERT_EQ(calls.size(), 1u) << c.method;
    EXPECT_EQ(calls[0].args, c.args) << c.method;
  }
}

TEST_F(JavaBridgesTest, OutwardCallsAreLoggedWithoutTheirTexts) {
  QMPlatformUtils::setTextToClipBoard("backup-password-123");
  EXPECT_TRUE(kit::logsink::contains("QMPlatformUtils.setTextToClipBoard"));
  EXPECT_FALSE(kit::logsink::contains("backup-password-123"));
}

TEST_F(JavaBridgesTest, BridgeCallsLeaveNoLocalReferencesBehind) {
  JNIEnv* env = kit::jni::getEnv();
  // JNI frees local references when native code returns to Java. A native thread that does not
  // return would pile them up until the table is full, so each bridge has to release its own.
  size_t before = env->localRefCount();
  QMCrypto::writeFileWithAES256FromString("x", path("f"), "k");
  QMCrypto::getStringFromAES256File(path("f"), "k");
  QMPlatformUtils::md5("abc");
  QMPlatformUtils::getVersionCode();
  QMSignature::makeSignature("m", "k");
  QMPlatformUtils::tweet("a", "b");
  EXPECT_EQ(env->localRefCount(), before);
}

// The number of calls that reached the host's Java side during the call, as text.
std::function<std::string()> callsReaching(std::function<void()> call) {
  // Copies call into the returned function, which runs after the parameter is gone. The count
  // starts from zero because the loop clears the record before each case.
  return [call] {
    call();
    return std::to_string(qmhost::recordedCalls().size());
  };
}

// Each bridge looked up with its own signature: with the Java method gone
// the call answers its neutral value and reaches nothing.
TEST_F(JavaBridgesTest, MissingJavaMethodGivesTheNeutralAnswer) {
  // Both inputs exist and can be read, so a neutral answer below comes from the removed method and
  // not from a bad input.
  qmtest::writeFile(tempDir() / "f.bin", "abc");
  ASSERT_TRUE(QMCrypto::writeFileWithAES256FromString("x", path("enc"), "k"));
  struct Case {
    const char* className;
    const char* method;
    // Part of the lookup, not just a note: the two md5 entries share a name and are told apart by
    // it, one taking a path and one taking bytes.
    const char* signature;
    std::function<std::string()> call;
    // Every result is compared as text: a false becomes 0, and a call without a result gives the
    // number of calls that reached Java.
    std::string neutral;
  } cases[] = {
      {"QMCrypto", "writeFileWithAES256FromString",
       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z",
       [&] { return std::to_string(QMCrypto::writeFileWithAES256FromString("x", path("enc2"), "k")); }, "0"},
      {"QMCrypto", "getStringFromAES256File", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
       [&] { return QMCrypto::getStringFromAES256File(path("enc"), "k"); }, ""},
      {"QMCrypto", "writeFileWithAES256FromFile",
       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z",
       [&] { return std::to_string(QMCrypto::writeFileWithAES256FromFile(path("f.bin"), path("e3"), "k")); },
       "0"},
      {"QMPlatformUtils", "md5", "(Ljava/lang/String;)Ljava/lang/String;",
       [&] { return QMPlatformUtils::md5(path("f.bin")); }, ""},
      {"QMPlatformUtils", "md5", "([B)Ljava/lang/String;", [] { return QMPlatformUtils::md5("abc"); }, ""},
      {"QMPlatformUtils", "getVersionCode", "()Ljava/lang/String;",
       [] { return QMPlatformUtils::getVersionCode(); }, ""},
      {"QMPlatformUtils", "getVersionName", "()Ljava/lang/String;",
       [] { return QMPlatformUtils::getVersionName(); }, ""},
      {"QMSignature", "makeSignature", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
       [] { return QMSignature::makeSignature("m", "k"); }, ""},
      {"QMPlatformUtils", "setNotification", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
       [] {
         QMPlatformUtils::setLocalNotification(1, {"a", "b", "c"});
         return std::to_string(qmhost::recordedCalls().size());
       },
       "0"},
      {"QMPlatformUtils", "setIconBadgeNumber", "(I)V",
       [] {
         QMPlatformUtils::setIconBadgeNumber(2);
         return std::to_string(qmhost::recordedCalls().size());
       },
       "0"},
      {"QMAlertDialog", "createMessageBox", "(Ljava/lang/String;)V",
       [] {
         QMAlertDialog::createMessageBox("x");
         return std::to_string(qmhost::recordedCalls().size());
       },
       "0"},
      {"QMPlatformUtils", "openURL", "(Ljava/lang/String;)V",
       callsReaching([] { QMPlatformUtils::openURL("http://x/"); }), "0"},
      {"QMPlatformUtils", "mailTo", "(Ljava/lang/String;)V",
       callsReaching([] { QMPlatformUtils::mailTo("a@b", "s", "b"); }), "0"},
      {"QMPlatformUtils", "setTextToClipBoard", "(Ljava/lang/String;)V",
       callsReaching([] { QMPlatformUtils::setTextToClipBoard("t"); }), "0"},
      {"QMPlatformUtils", "deleteLocalNotification", "(I)V",
       callsReaching([] { QMPlatformUtils::deleteLocalNotification(10); }), "0"},
      {"QMPlatformUtils", "openOfficialCommunity", "(Ljava/lang/String;Ljava/lang/String;)V",
       callsReaching([] { QMPlatformUtils::openOfficialCommunity("page", "scheme://"); }), "0"},
      {"QMPlatformUtils", "tweet", "(Ljava/lang/String;Ljava/lang/String;)V",
       callsReaching([] { QMPlatformUtils::tweet("t", "OrbitDelver_OGP.jpg"); }), "0"},
      {"QMPurchase", "setup", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
       callsReaching([] { QMPurchase::setup("k", "F", "C", "E"); }), "0"},
      {"QMPurchase", "requestBilling", "(Ljava/lang/String;Ljava/lang/String;)V",
       callsReaching([] { QMPurchase::requestBilling("product", "1"); }), "0"},
      {"QMPurchase", "checkHasPurchase", "(Ljava/lang/String;)V",
       callsReaching([] { QMPurchase::checkHasPurchase("t"); }), "0"},
  };
  for (const auto& c : cases) {
    std::string classPath = std::string("jp/quillmoor/proj7/") + c.className;
    // Asserted so that a case with a mistyped name or signature stops here, instead of going on
    // with the real method still registered.
    ASSERT_TRUE(kit::JniHelper::unregisterStaticMethod(classPath, c.method, c.signature)) << c.method;
    qmhost::clearRecordedCalls();
    kit::logsink::clear();
    EXPECT_EQ(c.call(), c.neutral) << c.method << c.signature;
    // Even the outward calls stay silent here, although setTextToClipBoard, for one, logs a line
    // when its Java method exists.
    EXPECT_TRUE(kit::logsink::lines().empty()) << c.method;
    // Puts the removed method back, so the next case lacks its own alone.
    qmhost::installJavaSide();
  }
  EXPECT_FALSE(std::filesystem::exists(path("e3")));
  EXPECT_FALSE(std::filesystem::exists(path("enc2")));
}

TEST_F(JavaBridgesTest, PlatformAnswersThatNeedNoJavaSide) {
  // With the whole Java side gone, the answers below must come from C++ alone. The review and
  // audio category calls have no result to check; they only have to run through.
  kit::JniHelper::unregisterAllStaticMethods();
  kit::FileUtils::getInstance()->setWritablePath(tempDir().string());
  EXPECT_EQ(QMPlatformUtils::getCachePath(), tempDir().string() + "/");
  // The file helper is shared by the process, so the changed path is undone at once.
  kit::FileUtils::getInstance()->reset();
  EXPECT_FALSE(QMPlatformUtils::isOtherAudioPlaying());
  EXPECT_FALSE(QMDeviceInfo::isSimulator());
  QMPlatformUtils::setCategoryAmbient();
  QMAppReview::appLaunched("id", "a", "b", "c", "d", "e", 5);
  QMAppReview::appEnteredForeground();
  QMAppReview::userDidSignificantEvent();
  EXPECT_TRUE(qmhost::recordedCalls().empty());
}

}  // namespace
