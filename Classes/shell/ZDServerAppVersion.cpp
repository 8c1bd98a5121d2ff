/*
 * Asks the server for its minimum app version and compares the running version code with it; when
 * the caller gives no error handler, a failure is shown and the request repeated while the scene
 * lives.
 */
#include "shell/ZDServerAppVersion.h"

#include "foundation/bridges/QMPlatformUtils.h"
#include "shell/ZDServerReactions.h"

zdsh_AppVersionData zdsh_readAppVersionAnswer(const picojson::object& root) {
  zdsh_AppVersionData data;
  data.minAppVersion = qm_mapAt(root, "android_min_app_ver").to_str();
  // The comparison is strict: code 120 against a minimum of 120 needs no update, 119 does.
  data.updateRequired =
      qm_stoi64r(QMPlatformUtils::getVersionCode(), 0) < qm_stoi64r(data.minAppVersion, 0);
  return data;
}

void zdsh_checkAppVersion(const WidgetNameMap& widgets, std::function<void(zdsh_AppVersionData)> onResult,
                          std::function<void(zdsh_defaultHttpRequestErrorData)> onError,
                          const zdsh_SceneToken& scene) {
  zdsh_defaultHttpRequestArgs args;
  args.path = "/usr/appver/do";
  args.withUser = false;
  args.scene = scene;
  if (onError) {
    args.onError = std::move(onError);
  } else {
    args.onError = [widgets, onResult, scene](zdsh_defaultHttpRequestErrorData) {
      zdsh_serverShowMessage(widgets, scene, "s013", [widgets, onResult, scene] {
        qm_delay(3.0f, [widgets, onResult, scene] {
          // Passing null for onError again installs this same retry for the next failure.
          if (scene.alive()) zdsh_checkAppVersion(widgets, onResult, nullptr, scene);
        });
      });
    };
  }
  zdsh_defaultHttpRequest(widgets, args, [onResult = std::move(onResult)](const picojson::object& root) {
    if (onResult) onResult(zdsh_readAppVersionAnswer(root));
  });
}
