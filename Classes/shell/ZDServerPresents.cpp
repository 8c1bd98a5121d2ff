#include "shell/ZDServerPresents.h"

#include "data/ZDUserData.h"
#include "shell/ZDServerDefaultRequest.h"
#include "shell/ZDServerReactions.h"

void zdsh_appliesConsumeRequest(const WidgetNameMap& widgets, std::function<void()> onDone,
                                const zdsh_SceneToken& scene) {
  ZDUserData* user = ZDUserData::getInstance();
  const ZDUserData::StringList ids = user ? user->getData()->getArray("uncommit_apply_ids") : ZDUserData::StringList{};
  if (ids.empty()) {
    if (scene.alive() && onDone) onDone();
    return;
  }
  std::string joined;
  for (const std::string& id : ids) joined += (joined.empty() ? "" : ",") + id;
  zdsh_serverShowConnecting(widgets, scene);
  zdsh_defaultHttpRequestArgs args;
  args.method = "POST";
  args.path = "/usr/applies/do";
  args.params = {{"ids", joined}, {"c", "1"}};
  args.checkConnectionSequence = true;
  args.onError = [widgets, onDone, scene](zdsh_defaultHttpRequestErrorData) {
    zdsh_serverHideConnecting(widgets, scene);
    zdsh_serverShowMessage(widgets, scene, "s013",
                           [widgets, onDone, scene] { zdsh_appliesConsumeRequest(widgets, onDone, scene); });
  };
  // The frame runs no callback for a scene that is gone; the confirmation
  // is data and must land anyway, so the token is checked here instead.
  zdsh_defaultHttpRequest(widgets, args, [widgets, onDone, scene, ids](const picojson::object&) {
    ZDUserData* user = ZDUserData::getInstance();
    // Only the ids sent are confirmed; one taken while the request was out stays.
    ZDUserData::StringList left;
    for (const std::string& id : user->getData()->getArray("uncommit_apply_ids"))
      if (!qm_vector_contains(ids, id)) left.push_back(id);
    user->getData()->setArray("uncommit_apply_ids", left);
    user->saveInBackground([] {});
    zdsh_serverHideConnecting(widgets, scene);
    if (scene.alive() && onDone) onDone();
  });
}
