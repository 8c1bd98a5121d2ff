#pragma once
// The native app-init entry the Android glue calls once, before the engine
// runs anything of the game.
#include "kit/JniTypes.h"

extern "C" {
// Writes one debug line naming the entry to the log (tag "main"), installs
// the host's Java side and creates the application object, which lives
// until the process ends.
void qm_android_app_init(JNIEnv* env, jobject thiz);
}

class ZDAppDelegate;
// The application object the entry created, or null before it ran.
ZDAppDelegate* qmapp_application();
