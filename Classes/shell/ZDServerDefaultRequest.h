#pragma once
// The common request of the game: a described request becomes a signed URL
// and body, goes out through the HTTP client, and its answer passes the JSON
// answer tests before the success callback sees the parsed object. Exactly
// one of onSuccess, onError or the default reaction runs for each answer,
// and none of them once the request's scene is gone (the sequence check and
// its save still run).
#include <functional>
#include <string>

#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneLiveness.h"
#include "shell/ZDServerRequest.h"

struct zdsh_defaultHttpRequestArgs {
  std::string method = "GET";  // "POST" sends a POST, anything else a GET
  std::string path;
  zdsh_ParamMap params;
  bool withUser = true;
  bool reloadUser = false;
  bool sign = true;
  bool checkConnectionSequence = false;
  // Called for every failure; when empty the default reaction runs: the
  // connecting overlay is hidden and a box tells of the communication error
  // ("s013") or of the maintenance ("s003", "s151").
  std::function<void(zdsh_defaultHttpRequestErrorData)> onError;
  // The scene that waits for the answer; none means always alive.
  zdsh_SceneToken scene;
};

using zdsh_HttpSuccessCallback = std::function<void(const picojson::object& root, const QMStringMap& headers)>;

// The request of the arguments, ready to send.
zdsh_HttpRequestData zdsh_makeDefaultHttpRequest(const zdsh_defaultHttpRequestArgs& args);

void zdsh_defaultHttpRequest(const WidgetNameMap& widgets, const zdsh_defaultHttpRequestArgs& args,
                             zdsh_HttpSuccessCallback onSuccess);
void zdsh_defaultHttpRequest(const WidgetNameMap& widgets, const zdsh_defaultHttpRequestArgs& args,
                             std::function<void(const picojson::object& root)> onSuccess);

// The default reaction to a failure (overlay hidden, box shown).
void zdsh_defaultHttpRequestError(const WidgetNameMap& widgets, const zdsh_SceneToken& scene,
                                  const zdsh_defaultHttpRequestErrorData& error);
