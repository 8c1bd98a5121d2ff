#pragma once
// The folder of remote assets served under "/assets/". A file is served
// only when its canonical path (every link and ".." resolved) lies inside
// the folder's canonical path and it is a regular file, so neither a name
// with ".." nor a link planted in the folder reaches anything outside it.
#include <string>

#include "server/HttpService.h"

namespace qmserver {

class AssetFolder {
 public:
  // False when the folder cannot be served: it is missing, is not a folder
  // or cannot be searched; *reason (when given) then says which, in words
  // that follow the folder's name.
  bool open(const std::string& folder, std::string* reason = nullptr);
  // Answers a request path "/assets/<name>" (already percent-decoded): the
  // file with its type, or 404.
  void serve(const std::string& requestPath, HttpAnswer& res) const;

  static constexpr const char* kPrefix = "/assets/";

 private:
  std::string root_;  // canonical, without a trailing "/"
};

}  // namespace qmserver
