#pragma once
// Fixture for the server client: the real user-data store of the user-data
// fixture, the test key material, a server address in the app configuration
// and answers signed the way the server signs them.
#include <string>

#include "foundation/QMKeyMaterial.h"
#include "foundation/QMSecretKeys.h"
#include "foundation/QMSignature.h"
#include "kit/AppConfig.h"
#include "shell/ZDServerRequest.h"
#include "tests/support/UserDataStoreFixture.h"

namespace qmtest {

class ServerClientTest : public UserDataStoreTest {
 protected:
  void SetUp() override {
    UserDataStoreTest::SetUp();
    setServerAddress("http://127.0.0.1:8080");
  }

  // The first-run document with the server client's members.
  std::string defaults() const override {
    std::string text = UserDataStoreTest::defaults();
    text.pop_back();
    return text + R"(,"uuid":"","userid":"","connection_seq":0,"uncommits":{},"receipts":[],)"
                  R"("backup_password":"","restore_consume_request":"","uncommit_apply_ids":[],)"
                  R"("login_bonus_received":{},"created_ts":"","titles":{},"symbols":{},"follow":[]})";
  }

  static void setServerAddress(const std::string& address) {
    kit::AppConfig config = kit::AppConfig::current();
    config.apiDomain = address;
    kit::AppConfig::setCurrent(config);
  }

  static std::string signatureOf(const std::string& text) {
    const QMKeyMaterial& material = QMKeyMaterial::deployment();
    return QMSignature::makeSignature(text,
                                      qm_makeSecretKeyForSignature(text, material.keyArray2, material.xorKey));
  }

  // An answer with status 200 and the body's signature (or the given header block).
  static zdsh_HttpAnswer signedAnswer(const std::string& body) {
    return answer(body, "HTTP/1.1 200 OK\r\nSignature: " + signatureOf(body) + "\r\n");
  }
  static zdsh_HttpAnswer answer(const std::string& body, const std::string& headers, long status = 200) {
    zdsh_HttpAnswer a;
    a.succeeded = true;
    a.status = status;
    a.body = body;
    a.rawHeaders = headers;
    return a;
  }
  static zdsh_HttpAnswer failedTransfer(const std::string& body = "") {
    zdsh_HttpAnswer a;
    a.succeeded = false;
    a.status = -1;
    a.body = body;
    return a;
  }

  void registerPlayer(const std::string& uuid = "u-1", int sequence = 0) {
    user->setUserIdentifier(uuid);
    user->setUserNumber("1001");
    user->getData()->setInt("connection_seq", sequence);
    user->saveInBackground([] {});
  }
};

}  // namespace qmtest
