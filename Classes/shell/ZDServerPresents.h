#pragma once
// Telling the server which presents the player has taken: the ids in the
// user data's "uncommit_apply_ids" stay there until the server confirms them.
#include <functional>

#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneLiveness.h"

// onDone at once when nothing is pending; otherwise POST "/usr/applies/do"
// ("ids" joined by ",", "c" = "1", sequence checked). A success empties the
// list; a failure shows "s013" and tries again when the box is closed.
void zdsh_appliesConsumeRequest(const WidgetNameMap& widgets, std::function<void()> onDone,
                                const zdsh_SceneToken& scene = {});
