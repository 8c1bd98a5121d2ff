#pragma once
// A kit test with a running scene, for code that needs the scene graph,
// frames and touches.
#include "kit/Director.h"
#include "kit/Scene.h"
#include "kit/ui/Button.h"
#include "tests/support/KitTestFixture.h"

namespace qmtest {

class SceneTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    scene = kit::Scene::create();
    kit::Director::getInstance()->runWithScene(scene);
  }
  kit::Scene* scene = nullptr;
};

// A touch-enabled button of the size with its lower-left corner at `corner`,
// added to the parent.
inline kit::ui::Button* addButtonAt(kit::Node* parent, const kit::Vec2& corner, const kit::Size& size) {
  kit::ui::Button* button = kit::ui::Button::create();
  button->setAnchorPoint(kit::Vec2(0, 0));
  button->setContentSize(size);
  button->setPosition(corner);
  button->setTouchEnabled(true);
  parent->addChild(button);
  return button;
}

}  // namespace qmtest
