#pragma once
// Touches injected through the director's dispatcher, as the platform's
// input would deliver them.
#include "kit/Director.h"
#include "kit/EventDispatcher.h"

namespace qmtest {

inline kit::EventDispatcher& touches() { return *kit::Director::getInstance()->getEventDispatcher(); }
inline void touchDown(const kit::Vec2& p, int id = 0) { touches().touchBegan(p, id); }
inline void touchMove(const kit::Vec2& p, int id = 0) { touches().touchMoved(p, id); }
inline void touchUp(const kit::Vec2& p, int id = 0) { touches().touchEnded(p, id); }
inline void touchCancel(const kit::Vec2& p, int id = 0) { touches().touchCancelled(p, id); }

}  // namespace qmtest
