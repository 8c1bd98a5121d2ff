// The XML action reader, and a few frames of every action it read run on a
// node.
#include "foundation/scenario/QMKitActionReader.h"
#include "fuzz/FuzzInput.h"
#include "kit/Node.h"
#include "kit/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qmfuzz::writeInput("KitActionData.xml", qmfuzz::bytes(data, size));
  {
    QMKitActionReader reader;
    if (reader.loadFromXML(path)) {
      kit::Scene* scene = kit::Scene::create();
      kit::Director::getInstance()->runWithScene(scene);
      for (const char* name : {"a", "b", "c", "pop", "spin"}) {
        if (kit::Action* action = reader.getAction(name)) {
          kit::Node* node = kit::Node::create();
          scene->addChild(node);
          node->runAction(action);
        }
      }
      for (int i = 0; i < 3; ++i) kit::Director::getInstance()->step(1.0f / 60.0f);
    }
  }
  qmfuzz::resetAll();
  return 0;
}
