#include "kit/GLView.h"

namespace kit {
namespace {
GLContextAttrs g_attrs;
}

GLView* GLView::create(const std::string& viewName) {
  auto* v = new GLView(viewName);
  v->autorelease();
  return v;
}

void GLView::setGLContextAttrs(const GLContextAttrs& attrs) { g_attrs = attrs; }
GLContextAttrs GLView::getGLContextAttrs() { return g_attrs; }

}  // namespace kit
