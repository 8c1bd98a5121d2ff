#pragma once
// Fixtures for the server client: the real user-data store of the user-data
// fixture (or the scene UI fixture with the shared layout), the test key
// material, a server address in the app configuration and answers signed the
// way the server signs them.
#include <string>

#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/bridges/QMSignature.h"
#include "foundation/bridges/QMAppConfig.h"
#include "shell/ZDServerRequest.h"
#include "tests/support/shell/SceneUiFixture.h"
#include "tests/support/data/UserDataStoreFixture.h"

namespace qmtest {

inline void setServerAddress(const std::string& address) {
  QMAppConfig config = QMAppConfig::current();
  config.apiDomain = address;
  QMAppConfig::setCurrent(config);
}

inline std::string signatureOf(const std::string& text) {
  const QMKeyMaterial& material = QMKeyMaterial::deployment();
  return QMSignature::makeSignature(text, qm_makeSecretKeyForSignature(text, material.keyArray2, material.xorKey));
}

inline zdsh_HttpAnswer answer(const std::string& body, const std::string& headers, long status = 200) {
  zdsh_HttpAnswer a;
  a.succeeded = true;
  a.status = status;
  a.body = body;
  a.rawHeaders = headers;
  return a;
}

// An answer with status 200 and the body's signature.
inline zdsh_HttpAnswer signedAnswer(const std::string& body) {
  return answer(body, "HTTP/1.1 200 OK\r\nSignature: " + signatureOf(body) + "\r\n");
}

inline zdsh_HttpAnswer failedTransfer(const std::string& body = "") {
  zdsh_HttpAnswer a;
  a.succeeded = false;
  a.status = -1;
  a.body = body;
  return a;
}

// The base fixture with the server client's members in the first-run
// document and the player helpers.
template <class Base>
class ServerClientTestOf : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    setServerAddress("http://127.0.0.1:8080");
  }

  std::string defaults() const override {
    std::string text = Base::defaults();
    text.pop_back();
    return text + R"(,"uuid":"","userid":"","connection_seq":0,"uncommits":{},"receipts":[],)"
                  R"("backup_password":"","restore_consume_request":"","uncommit_apply_ids":[],)"
                  R"("login_bonus_received":{},"created_ts":"","titles":{},"symbols":{},"follow":[]})";
  }

  void registerPlayer(const std::string& uuid = "u-1", int sequence = 0) {
    this->user->setUserIdentifier(uuid);
    this->user->setUserNumber("1001");
    this->user->getData()->setInt("connection_seq", sequence);
    this->user->saveInBackground([] {});
  }
};

using ServerClientTest = ServerClientTestOf<UserDataStoreTest>;
using ServerSceneTest = ServerClientTestOf<SceneUiTest>;

}  // namespace qmtest
