// The game's requests go through the kit's shared HTTP client.
#include "kit/network/HttpClient.h"
#include "shell/ZDServerRequest.h"

namespace {

// A local static, so an observer can be set during start-up before anything is sent.
zdsh_HttpObserver& observer() {
  static zdsh_HttpObserver current;
  return current;
}

}  // namespace

void zdsh_setHttpObserver(zdsh_HttpObserver next) { observer() = std::move(next); }

std::string zdsh_endpointOfUrl(const std::string& url) {
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : url.find('/', start + 3);
  if (start == std::string::npos) return "/";
  for (size_t at = url.find("/do", start); at != std::string::npos; at = url.find("/do", at + 1)) {
    // The "/do" must be a whole segment: in "/usr/done/do" the first match is followed by "n" and
    // passed over.
    if (at + 3 == url.size() || url[at + 3] == '/' || url[at + 3] == '?') return url.substr(start, at + 3 - start);
  }
  // No endpoint of the game's form: the first segment only.
  return url.substr(start, url.find('/', start + 1) - start);
}

void zdsh_sendHttpRequest(const zdsh_HttpRequestData& request, zdsh_HttpAnswerCallback onAnswer) {
  using kit::network::HttpRequest;
  using kit::network::HttpResponse;
  auto* http = new HttpRequest();
  http->setRequestType(request.method == "POST" ? HttpRequest::Type::POST : HttpRequest::Type::GET);
  http->setUrl(request.url);
  // Named by its endpoint while it is awaited.
  const std::string endpoint = zdsh_endpointOfUrl(request.url);
  http->setTag(request.method + " " + endpoint);
  if (!request.body.empty()) http->setRequestData(request.body.data(), request.body.size());
  http->setHeaders(request.headers);
  // The method and endpoint are captured as copies, since the caller's request may be gone when
  // the answer arrives.
  http->setResponseCallback(
      [onAnswer = std::move(onAnswer), method = request.method, endpoint](kit::network::HttpClient*,
                                                                           HttpResponse* response) {
        zdsh_HttpAnswer answer;
        // Without a response the answer keeps its defaults, failed and -1, which zdsh_transferCode
        // reads as no response.
        if (response) {
          answer.succeeded = response->isSucceed();
          answer.status = response->getResponseCode();
          answer.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
          answer.rawHeaders.assign(response->getResponseHeader()->begin(),
                                   response->getResponseHeader()->end());
        }
        // The observer is looked up when the answer arrives, not when the request was sent, and
        // hears of it before onAnswer can start another request.
        if (observer()) observer()(method, endpoint, response ? answer.status : -1);
        if (onAnswer) onAnswer(answer);
      });
  kit::network::HttpClient::getInstance()->send(http);
  // Gives up this function's own reference, so http must not be used after it.
  http->release();
}
