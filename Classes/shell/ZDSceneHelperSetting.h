#pragma once
// The shared settings panel "g_common_setting": music and effects on or off
// with a volume slider each, the three local-notification switches, the
// delivery reminder and the low-effect switch. Every switch is written to
// the user settings at once; the volumes are saved when OK closes the panel.
#include "shell/ZDSceneHelperWidgets.h"

// Opens the panel, setting every control from the settings anew and
// replacing every callback; missing widgets are skipped.
void zdsh_showSetting(const WidgetNameMap& map);
