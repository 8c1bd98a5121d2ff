#pragma once
// A kit test with a running scene, for code that needs the scene graph,
// frames and touches.
#include "kit/Director.h"
#include "kit/Scene.h"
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

}  // namespace qmtest
