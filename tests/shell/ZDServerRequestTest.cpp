/*
 * Checks how a request is put together and how its answer is judged, without a network. The base
 * address, the path with its escaped parameters and the form body go into a request whose
 * signature is computed over method, host, path and, for POST, the parameters. The answer is then
 * tested for transfer, status, a JSON object, maintenance and signature and, when asked for, for
 * the connection sequence, which a match advances and saves.
 */
#include <gtest/gtest.h>

#include "foundation/bridges/QMSignatureText.h"
#include "shell/ZDServerRequest.h"
#include "ServerClientFixture.h"

namespace {

using qmtest::ServerClientTest;
using namespace qmtest;
using Code = ZDGameCommon::ERROR_CODE;

class ZDServerRequestTest : public ServerClientTest {};

TEST_F(ZDServerRequestTest, BaseAddressKeepsItsSchemeAndTheHostLineIsItsHostPart) {
  struct Case {
    const char* setting;
    const char* base;
    const char* host;
  };
  for (const Case& c : {Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080", "127.0.0.1:8080"},
                        Case{"https://game.example.net/", "https://game.example.net", "game.example.net"},
                        Case{"game.example.net", "https://game.example.net", "game.example.net"}}) {
    setServerAddress(c.setting);
    EXPECT_EQ(zdsh_getServerBaseURL(), c.base) << c.setting;
    EXPECT_EQ(zdsh_getServerHost(), c.host) << c.setting;
  }
}

TEST_F(ZDServerRequestTest, CommonPathWithAndWithoutTheUserPart) {
  EXPECT_EQ(zdsh_getCommonURLPath(false, true), "/app_id/proj7/ver/12/plt/android");
  // Not registered yet: nothing between "/uid/" and "/seq/".
  EXPECT_EQ(zdsh_getCommonURLPath(), "/app_id/proj7/ver/12/plt/android/uid//seq/0");
  registerPlayer("abc-1", 7);
  EXPECT_EQ(zdsh_getCommonURLPath(true), "/app_id/proj7/ver/12/plt/android/uid/abc-1/seq/7");
}

// The second argument asks for a reload of the store before the path is built. Unsaved changes
// have to be saved first: a plain reload would bring back sequence 7 and lose the 42.
TEST_F(ZDServerRequestTest, ReloadKeepsChangesThatWereNotSavedYet) {
  registerPlayer("abc-1", 7);
  user->setDia(42);  // changed, not saved
  user->getData()->setInt("connection_seq", 9);
  EXPECT_EQ(zdsh_getCommonURLPath(true, true), "/app_id/proj7/ver/12/plt/android/uid/abc-1/seq/9");
  EXPECT_EQ(user->getDia(), 42);
  ASSERT_TRUE(openStore());
  EXPECT_EQ(user->getDia(), 42);
}

TEST_F(ZDServerRequestTest, GetParametersGoIntoThePathAndAreNotSigned) {
  const std::string path = "/fri/request/do" + zdsh_makePathParams({{"to_user_id", "12 3,~x"}});
  EXPECT_EQ(path, "/fri/request/do/to_user_id/12%203%2C~x");
  const zdsh_HttpRequestData request = zdsh_makeRequest("GET", path, "", {{"to_user_id", "12 3,~x"}}, true);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.url, "http://127.0.0.1:8080" + path);
  EXPECT_TRUE(request.body.empty());
  // The expected text is built without parameters although zdsh_makeRequest was given some: for
  // GET the values are covered only as part of the escaped path.
  const std::string text = qm_makeHttpRequestMessageForSignature("GET", "127.0.0.1:8080", path, {});
  ASSERT_EQ(request.headers.size(), 1u);
  EXPECT_EQ(request.headers[0], "Signature: " + signatureOf(text));
}

TEST_F(ZDServerRequestTest, PostParametersAreTheEncodedBodyAndAllSigned) {
  const zdsh_ParamMap params{{"ids", "1,2"}, {"c", "1"}};
  const std::string body = zdsh_makeFormBody(params);
  // The order in the body is left open, but the signature text below has to put c before ids
  // whichever way the body came out.
  EXPECT_TRUE(body == "ids=1%2C2&c=1" || body == "c=1&ids=1%2C2") << body;
  const zdsh_HttpRequestData request = zdsh_makeRequest("POST", "/usr/applies/do", body, params, true);
  EXPECT_EQ(request.body, body);
  const std::string text = qm_makeHttpRequestMessageForSignature("POST", "127.0.0.1:8080", "/usr/applies/do", params);
  EXPECT_NE(text.find("c=1&ids=1%2C2"), std::string::npos);
  EXPECT_EQ(request.headers, std::vector<std::string>{"Signature: " + signatureOf(text)});
  EXPECT_TRUE(zdsh_makeRequest("POST", "/x", body, params, false).headers.empty());
}

struct JsonCase {
  const char* name;
  zdsh_HttpAnswer answer;
  Code code;
  const char* start = "";
  const char* end = "";
};

// The rows pin which test wins: status 500 beats a valid signature, and maintenance is reported
// even when the signature is wrong. Missing maintenance times arrive as the text "null", not as
// empty strings. The signature covers the body's exact bytes, so one made for { } does not fit {}.
TEST_F(ZDServerRequestTest, JsonAnswerTestsRunInTheirFixedOrder) {
  const std::string maintenance =
      R"({"res_code":510,"data":{"maintenanceStart":"2024-01-01 10:00","maintenanceEnd":"2024-01-01 12:00"}})";
  const std::vector<JsonCase> cases = {
      {"failed transfer with a body", failedTransfer("{}"), Code::ERROR_CODE_NO_RESPONSE},
      {"no status", answer("{}", "", -1), Code::ERROR_CODE_NO_RESPONSE},
      {"status 500 with a signed body", answer("{}", signedAnswer("{}").rawHeaders, 500), Code::ERROR_CODE_HTTP_STATUS},
      {"a list", signedAnswer("[0]"), Code::ERROR_CODE_INVALID_RESPONSE},
      {"not JSON", signedAnswer("res_code=0"), Code::ERROR_CODE_INVALID_RESPONSE},
      {"maintenance with a wrong signature", answer(maintenance, "Signature: nope\r\n"), Code::ERROR_CODE_MAINTENANCE,
       "2024-01-01 10:00", "2024-01-01 12:00"},
      {"maintenance as text without times", answer(R"({"res_code":"510","data":{}})", ""),
       Code::ERROR_CODE_MAINTENANCE, "null", "null"},
      {"res_code 0 passes on to the signature", answer(R"({"res_code":"0"})", ""), Code::ERROR_CODE_INVALID_SIGNATURE},
      {"wrong signature", answer("{}", "Signature: " + signatureOf("{ }") + "\r\n"),
       Code::ERROR_CODE_INVALID_SIGNATURE},
      {"signed", signedAnswer(R"({"res_code":"0","x":1})"), Code::ERROR_CODE_SUCCESS},
  };
  for (const JsonCase& c : cases) {
    picojson::object root;
    QMStringMap headers;
    const zdsh_defaultHttpRequestErrorData error = zdsh_checkJsonAnswer(c.answer, false, root, headers);
    EXPECT_EQ(error.code, c.code) << c.name;
    EXPECT_EQ(error.maintenanceStart, c.start) << c.name;
    EXPECT_EQ(error.maintenanceEnd, c.end) << c.name;
  }
}

TEST_F(ZDServerRequestTest, AnAnswerIsNeverTakenWhenNoSignatureCanBeComputed) {
  QMAppConfig::resetToDefaults();  // no key file
  QMKeyMaterial::reloadDeployment();
  picojson::object root;
  QMStringMap headers;
  // The answer brings no signature and none can be computed here. A plain comparison could find
  // empty equal to empty, so this case has to end as an invalid signature.
  EXPECT_EQ(zdsh_checkJsonAnswer(answer("{}", ""), false, root, headers).code, Code::ERROR_CODE_INVALID_SIGNATURE);
}

TEST_F(ZDServerRequestTest, SequenceCheckAdvancesAndSavesOnlyOnAMatch) {
  registerPlayer("u-1", 7);
  struct Case {
    const char* body;
    Code code;
    int after;
  };
  // The rows share one store and their order counts: 6 and a missing number leave 7, then 7 moves
  // it to 8, and only after that does the text "8" match and give 9.
  for (const Case& c : {Case{R"({"con_seq":6})", Code::ERROR_CODE_CONNECTION_SEQUENCE, 7},
                        Case{R"({})", Code::ERROR_CODE_CONNECTION_SEQUENCE, 7},
                        Case{R"({"con_seq":7})", Code::ERROR_CODE_SUCCESS, 8},
                        Case{R"({"con_seq":"8"})", Code::ERROR_CODE_SUCCESS, 9}}) {
    picojson::object root;
    QMStringMap headers;
    EXPECT_EQ(zdsh_checkJsonAnswer(signedAnswer(c.body), true, root, headers).code, c.code) << c.body;
    ASSERT_TRUE(openStore());  // what was saved
    EXPECT_EQ(user->getConnectionSequence(), c.after) << c.body;
  }
}

}  // namespace
