// The game's requests go through the kit's shared HTTP client.
#include "kit/network/HttpClient.h"
#include "shell/ZDServerRequest.h"

void zdsh_sendHttpRequest(const zdsh_HttpRequestData& request, zdsh_HttpAnswerCallback onAnswer) {
  using kit::network::HttpRequest;
  using kit::network::HttpResponse;
  auto* http = new HttpRequest();
  http->setRequestType(request.method == "POST" ? HttpRequest::Type::POST : HttpRequest::Type::GET);
  http->setUrl(request.url);
  if (!request.body.empty()) http->setRequestData(request.body.data(), request.body.size());
  http->setHeaders(request.headers);
  http->setResponseCallback(
      [onAnswer = std::move(onAnswer)](kit::network::HttpClient*, HttpResponse* response) {
        zdsh_HttpAnswer answer;
        if (response) {
          answer.succeeded = response->isSucceed();
          answer.status = response->getResponseCode();
          answer.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
          answer.rawHeaders.assign(response->getResponseHeader()->begin(),
                                   response->getResponseHeader()->end());
        }
        if (onAnswer) onAnswer(answer);
      });
  kit::network::HttpClient::getInstance()->send(http);
  http->release();
}
