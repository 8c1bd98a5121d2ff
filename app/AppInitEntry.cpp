#include "app/AppInitEntry.h"

#include "kit/Log.h"
#include "platform/HostAnalytics.h"
#include "platform/HostJavaSide.h"
#include "shell/ZDAppDelegate.h"

namespace {
ZDAppDelegate* application = nullptr;
}

extern "C" void qm_android_app_init(JNIEnv* /*env*/, jobject /*thiz*/) {
  kit::log("D/main: %s", "qm_android_app_init");
  qmhost::installJavaSide();
  qmhost::installAnalytics();
  // Never destroyed: the application lives as long as the process.
  application = new ZDAppDelegate();
}

ZDAppDelegate* qmapp_application() { return application; }
