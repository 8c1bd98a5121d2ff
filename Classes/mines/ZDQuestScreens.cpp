/*
 * Sends the quest screens' events and runs their blinking marks; zdquest_setupListArrows ties two
 * arrows to a list's scroll position and lets zdquest_blink animate them.
 */
#include "mines/ZDQuestScreens.h"

#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "kit/Node.h"

void zdquest_sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

void zdquest_blink(kit::Node* node, float half) {
  if (!node) return;
  node->stopAllActions();
  // A blink stopped midway leaves the node half faded, so the opacity is reset before the new one
  // starts.
  node->setOpacity(255);
  node->runAction(qm_createFadeBlinkAction(half));
}

void zdquest_setupListArrows(const WidgetNameMap& widgets, QMScrollMotionDirector* director, const std::string& top,
                             const std::string& bottom) {
  if (!director) return;
  kit::Node* topArrow = zdsh_widget(widgets, top);
  kit::Node* bottomArrow = zdsh_widget(widgets, bottom);
  auto arrows = [director, topArrow, bottomArrow] {
    qm_safeSetVisible(topArrow, !director->isLeftEnd());
    qm_safeSetVisible(bottomArrow, !director->isRightEnd());
  };
  director->onMove = arrows;
  // Run once by hand so that the arrows are right before the first scroll.
  arrows();
  zdquest_blink(topArrow, 2.0f);
  zdquest_blink(bottomArrow, 2.0f);
}
