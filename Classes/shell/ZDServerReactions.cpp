/*
 * Puts the request overlay and the server's message boxes on a scene's widgets, as long as that
 * scene lives. Both kinds of message fill in a parameter and go through one helper, which guards
 * the opening and the closing of the box with the same scene token.
 */
#include "shell/ZDServerReactions.h"

#include "foundation/services/QMStrings.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"

namespace {

// The token is tested twice because the box stays open for as long as the player leaves it: a
// scene that dies meanwhile must not get its onClose. An empty onClose is allowed.
void showBox(const WidgetNameMap& widgets, const zdsh_SceneToken& scene, const zdsh_MessageBoxParameter& parameter,
             std::function<void()> onClose) {
  if (!scene.alive()) return;
  zdsh_showMessageBox(widgets, parameter, [scene, onClose = std::move(onClose)](bool) {
    if (scene.alive() && onClose) onClose();
  });
}

}  // namespace

void zdsh_serverShowConnecting(const WidgetNameMap& widgets, const zdsh_SceneToken& scene) {
  if (scene.alive()) zdsh_showConnecting(widgets);
}

void zdsh_serverHideConnecting(const WidgetNameMap& widgets, const zdsh_SceneToken& scene) {
  if (scene.alive()) zdsh_hideConnecting(widgets);
}

void zdsh_serverShowMessage(const WidgetNameMap& widgets, const zdsh_SceneToken& scene, const std::string& textId,
                            std::function<void()> onClose) {
  zdsh_MessageBoxParameter parameter;
  parameter.message = QMStrings::getString(textId);
  showBox(widgets, scene, parameter, std::move(onClose));
}

void zdsh_serverShowMaintenance(const WidgetNameMap& widgets, const zdsh_SceneToken& scene,
                                const std::string& maintenanceEnd, std::function<void()> onClose) {
  zdsh_MessageBoxParameter parameter;
  parameter.title = QMStrings::getString("s003");
  parameter.message = QMStrings::getString("s151", std::make_pair(std::string("__eddate__"), maintenanceEnd));
  showBox(widgets, scene, parameter, std::move(onClose));
}
