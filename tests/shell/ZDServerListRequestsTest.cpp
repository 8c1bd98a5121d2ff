/*
 * Hands ready-made answers straight to the functions that read list answers such as [0,8,3,117]
 * and compares what they pass to their callbacks. The first element is the result; in the crystal
 * lists the second must equal the player's connection sequence, which the fixture sets to 8. A
 * number that was not delivered is reported as -1. The tables also count callbacks, because their
 * expectations sit inside them and one that never ran would otherwise pass unnoticed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/ZDServerListRequests.h"
#include "ServerClientFixture.h"

namespace {

using qmtest::ServerClientTest;
using namespace qmtest;
using Code = ZDGameCommon::ERROR_CODE;

class ZDServerListRequestsTest : public ServerClientTest {
 protected:
  void SetUp() override {
    ServerClientTest::SetUp();
    registerPlayer("u-1", 8);
  }
  static const std::string& maintenance() {
    static const std::string body =
        R"({"res_code":510,"data":{"maintenanceStart":"10:00","maintenanceEnd":"12:00"}})";
    return body;
  }
};

// What counts is how the body starts, not just its parsed code: a leading blank or another member
// before res_code makes 510 go unrecognised, and so does an object that is never closed. The code
// may be a number or text.
TEST_F(ZDServerListRequestsTest, MaintenanceIsOnlyAnObjectThatBeginsWithItsCode) {
  struct Case {
    const char* body;
    bool maintenance;
    const char* end;
  };
  for (const Case& c : {Case{R"({"res_code":510,"data":{"maintenanceEnd":"12:00"}})", true, "12:00"},
                        Case{R"({"res_code":"510"})", true, ""},
                        Case{R"( {"res_code":510})", false, ""},
                        Case{R"({"res_code":0})", false, ""},
                        Case{R"({"data":{},"res_code":510})", false, ""},
                        Case{R"({"res_code":510)", false, ""}}) {
    std::string start;
    std::string end;
    EXPECT_EQ(zdsh_checkMaintenanceFromResponseBody(c.body, start, end), c.maintenance) << c.body;
    EXPECT_EQ(end, c.end) << c.body;
  }
}

struct DecCase {
  const char* name;
  zdsh_HttpAnswer answer;
  bool ok;
  Code code;
  const char* message;
  int dia;
};

// ok and code have to be read together: result 1 gives DIA_REFUSED, but result 2 gives ok false
// with ERROR_CODE_SUCCESS, so the code alone does not prove a spending. The third element is
// passed on even when a later test fails: [0,9,3,117] yields "3" with -1. Status 500 wins over a
// valid signature, and maintenance over a bad one.
TEST_F(ZDServerListRequestsTest, CrystalDecreaseAnswers) {
  const std::vector<DecCase> cases = {
      {"taken", signedAnswer("[0,8,3,117]"), true, Code::ERROR_CODE_SUCCESS, "3", 117},
      {"quoted elements", signedAnswer(R"(["0","8","3","117"])"), true, Code::ERROR_CODE_SUCCESS, "3", 117},
      {"refused", signedAnswer("[1,8,0,2]"), false, Code::ERROR_CODE_DIA_REFUSED, "0", 2},
      {"other result", signedAnswer("[2,8,0,2]"), false, Code::ERROR_CODE_SUCCESS, "0", 2},
      {"sequence mismatch", signedAnswer("[0,9,3,117]"), false, Code::ERROR_CODE_INVALID_RESPONSE, "3", -1},
      {"crystals not a number", signedAnswer("[0,8,3,many]"), false, Code::ERROR_CODE_INVALID_RESPONSE, "3", -1},
      {"wrong length", signedAnswer("[0,8,3]"), false, Code::ERROR_CODE_INVALID_RESPONSE, "", -1},
      {"missing signature", answer("[0,8,3,117]", ""), false, Code::ERROR_CODE_INVALID_RESPONSE, "", -1},
      {"maintenance with a bad signature", answer(maintenance(), "Signature: x\r\n"), false,
       Code::ERROR_CODE_MAINTENANCE, "12:00", -1},
      {"status 500", answer("[0,8,3,117]", signedAnswer("[0,8,3,117]").rawHeaders, 500), false,
       Code::ERROR_CODE_HTTP_STATUS, "", -1},
      {"no answer", failedTransfer("[0,8,3,117]"), false, Code::ERROR_CODE_NO_RESPONSE, "", -1},
  };
  for (const DecCase& c : cases) {
    int calls = 0;
    zdsh_readDiaDecAnswer(c.answer, [&](bool ok, Code code, std::string message, int dia) {
      ++calls;
      EXPECT_EQ(ok, c.ok) << c.name;
      EXPECT_EQ(code, c.code) << c.name;
      EXPECT_EQ(message, c.message) << c.name;
      EXPECT_EQ(dia, c.dia) << c.name;
    });
    EXPECT_EQ(calls, 1) << c.name;
  }
}

TEST_F(ZDServerListRequestsTest, TheSequenceIsReadAfterUnsavedChangesWereSaved) {
  // The saved sequence is 8 and the changed one 9. A reader that reloaded the store without saving
  // first would compare 9 with 8 and refuse the answer.
  user->getData()->setInt("connection_seq", 9);  // not saved
  zdsh_readDiaDecAnswer(signedAnswer("[0,9,3,117]"), [](bool ok, Code, std::string, int) { EXPECT_TRUE(ok); });
  // Reading this list answer checks the sequence but does not advance it.
  EXPECT_EQ(user->getConnectionSequence(), 9);
}

// Five elements here: result, sequence, one that need not be a number, crystals and medals.
// [1,8,x,20,3] still reports 20 but withholds the medals, while medals of y void both numbers.
TEST_F(ZDServerListRequestsTest, CrystalIncreaseAnswers) {
  struct Case {
    const char* name;
    zdsh_HttpAnswer answer;
    Code code;
    int dia;
    int medals;
  };
  for (const Case& c : {Case{"received", signedAnswer("[0,8,x,20,3]"), Code::ERROR_CODE_SUCCESS, 20, 3},
                        Case{"refused", signedAnswer("[1,8,x,20,3]"), Code::ERROR_CODE_INVALID_RESPONSE, 20, -1},
                        Case{"four elements", signedAnswer("[0,8,20,3]"), Code::ERROR_CODE_INVALID_RESPONSE, -1, -1},
                        Case{"medals not a number", signedAnswer("[0,8,x,20,y]"), Code::ERROR_CODE_INVALID_RESPONSE,
                             -1, -1},
                        Case{"sequence mismatch", signedAnswer("[0,7,x,20,3]"), Code::ERROR_CODE_INVALID_RESPONSE,
                             -1, -1},
                        Case{"maintenance", answer(maintenance(), ""), Code::ERROR_CODE_MAINTENANCE, -1, -1}}) {
    int calls = 0;
    zdsh_readDiaIncAnswer(c.answer, [&](Code code, int dia, int medals) {
      ++calls;
      EXPECT_EQ(code, c.code) << c.name;
      EXPECT_EQ(dia, c.dia) << c.name;
      EXPECT_EQ(medals, c.medals) << c.name;
    });
    EXPECT_EQ(calls, 1) << c.name;
  }
}

// These lists carry no sequence. The two strings change meaning with the code: on success they are
// the elements after the result, during maintenance the start and end times, and in the invalid
// rows they are empty.
TEST_F(ZDServerListRequestsTest, RegistrationAnswers) {
  struct Case {
    const char* name;
    zdsh_HttpAnswer answer;
    bool ok;
    Code code;
    const char* first;
    const char* second;
  };
  for (const Case& c :
       {Case{"registered", signedAnswer("[0,1234,abc]"), true, Code::ERROR_CODE_SUCCESS, "1234", "abc"},
        Case{"other result", signedAnswer("[5,1234,abc]"), false, Code::ERROR_CODE_INVALID_RESPONSE, "", ""},
        Case{"result not a number", signedAnswer("[x,1234,abc]"), false, Code::ERROR_CODE_INVALID_RESPONSE, "", ""},
        Case{"maintenance", answer(maintenance(), ""), false, Code::ERROR_CODE_MAINTENANCE, "10:00", "12:00"},
        Case{"maintenance after a blank", answer(" " + maintenance(), ""), false, Code::ERROR_CODE_INVALID_RESPONSE,
             "", ""}}) {
    int calls = 0;
    zdsh_readUserRegistrationAnswer(c.answer, [&](bool ok, Code code, std::string first, std::string second) {
      ++calls;
      EXPECT_EQ(ok, c.ok) << c.name;
      EXPECT_EQ(code, c.code) << c.name;
      EXPECT_EQ(first, c.first) << c.name;
      EXPECT_EQ(second, c.second) << c.name;
    });
    EXPECT_EQ(calls, 1) << c.name;
  }
}

// A maintenance object is an invalid response here even when it is signed. Results 1 and 2 have
// their own codes and 3 gets the general one, yet 130 is passed on in those rows too, so dia alone
// says nothing about success.
TEST_F(ZDServerListRequestsTest, PurchaseAnswersHaveNoMaintenanceTest) {
  struct Case {
    const char* name;
    zdsh_HttpAnswer answer;
    Code code;
    int dia;
  };
  for (const Case& c : {Case{"credited", signedAnswer("[0,8,ok,130]"), Code::ERROR_CODE_SUCCESS, 130},
                        Case{"result 1", signedAnswer("[1,8,ok,130]"), Code::ERROR_CODE_PURCHASE_RESULT_1, 130},
                        Case{"result 2", signedAnswer("[2,8,ok,130]"), Code::ERROR_CODE_PURCHASE_RESULT_2, 130},
                        Case{"result 3", signedAnswer("[3,8,ok,130]"), Code::ERROR_CODE_INVALID_RESPONSE, 130},
                        Case{"maintenance", answer(maintenance(), ""), Code::ERROR_CODE_INVALID_RESPONSE, -1},
                        Case{"signed maintenance", signedAnswer(maintenance()), Code::ERROR_CODE_INVALID_RESPONSE, -1}}) {
    int calls = 0;
    zdsh_readDiaPurchaseAnswer(c.answer, [&](Code code, int dia) {
      ++calls;
      EXPECT_EQ(code, c.code) << c.name;
      EXPECT_EQ(dia, c.dia) << c.name;
    });
    EXPECT_EQ(calls, 1) << c.name;
  }
}

TEST_F(ZDServerListRequestsTest, ReceiptsOfAnotherShapeAreNeverSent) {
  // A receipt needs text on both sides of a comma; these four lack the data, the signature, the
  // comma or everything. No frame is run before the count is checked, so the callback has to run
  // inside the call.
  for (const char* receipt : {",signature-only", "data-only,", "no-comma", ""}) {
    int calls = 0;
    zdsh_doDiaPurchaseHttpRequest(receipt, [&](Code code, int dia) {
      ++calls;
      EXPECT_EQ(code, Code::ERROR_CODE_INVALID_RECEIPT);
      EXPECT_EQ(dia, -1);
    });
    EXPECT_EQ(calls, 1) << receipt;  // answered at once, nothing sent
  }
}

}  // namespace
