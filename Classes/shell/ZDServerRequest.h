#pragma once
// The building blocks every game-server request shares: the server's base
// address, the common path that ends every request path, the signed request
// (URL, body, "Signature" header), the answer as the HTTP client delivers it
// and the fixed row of tests a JSON answer goes through.
//
// The server's base address is the app configuration's "api_domain" with its
// scheme ("https://game.example.net", "http://127.0.0.1:8080"); a value
// without a scheme is taken as an https host. The signing text's host line is
// the address's host part (with its port when it has one).
#include <picojson.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZDGameCommon.h"
#include "foundation/QMUtils.h"

using zdsh_ParamMap = std::unordered_map<std::string, std::string>;

// A server failure as error callbacks receive it; the maintenance times are
// "" unless code is ERROR_CODE_MAINTENANCE.
struct zdsh_defaultHttpRequestErrorData {
  ZDGameCommon::ERROR_CODE code = ZDGameCommon::ERROR_CODE_SUCCESS;
  std::string maintenanceStart;
  std::string maintenanceEnd;
};

// Scheme and host of the server ("https://host" or "http://host:port").
std::string zdsh_getServerBaseURL();
// The host part of the base address, as the signing text names it.
std::string zdsh_getServerHost();

// "/app_id/<id>/ver/<version code>/plt/android", then with the user part
// "/uid/<identifier>/seq/<connection sequence>". With reloadUser the user
// data is saved and then reloaded from its store after the identifier is
// read and before the sequence is read, so unsaved changes are kept.
std::string zdsh_getCommonURLPath(bool withUser, bool reloadUser);
std::string zdsh_getCommonURLPath(bool withUser);
std::string zdsh_getCommonURLPath();

// Saves the user document, then loads it again from its store.
void zdsh_reloadUserData();

// One request ready to send.
struct zdsh_HttpRequestData {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::string urlPath;  // the URL's path, as signed
  std::string body;
  std::vector<std::string> headers;  // whole header lines
};

// "key=<percent-encoded value>" of every parameter in the map's order, joined by "&".
std::string zdsh_makeFormBody(const zdsh_ParamMap& params);
// "/key/<percent-encoded value>" of every parameter in the map's order.
std::string zdsh_makePathParams(const zdsh_ParamMap& params);

// A request to base address + urlPath. With sign, the one header
// "Signature: <signature>" over the method, host, urlPath and the signed
// parameters (the body's parameters of a POST; none for a GET).
zdsh_HttpRequestData zdsh_makeRequest(const std::string& method, const std::string& urlPath,
                                      const std::string& body, const zdsh_ParamMap& signedParams,
                                      bool sign);

// The signature the server must have put on an answer body; "" when the
// key material is missing.
std::string zdsh_expectedAnswerSignature(const std::string& body);
// Whether the headers' "Signature" is the body's signature. An answer is
// never accepted when no signature can be computed.
bool zdsh_isAnswerSigned(const std::string& body, const QMStringMap& headers);

// An answer as the HTTP client delivers it on the main thread.
struct zdsh_HttpAnswer {
  bool succeeded = false;
  long status = -1;  // -1 when there was none
  std::string body;
  std::string rawHeaders;  // status line included
};
using zdsh_HttpAnswerCallback = std::function<void(const zdsh_HttpAnswer&)>;

// Told on the main thread of every answer of zdsh_sendHttpRequest: the
// method, the endpoint (the path up to and including its first "/do", so no
// parameter and no user part) and the HTTP status (-1 when none came). For
// the host's log; an empty observer removes it.
using zdsh_HttpObserver = std::function<void(const std::string& method, const std::string& endpoint, long status)>;
void zdsh_setHttpObserver(zdsh_HttpObserver observer);
// The endpoint of a request address, as the observer is told it.
std::string zdsh_endpointOfUrl(const std::string& url);

// Hands the request to the HTTP client; the callback runs once on the main
// thread with the answer (never after the client was shut down).
void zdsh_sendHttpRequest(const zdsh_HttpRequestData& request, zdsh_HttpAnswerCallback onAnswer);

// Code 1 for a failed transfer or a status of -1, 2 for another status than
// 200, 0 otherwise.
ZDGameCommon::ERROR_CODE zdsh_transferCode(const zdsh_HttpAnswer& answer);

// The tests of a JSON answer, in order: transfer, JSON object, maintenance
// ("res_code" 510), signature, and with checkSequence the answer's "con_seq"
// against the local connection sequence, which then advances and is saved.
// On success root and headers hold the answer.
zdsh_defaultHttpRequestErrorData zdsh_checkJsonAnswer(const zdsh_HttpAnswer& answer, bool checkSequence,
                                                      picojson::object& root, QMStringMap& headers);
