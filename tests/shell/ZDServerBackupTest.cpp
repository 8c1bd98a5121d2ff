/*
 * Checks how a player's document is packed for a backup and how the server's answers to upload,
 * restore and consumption are read, with answers built by hand instead of a running server. The
 * document becomes JSON text, is XORed with a repeating table and then written as Base64; a
 * restore undoes these steps in reverse. A restore answer has to carry a valid signature and a
 * usable document before the stored one is replaced. The password of a restore then stays in the
 * document as a pending request until the server confirms its consumption.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/ZDServerBackup.h"
#include "ServerClientFixture.h"

namespace {

using qmtest::ServerClientTest;
using namespace qmtest;
using Code = ZDGameCommon::ERROR_CODE;

class ZDServerBackupTest : public ServerClientTest {
 protected:
  // The function allocates the output and the caller frees it. The length comes from the return
  // value, as scrambled bytes may include zeros that would end a C string early.
  static std::string scramble(const std::string& bytes) {
    char* out = nullptr;
    const long n = zdsh_simpleXOREncrypt(bytes.data(), static_cast<long>(bytes.size()), &out);
    std::string result(out, static_cast<size_t>(n));
    free(out);
    return result;
  }
};

TEST_F(ZDServerBackupTest, ScrambleRepeatsItsTableEvery38BytesAndUndoesItself) {
  // XOR with zero leaves the table itself in the output. Of the 40 bytes, the last two must
  // therefore equal the first two if the table starts over after 38.
  const std::string zeros(40, '\0');
  const std::string table = scramble(zeros);
  ASSERT_EQ(table.size(), 40u);
  EXPECT_EQ(table.substr(38), table.substr(0, 2));
  const std::string text = "{\"uuid\":\"abc\",\"dia\":12}\n\xff\x00 tail";
  EXPECT_NE(scramble(text), text);
  EXPECT_EQ(scramble(scramble(text)), text);
  char* out = nullptr;
  // A null input gives length 0 whatever size is passed, and leaves a pointer that free() accepts.
  EXPECT_EQ(zdsh_simpleXOREncrypt(nullptr, 5, &out), 0);
  free(out);
}

TEST_F(ZDServerBackupTest, Base64IsStandardAndRejectsAnythingElse) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  // One, two and three bytes give two, one and no padding signs. The bytes FB FF split into the
  // six-bit values 62, 63 and 60, which are "+", "/" and "8", so the two signs of the standard
  // alphabet are covered.
  for (const Case& c : {Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"\xfb\xff", "+/8="}}) {
    EXPECT_EQ(zdsh_base64Encode(c.bytes), c.text);
    std::string back;
    ASSERT_TRUE(zdsh_base64Decode(c.text, back)) << c.text;
    EXPECT_EQ(back, c.bytes);
  }
  // Covers empty text, missing or excess padding, text after the padding, white space and the URL
  // alphabet's "-" and "_". A refused text must leave the output string as it was.
  for (const char* bad : {"", "Zg=", "Zg", "Z===", "Zg==Zg==", "Zm9v\n", "Zm-v", "Zm_v", "Zm 9", "=Zm9"}) {
    std::string out = "kept";
    EXPECT_FALSE(zdsh_base64Decode(bad, out)) << bad;
    EXPECT_EQ(out, "kept");
  }
}

TEST_F(ZDServerBackupTest, DocumentTravelsAsCompactSortedJsonScrambledThenBase64) {
  picojson::object document;
  ASSERT_EQ(qm_parseJSON(document, R"({"z":1,"a":"x y","m":[1,2]})"), 0);
  const std::string text = zdsh_encodeUserDocument(document);
  std::string bytes;
  ASSERT_TRUE(zdsh_base64Decode(text, bytes));
  EXPECT_EQ(scramble(bytes), R"({"a":"x y","m":[1,2],"z":1})");
  picojson::object back;
  ASSERT_TRUE(zdsh_decodeUserDocument(text, back));
  EXPECT_EQ(picojson::value(back).serialize(), R"({"a":"x y","m":[1,2],"z":1})");
  // The Base64 and the scrambling are right here, but the JSON root is a list, and only an object
  // counts as a document. The next line fails one step earlier, at the Base64.
  EXPECT_FALSE(zdsh_decodeUserDocument(zdsh_base64Encode(scramble("[1,2]")), back));
  EXPECT_FALSE(zdsh_decodeUserDocument("not base64!", back));
}

TEST_F(ZDServerBackupTest, UploadAnswers) {
  struct Case {
    const char* name;
    zdsh_HttpAnswer answer;
    Code code;
    const char* password;
  };
  // The result code is accepted as the string "0". A password in a refused answer is not handed
  // on, and status 404 is reported as such although its body is readable JSON.
  for (const Case& c : {Case{"stored", answer(R"({"res_code":"0","password":"PW12"})", ""), Code::ERROR_CODE_SUCCESS,
                             "PW12"},
                        Case{"no password", answer(R"({"res_code":"0"})", ""), Code::ERROR_CODE_INVALID_RESPONSE, ""},
                        Case{"refused", answer(R"({"res_code":1,"password":"x"})", ""),
                             Code::ERROR_CODE_INVALID_RESPONSE, ""},
                        Case{"list", answer("[0]", ""), Code::ERROR_CODE_INVALID_RESPONSE, ""},
                        Case{"status", answer("{}", "", 404), Code::ERROR_CODE_HTTP_STATUS, ""},
                        Case{"no answer", failedTransfer(), Code::ERROR_CODE_NO_RESPONSE, ""}}) {
    const zdsh_updateODUDReturnData result = zdsh_readUpdateODUDAnswer(c.answer);
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_EQ(result.password, c.password) << c.name;
  }
}

TEST_F(ZDServerBackupTest, RefusedOrUnusableRestoresLeaveTheDocumentAlone) {
  registerPlayer("u-keep", 3);
  picojson::object other;
  other["uuid"] = picojson::value("u-other");
  // A document that could be restored, so the cases using it fail because of the result code or
  // the missing signature and not because of the data.
  const std::string good = zdsh_encodeUserDocument(other);
  struct Case {
    const char* name;
    zdsh_HttpAnswer answer;
    Code code;
  };
  // Data that is present but refused or undecodable gives BACKUP_REFUSED. A missing data field, a
  // missing signature or a list as root gives INVALID_RESPONSE, even when the document inside is
  // good.
  for (const Case& c :
       {Case{"refused with data", signedAnswer(R"({"res_code":1,"data":")" + good + "\"}"),
             Code::ERROR_CODE_BACKUP_REFUSED},
        Case{"not base64", signedAnswer(R"({"res_code":0,"data":"@@@@"})"), Code::ERROR_CODE_BACKUP_REFUSED},
        Case{"not an object", signedAnswer(R"({"data":")" + zdsh_base64Encode(scramble("[1]")) + "\"}"),
             Code::ERROR_CODE_BACKUP_REFUSED},
        Case{"no data", signedAnswer(R"({"res_code":0})"), Code::ERROR_CODE_INVALID_RESPONSE},
        Case{"unsigned", answer(R"({"res_code":0,"data":")" + good + "\"}", ""), Code::ERROR_CODE_INVALID_RESPONSE},
        Case{"list", signedAnswer("[0]"), Code::ERROR_CODE_INVALID_RESPONSE},
        Case{"no answer", failedTransfer(), Code::ERROR_CODE_NO_RESPONSE}}) {
    EXPECT_EQ(zdsh_readRestoreODUDAnswer(c.answer, "PW").code, c.code) << c.name;
    EXPECT_EQ(user->getUserIdentifier(), "u-keep") << c.name;
    EXPECT_EQ(user->getData()->getString("restore_consume_request"), "") << c.name;
  }
}

TEST_F(ZDServerBackupTest, RestoreReplacesTheDocumentAndKeepsThePreviousSaveAsBackup) {
  registerPlayer("u-old", 3);
  user->getData()->setString("backup_password", "OLD");
  // Saves the old document with its password, so that the restore finds a previous save to keep as
  // the backup copy.
  user->saveInBackground([] {});
  picojson::object restored;
  ASSERT_EQ(qm_parseJSON(restored, R"({"uuid":"u-new","dia":77,"heart":2})"), 0);
  const std::string body = R"({"res_code":"0","data":")" + zdsh_encodeUserDocument(restored) + "\"}";
  EXPECT_EQ(zdsh_readRestoreODUDAnswer(signedAnswer(body), "PW9").code, Code::ERROR_CODE_SUCCESS);
  EXPECT_EQ(user->getUserIdentifier(), "u-new");
  EXPECT_EQ(user->getDia(), 77);
  // The password used for the restore is kept for the later consumption request. The old
  // backup_password is gone because the restored document replaces the old one instead of being
  // merged into it.
  EXPECT_EQ(user->getData()->getString("restore_consume_request"), "PW9");
  EXPECT_EQ(user->getData()->getString("backup_password"), "");
  EXPECT_EQ(user->getData()->getInt("maxHeart"), 5);  // defaults fill what the backup lacks

  // Loading the store again shows that the restore was written to disk and not just held in
  // memory.
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getUserIdentifier(), "u-new");
  // The backup copy is the document from before the restore.
  std::filesystem::copy_file(store->getBackupFilePath(), store->getUserFilePath(),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getUserIdentifier(), "u-old");
  EXPECT_EQ(user->getData()->getString("backup_password"), "OLD");
}

TEST_F(ZDServerBackupTest, OnlyTheExactListZeroConfirmsTheConsumption) {
  // The body is compared as text: " [0] " is the same JSON but does not confirm. The right body is
  // not enough either when the status is 500 or the transfer failed.
  for (const auto& [a, confirms] : std::vector<std::pair<zdsh_HttpAnswer, bool>>{
           {answer("[0]", ""), true},
           {answer(" [0] ", ""), false},
           {answer("[1]", ""), false},
           {answer("[0]", "", 500), false},
           {failedTransfer("[0]"), false}}) {
    EXPECT_EQ(zdsh_readRestoreConsumeAnswer(a), confirms) << a.body;
  }
  EXPECT_FALSE(zdsh_restoreConsumeRequestIfNeeded());  // nothing pending: no request
}

}  // namespace
