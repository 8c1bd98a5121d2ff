/*
 * Keeps a process-wide pointer to the newest application object and runs its start-up hooks in a
 * fixed order.
 */
#include "kit/Application.h"

#include "kit/Director.h"

namespace kit {
namespace {
Application* g_application = nullptr;
}

Application::Application() { g_application = this; }

Application::~Application() {
  // An older application destroyed late must not unregister a newer one.
  if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() { return g_application; }

void Application::setAnimationInterval(double seconds) { Director::getInstance()->setAnimationInterval(seconds); }

bool Application::run() {
  initGLContextAttrs();
  return applicationDidFinishLaunching();
}

}  // namespace kit
