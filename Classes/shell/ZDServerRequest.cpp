/*
 * Builds signed requests to the game server and judges the JSON answers that come back. The base
 * address and the common path give the URL, and the same signature helper signs the outgoing text
 * and computes what an answer must carry. The connection sequence ties the two halves together: it
 * goes out in the path, and an answer checked for it must bring the same number back before the
 * local one moves on.
 */
#include "shell/ZDServerRequest.h"

#include "data/ZDUserData.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "foundation/bridges/QMSignature.h"
#include "foundation/bridges/QMSignatureText.h"

namespace {

const std::string kSchemeMark = "://";

// The key is made anew for each text, from the text itself and the deployment's key material. No
// key gives "", which callers must not take for a valid signature.
std::string signatureOf(const std::string& text) {
  const QMKeyMaterial& material = QMKeyMaterial::deployment();
  const std::string key = qm_makeSecretKeyForSignature(text, material.keyArray2, material.xorKey);
  if (key.empty()) return "";
  return QMSignature::makeSignature(text, key);
}

}  // namespace

std::string zdsh_getServerBaseURL() {
  std::string address = ZDGameCommon::API_DOMAIN();
  while (!address.empty() && address.back() == '/') address.pop_back();
  if (address.find(kSchemeMark) == std::string::npos) address = "https://" + address;
  return address;
}

std::string zdsh_getServerHost() {
  const std::string base = zdsh_getServerBaseURL();
  const size_t start = base.find(kSchemeMark) + kSchemeMark.size();
  const size_t end = base.find('/', start);
  return base.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void zdsh_reloadUserData() {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user || !user->getData()) return;
  // Changes made since the last save would be lost by the load alone.
  user->saveInBackground([] {});
  user->getData()->loadInBackground([] {});
}

std::string zdsh_getCommonURLPath(bool withUser, bool reloadUser) {
  std::string path = "/app_id/" + ZDGameCommon::APP_ID + "/ver/" + QMPlatformUtils::getVersionCode() +
                     "/plt/android";
  if (!withUser) return path;
  ZDUserData* user = ZDUserData::getInstance();
  // Without user data the path keeps its shape, with an empty identifier and sequence 0.
  if (!user) return path + "/uid//seq/0";
  path += "/uid/" + user->getUserIdentifier();
  if (reloadUser) zdsh_reloadUserData();
  return path + "/seq/" + qm_itos(user->getConnectionSequence());
}

// The short forms reload, so merely asking for a path with the user part also saves and loads the
// user data. Pass false for reloadUser to avoid that.
std::string zdsh_getCommonURLPath(bool withUser) { return zdsh_getCommonURLPath(withUser, true); }

std::string zdsh_getCommonURLPath() { return zdsh_getCommonURLPath(true, true); }

// Keys go in as they are and only values are encoded, so a key must not hold "&" or "=". The map
// is unordered, so nothing may depend on the order of the pairs.
std::string zdsh_makeFormBody(const zdsh_ParamMap& params) {
  std::string body;
  for (const auto& [key, value] : params) {
    if (!body.empty()) body += "&";
    body += key + "=" + qm_urlEncode(value);
  }
  return body;
}

std::string zdsh_makePathParams(const zdsh_ParamMap& params) {
  std::string query;
  for (const auto& [key, value] : params) query += "/" + key + "/" + qm_urlEncode(value);
  return query;
}

zdsh_HttpRequestData zdsh_makeRequest(const std::string& method, const std::string& urlPath,
                                      const std::string& body, const zdsh_ParamMap& signedParams,
                                      bool sign) {
  zdsh_HttpRequestData request;
  // Anything but the exact text "POST" becomes a GET. The signing below uses this settled method,
  // so that the signed text and the request agree.
  request.method = method == "POST" ? "POST" : "GET";
  request.urlPath = urlPath;
  request.url = zdsh_getServerBaseURL() + urlPath;
  request.body = body;
  if (sign) {
    const std::string text = qm_makeHttpRequestMessageForSignature(
        request.method, zdsh_getServerHost(), urlPath,
        request.method == "POST" ? signedParams : zdsh_ParamMap{});
    request.headers.push_back("Signature: " + signatureOf(text));
  }
  return request;
}

std::string zdsh_expectedAnswerSignature(const std::string& body) { return signatureOf(body); }

bool zdsh_isAnswerSigned(const std::string& body, const QMStringMap& headers) {
  const std::string expected = zdsh_expectedAnswerSignature(body);
  // Without this test an empty "Signature" header would equal an empty expected signature and
  // pass.
  if (expected.empty()) return false;
  return qm_mapAt(headers, "Signature") == expected;
}

ZDGameCommon::ERROR_CODE zdsh_transferCode(const zdsh_HttpAnswer& answer) {
  if (!answer.succeeded || answer.status == -1) return ZDGameCommon::ERROR_CODE_NO_RESPONSE;
  if (answer.status != 200) return ZDGameCommon::ERROR_CODE_HTTP_STATUS;
  return ZDGameCommon::ERROR_CODE_SUCCESS;
}

// The first test that fails decides the code and ends the checks. Headers are filled once the
// transfer is good, so root and headers may hold data even when an error is returned.
zdsh_defaultHttpRequestErrorData zdsh_checkJsonAnswer(const zdsh_HttpAnswer& answer, bool checkSequence,
                                                      picojson::object& root, QMStringMap& headers) {
  zdsh_defaultHttpRequestErrorData error;
  error.code = zdsh_transferCode(answer);
  if (error.code != ZDGameCommon::ERROR_CODE_SUCCESS) return error;

  headers = qm_parseHttpHeaders(answer.rawHeaders);
  if (qm_parseJSON(root, answer.body) != 0) {
    error.code = ZDGameCommon::ERROR_CODE_INVALID_RESPONSE;
    return error;
  }
  const auto resCode = root.find("res_code");
  // This comes before the signature test, so a 510 answer is reported as maintenance with or
  // without a signature.
  if (resCode != root.end() && qm_getStringFromJSONValue(resCode->second) == "510") {
    error.code = ZDGameCommon::ERROR_CODE_MAINTENANCE;
    const auto data = root.find("data");
    if (data != root.end() && data->second.is<picojson::object>()) {
      const picojson::object& times = data->second.get<picojson::object>();
      error.maintenanceStart = qm_mapAt(times, "maintenanceStart").to_str();
      error.maintenanceEnd = qm_mapAt(times, "maintenanceEnd").to_str();
    }
    return error;
  }
  if (!zdsh_isAnswerSigned(answer.body, headers)) {
    error.code = ZDGameCommon::ERROR_CODE_INVALID_SIGNATURE;
    return error;
  }
  if (checkSequence) {
    ZDUserData* user = ZDUserData::getInstance();
    const auto seq = root.find("con_seq");
    // With a local sequence of 7, an answer with 7 passes and the local one is then updated and
    // saved. An answer with 6, or with none, fails and leaves the local 7 as it was.
    if (!user || seq == root.end() ||
        qm_getStringFromJSONValue(seq->second) != qm_itos(user->getConnectionSequence())) {
      error.code = ZDGameCommon::ERROR_CODE_CONNECTION_SEQUENCE;
      return error;
    }
    user->updateConnectionSequence();
    user->saveInBackground([] {});
  }
  return error;
}
