#pragma once
// The application object: the host runs it once the process has started and
// calls it when the app leaves the screen and comes back. Launching sets the
// view up for the 540 x 960 design screen, starts the analytics plugin
// (QMAnalytics) and runs the splash scene.
#include "kit/Application.h"
#include "kit/Director.h"

class ZDAppDelegate : public kit::Application {
 public:
  ZDAppDelegate();
  ~ZDAppDelegate() override;

  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  void initGLContextAttrs() override;

  // Fit inside when the window is narrower than the design, else fixed height.
  static kit::ResolutionPolicy policyForWindow(float width, float height);

 private:
  int reserved = 0;
};
