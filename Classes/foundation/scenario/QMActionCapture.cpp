/*
 * Runs an action on an invisible child node and calls the listener from a scheduled callback each
 * frame. A CallFunc appended to the action sets finished_, which the callback turns into one last
 * report.
 */
#include "foundation/scenario/QMActionCapture.h"

#include <memory>

#include "foundation/QMUtils.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"

QMActionCapture* QMActionCapture::create(kit::Node* target) {
  auto* c = new QMActionCapture();
  if (!c->init(target)) {
    delete c;
    return nullptr;
  }
  c->autorelease();
  return c;
}

bool QMActionCapture::init(kit::Node* target) {
  if (!target) return false;
  setVisible(false);
  target->addChild(this);
  return true;
}

void QMActionCapture::runAction(kit::FiniteTimeAction* action) {
  finished_ = false;
  // The frame on which the action ends is still one of its frames; the
  // finished report comes on the frame after.
  auto ended = std::make_shared<bool>(false);
  schedule(
      [this, ended](float) {
        // The listener may remove this node, so a reference keeps it alive until the callback
        // ends. The first callback to see finished_ still reports false; the next reports true.
        kit::RefPtr<QMActionCapture> keep(this);
        const bool report = finished_ && *ended;
        if (finished_) *ended = true;
        if (listener_) {
          auto listener = listener_;
          listener(this, report);
        }
        if (report) removeFromParentAndCleanup(true);
      },
      qm_getUKeyForSchedule());
  kit::Node::runAction(kit::Sequence::create(action, kit::CallFunc::create([this] { finished_ = true; })));
}
