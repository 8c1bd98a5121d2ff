/*
 * Lays a window-sized cover and an additive light over the scene and moves the light with run().
 * The cover carries the touch listener, which tests each touch start against the light. The
 * running flag links the two parts: run() sets it, the listener swallows every touch while it is
 * set, and the last step of the glide clears it.
 */
#include "foundation/ui/QMSimpleSpotLight.h"

#include "foundation/utils/QMUtilsNode.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"
#include "kit/Sprite.h"
#include "kit/Touch.h"
#include "kit/ui/Scale9Sprite.h"

QMSimpleSpotLight* QMSimpleSpotLight::create(kit::ui::Scale9Sprite* cover, kit::Sprite* light) {
  if (!cover || !light) return nullptr;
  auto* s = kit::autoreleased(new QMSimpleSpotLight());
  s->cover = cover;
  s->light = light;
  s->centre = qm_getWindowCenterPt();
  cover->setContentSize(kit::Director::getInstance()->getWinSize());
  cover->setPosition(s->centre);
  // Multiplies what lies below by one minus the cover's colour: a cover value of 1 gives black, 0
  // leaves the scene unchanged.
  cover->setBlendFunc({kit::BlendFactor::ZERO, kit::BlendFactor::ONE_MINUS_SRC_COLOR});
  light->setBlendFunc({kit::BlendFactor::SRC_ALPHA, kit::BlendFactor::ONE});
  s->addChild(cover);
  s->addChild(light);

  auto* listener = kit::EventListenerTouchOneByOne::create();
  listener->setSwallowTouches(true);
  listener->onTouchBegan = [s](kit::Touch* touch, kit::Event*) {
    if (s->running) return true;
    const kit::Vec2 p = s->convertToNodeSpace(touch->getLocation());
    // Claiming a touch swallows it; returning false lets it through to what lies below.
    return !qm_hitTestWithScreenPos(s->light, p);
  };
  kit::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, cover);
  s->touchListener = listener;
  return s;
}

void QMSimpleSpotLight::run(float duration, const kit::Vec2& target, const kit::Color3B& colour, float startScale,
                            float endScale) {
  if (!cover || !light) return;
  cover->setColor(colour);
  light->setColor(colour);
  running = true;
  light->setPosition(centre);
  light->setScale(startScale);
  light->runAction(kit::Spawn::create(
      kit::EaseSineOut::create(kit::ScaleTo::create(duration, endScale)),
      kit::Sequence::create(kit::EaseSineOut::create(kit::MoveTo::create(duration, target)),
                            kit::CallFunc::create([this] { running = false; }), nullptr),
      nullptr));
}
