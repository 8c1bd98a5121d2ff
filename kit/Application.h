#pragma once
// The application base: the host calls run() once the process has started,
// and the background and foreground callbacks when the app leaves the screen
// and comes back. A game derives from it and fills the callbacks in.
namespace kit {

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application constructed last and not yet destroyed, or null.
  static Application* getInstance();

  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  // The director's frame interval.
  virtual void setAnimationInterval(double seconds);
  // Asks for the view's colour, depth and stencil bits (GLView::setGLContextAttrs).
  virtual void initGLContextAttrs() {}

  // The start: the context attributes, then launching; launching's result.
  bool run();
};

}  // namespace kit
