#pragma once
// The answer to one HttpRequest as the kit's HTTP client hands it to the
// request's callback on the main thread.
#include <string>
#include <vector>

#include "kit/Ref.h"
#include "kit/network/HttpRequest.h"

namespace kit {
namespace network {

class HttpResponse : public Ref {
 public:
  explicit HttpResponse(HttpRequest* request) : request_(request) {}

  HttpRequest* getHttpRequest() const { return request_.get(); }
  // True when the transfer completed, whatever the HTTP status.
  bool isSucceed() const { return succeed_; }
  // The HTTP status of the answer, -1 when no status line arrived.
  long getResponseCode() const { return code_; }
  std::vector<char>* getResponseData() { return &data_; }
  // The raw header block of the answer, status line included.
  std::vector<char>* getResponseHeader() { return &header_; }
  // What went wrong with a failed transfer; "" on success.
  const std::string& getErrorBuffer() const { return error_; }

  void setSucceed(bool succeed) { succeed_ = succeed; }
  void setResponseCode(long code) { code_ = code; }
  void setResponseData(std::vector<char> data) { data_ = std::move(data); }
  void setResponseHeader(std::vector<char> header) { header_ = std::move(header); }
  void setErrorBuffer(const std::string& error) { error_ = error; }

 private:
  RefPtr<HttpRequest> request_;
  bool succeed_ = false;
  long code_ = -1;
  std::vector<char> data_;
  std::vector<char> header_;
  std::string error_;
};

}  // namespace network
}  // namespace kit
