/*
 * Turns a zdsh_defaultHttpRequestArgs into a request, sends it and sorts the answer into success
 * or failure. Both overloads of zdsh_defaultHttpRequest end in the one that takes headers, where
 * zdsh_checkJsonAnswer fills the root object and headers that the success callback receives.
 */
#include "shell/ZDServerDefaultRequest.h"

#include "shell/ZDServerReactions.h"

zdsh_HttpRequestData zdsh_makeDefaultHttpRequest(const zdsh_defaultHttpRequestArgs& args) {
  const bool post = args.method == "POST";
  // A GET carries its parameters in the path, ahead of the common part, and a POST carries them in
  // the body. The signing step gets them separately in both cases.
  const std::string urlPath =
      args.path + (post ? "" : zdsh_makePathParams(args.params)) + zdsh_getCommonURLPath(args.withUser, args.reloadUser);
  return zdsh_makeRequest(post ? "POST" : "GET", urlPath, post ? zdsh_makeFormBody(args.params) : "", args.params,
                          args.sign);
}

void zdsh_defaultHttpRequestError(const WidgetNameMap& widgets, const zdsh_SceneToken& scene,
                                  const zdsh_defaultHttpRequestErrorData& error) {
  zdsh_serverHideConnecting(widgets, scene);
  if (error.code == ZDGameCommon::ERROR_CODE_MAINTENANCE) {
    zdsh_serverShowMaintenance(widgets, scene, error.maintenanceEnd, nullptr);
  } else {
    zdsh_serverShowMessage(widgets, scene, "s013", nullptr);
  }
}

void zdsh_defaultHttpRequest(const WidgetNameMap& widgets, const zdsh_defaultHttpRequestArgs& args,
                             zdsh_HttpSuccessCallback onSuccess) {
  zdsh_sendHttpRequest(
      zdsh_makeDefaultHttpRequest(args),
      [widgets, onSuccess = std::move(onSuccess), checkSequence = args.checkConnectionSequence,
       onError = args.onError, scene = args.scene](const zdsh_HttpAnswer& answer) {
        picojson::object root;
        QMStringMap headers;
        const zdsh_defaultHttpRequestErrorData error = zdsh_checkJsonAnswer(answer, checkSequence, root, headers);
        // The token is tested after the answer check, because that check has effects on the user
        // data that must not depend on the scene.
        if (!scene.alive()) return;
        if (error.code != ZDGameCommon::ERROR_CODE_SUCCESS) {
          if (onError) {
            onError(error);
          } else {
            zdsh_defaultHttpRequestError(widgets, scene, error);
          }
        } else if (onSuccess) {
          onSuccess(root, headers);
        }
      });
}

void zdsh_defaultHttpRequest(const WidgetNameMap& widgets, const zdsh_defaultHttpRequestArgs& args,
                             std::function<void(const picojson::object& root)> onSuccess) {
  // The wrapper is given its exact type so that the call picks the overload with headers and not
  // this one again. It is never empty itself, so the emptiness of onSuccess has to be tested
  // inside.
  zdsh_defaultHttpRequest(widgets, args,
                          zdsh_HttpSuccessCallback([onSuccess = std::move(onSuccess)](
                                                       const picojson::object& root, const QMStringMap&) {
                            if (onSuccess) onSuccess(root);
                          }));
}
