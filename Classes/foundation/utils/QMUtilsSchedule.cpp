#include "foundation/utils/QMUtilsSchedule.h"
#include "kit/Director.h"
#include "kit/Log.h"
#include "kit/Node.h"
#include "kit/Scene.h"

namespace {

// Grows for the life of the process; the first key ends in 0.
uint32_t _qmUKeyForSchedule = 0;

// A new empty node under the parent, or under the running scene; null when
// there is neither.
kit::Node* addCarrier(kit::Node* parent, const char* caller) {
  if (!parent) parent = kit::Director::getInstance()->getRunningScene();
  if (!parent) {
    kit::log("%s: no parent node and no running scene; the callback is dropped", caller);
    return nullptr;
  }
  kit::Node* carrier = kit::Node::create();
  parent->addChild(carrier);
  return carrier;
}

}  // namespace

std::string qm_getUKeyForSchedule() { return "qmUKeyForSchedule" + std::to_string(_qmUKeyForSchedule++); }

void qm_doNextFrame(std::function<void()> callback, kit::Node* parent) {
  kit::Node* carrier = addCarrier(parent, "qm_doNextFrame");
  if (!carrier) return;
  const uint64_t target = kit::Director::getInstance()->getTotalFrames() + 1;
  carrier->schedule(
      [carrier, target, callback](float) {
        if (kit::Director::getInstance()->getTotalFrames() < target) return;
        // Removal ends this schedule; the callback runs from the scheduler's
        // own copy of this function, so its captures stay alive.
        carrier->removeFromParentAndCleanup(true);
        if (callback) callback();
      },
      qm_getUKeyForSchedule());
}

void qm_delay(float seconds, std::function<void()> callback, kit::Node* parent) {
  kit::Node* carrier = addCarrier(parent, "qm_delay");
  if (!carrier) return;
  carrier->scheduleOnce(
      [carrier, callback](float) {
        carrier->removeFromParentAndCleanup(true);
        if (callback) callback();
      },
      seconds, qm_getUKeyForSchedule());
}
