#pragma once
// The view the director shows its scenes in. Nothing is drawn: the view has
// a name and the context attributes asked for, and hands its frame size and
// design resolution to the director, which keeps them (Director.h).
#include <string>

#include "kit/Director.h"
#include "kit/Geometry.h"
#include "kit/Ref.h"

namespace kit {

struct GLContextAttrs {
  int redBits = 5, greenBits = 6, blueBits = 5, alphaBits = 0, depthBits = 16, stencilBits = 0;
};

class GLView : public Ref {
 public:
  static GLView* create(const std::string& viewName);
  const std::string& getViewName() const { return name_; }

  // Process-wide; asked for before the first view is made.
  static void setGLContextAttrs(const GLContextAttrs& attrs);
  static GLContextAttrs getGLContextAttrs();

  Size getFrameSize() const { return Director::getInstance()->getFrameSize(); }
  void setFrameSize(float width, float height) { Director::getInstance()->setFrameSize(Size(width, height)); }
  void setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    Director::getInstance()->setDesignResolutionSize(width, height, policy);
  }

 private:
  explicit GLView(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

}  // namespace kit
