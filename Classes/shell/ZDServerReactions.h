#pragma once
// What the server client shows: the connecting overlay and its message
// boxes. Each call takes the token of the scene that started the request and
// does nothing once that scene is gone, so a late answer never reaches the
// widgets of a destroyed scene.
#include <functional>
#include <string>

#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneLiveness.h"

void zdsh_serverShowConnecting(const WidgetNameMap& widgets, const zdsh_SceneToken& scene);
void zdsh_serverHideConnecting(const WidgetNameMap& widgets, const zdsh_SceneToken& scene);
// A one-button box with the text of the string id; onClose (may be empty)
// runs when it is closed, while the scene lives.
void zdsh_serverShowMessage(const WidgetNameMap& widgets, const zdsh_SceneToken& scene, const std::string& textId,
                            std::function<void()> onClose);
// The maintenance box: title "s003", message "s151" with the end time.
void zdsh_serverShowMaintenance(const WidgetNameMap& widgets, const zdsh_SceneToken& scene,
                                const std::string& maintenanceEnd, std::function<void()> onClose);
