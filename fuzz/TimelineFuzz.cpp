// The timeline reader of binary layouts, and a few frames of the timeline
// run on the layout it belongs to.
#include "fuzz/FuzzInput.h"
#include "kit/Node.h"
#include "kit/ui/CSLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qmfuzz::writeInput("timeline.csb", qmfuzz::bytes(data, size));
  kit::ui::ActionTimeline* timeline = kit::ui::CSLoader::createTimeline(path);
  kit::Node* root = kit::ui::CSLoader::createNode(path);
  if (timeline && root) {
    root->runAction(timeline);
    for (int i = 0; i < 3; ++i) kit::Director::getInstance()->step(1.0f / 60.0f);
  }
  qmfuzz::resetAll();
  return 0;
}
