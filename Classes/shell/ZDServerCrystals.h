#pragma once
// Spending and receiving crystals, which the server counts. A spending is
// checked with the server first, stored in the user data as uncommitted
// ("uncommits": change stamp -> crystals), and only then carried out; one
// whose carrying out did not come through stays stored and is sent again,
// under the same stamp so that the server takes it once, before the next
// crystal call. The sequences register the player first when needed.
//
// The scene token guards everything these sequences show and the caller's
// onDone; the user-data effects run whether the scene still lives or not.
#include <functional>
#include <string>

#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneLiveness.h"

// Spends n crystals; onDone runs once the spending was checked and then
// carried out or stored as uncommitted. A refusal or failure ends with a box
// and onDone does not run. onSpent (may be empty) runs at the same moment,
// just before onDone, but whether the scene still lives or not: it is for
// what the spending buys into the user data, which must not be lost with the
// scene.
void zdsh_diaDecSequence(const WidgetNameMap& widgets, int n, std::function<void()> onDone,
                         const zdsh_SceneToken& scene = {}, std::function<void()> onSpent = {});
// Receives a present's crystals and medals; onDone runs on success only.
void zdsh_diaIncSequence(const WidgetNameMap& widgets, const std::string& presentId, std::function<void()> onDone,
                         const zdsh_SceneToken& scene = {});
// Sends the first stored uncommitted spending; ok tells whether the server took it.
void zdsh_doUncommits(const WidgetNameMap& widgets, std::function<void(bool ok)> onDone);

// A stamp for a new spending: the current time, made later than every stamp
// handed out before in this process and than every stored one.
std::string zdsh_newChangeStamp();
