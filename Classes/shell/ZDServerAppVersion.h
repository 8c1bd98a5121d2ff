#pragma once
// The splash scene's app-version check against the server's minimum.
#include <functional>
#include <string>

#include "shell/ZDServerDefaultRequest.h"

struct zdsh_AppVersionData {
  std::string minAppVersion;  // the server's minimum version code
  std::string minGameDataVersion;  // stays ""
  bool updateRequired = false;
  bool gameDataUpdateRequired = false;  // stays false
};

// The record of an answer: the version code (as a 64-bit number, 0 when it
// is none) below the minimum means the app must be updated.
zdsh_AppVersionData zdsh_readAppVersionAnswer(const picojson::object& root);

// GET "/usr/appver/do" without the user part. Without onError a failure
// shows "s013" and, 3 s after the box is closed, asks again, until an
// answer arrives.
void zdsh_checkAppVersion(const WidgetNameMap& widgets, std::function<void(zdsh_AppVersionData)> onResult,
                          std::function<void(zdsh_defaultHttpRequestErrorData)> onError,
                          const zdsh_SceneToken& scene = {});
