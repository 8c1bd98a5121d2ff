#pragma once
// One HTTP request for the kit's HTTP client: GET or POST, the URL, the body
// bytes, header lines ("Name: value") and the callback that receives the
// answer on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "kit/Ref.h"

namespace kit {
namespace network {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
 public:
  enum class Type { GET, POST };
  using Callback = std::function<void(HttpClient*, HttpResponse*)>;

  // The creator owns the one reference; the client holds its own while the
  // request is in flight.
  HttpRequest() = default;

  void setRequestType(Type type) { type_ = type; }
  Type getRequestType() const { return type_; }
  void setUrl(const std::string& url) { url_ = url; }
  const std::string& getUrl() const { return url_; }
  void setRequestData(const char* data, size_t size) { data_.assign(data, data + size); }
  const std::vector<char>& getRequestData() const { return data_; }
  void setHeaders(const std::vector<std::string>& headers) { headers_ = headers; }
  const std::vector<std::string>& getHeaders() const { return headers_; }
  void setResponseCallback(Callback callback) { callback_ = std::move(callback); }
  const Callback& getResponseCallback() const { return callback_; }
  void setTag(const std::string& tag) { tag_ = tag; }
  const std::string& getTag() const { return tag_; }

 private:
  Type type_ = Type::GET;
  std::string url_;
  std::vector<char> data_;
  std::vector<std::string> headers_;
  Callback callback_;
  std::string tag_;
};

}  // namespace network
}  // namespace kit
