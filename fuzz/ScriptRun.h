#pragma once
// A scenario script run the same way for both of its forms: over a scene
// holding a widget "box" and a text "msg", with a listener that goes on at
// once, for a few frames.
#include <functional>

#include "foundation/scenario/ZDScenarioManager.h"
#include "kit/Director.h"
#include "kit/Scene.h"
#include "kit/ui/Text.h"
#include "kit/ui/Widget.h"

namespace qmfuzz {

inline void runScript(const std::function<void(ZDScenarioManager&)>& load) {
  kit::Scene* scene = kit::Scene::create();
  kit::Director::getInstance()->runWithScene(scene);
  ZDScenarioManager manager(scene);
  auto* box = kit::ui::Widget::create();
  scene->addChild(box);
  manager.addNodeName(box, "box");
  auto* msg = kit::ui::Text::create();
  scene->addChild(msg);
  manager.addNodeName(msg, "msg");
  manager.setCustomActionListener(
      [&manager](const std::string&, const ZDScenarioManager::Params&) { manager.nextAction(); });
  load(manager);
  manager.run([] {});
  for (int i = 0; i < 3; ++i) kit::Director::getInstance()->step(1.0f / 60.0f);
}

}  // namespace qmfuzz
