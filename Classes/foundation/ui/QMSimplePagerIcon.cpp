/*
 * Lays out copies of one picture as a centred row or column of dots and moves a copy of a second
 * picture over the current dot, reading the target from the dots' own positions.
 */
#include "foundation/ui/QMSimplePagerIcon.h"

#include <algorithm>

#include "kit/ActionEase.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"

namespace {
kit::Sprite* copyPicture(kit::Sprite* source) {
  kit::Sprite* s = kit::Sprite::create();
  s->setTexture(source->getTexture());
  s->setTextureRect(source->getTextureRect());
  return s;
}
}  // namespace

QMSimplePagerIcon* QMSimplePagerIcon::create(kit::Sprite* on, kit::Sprite* off, int count, float spacing,
                                             DIRECTION direction) {
  if (!on || !off || count < 1) return nullptr;
  auto* pager = kit::autoreleased(new QMSimplePagerIcon());
  pager->count = count;
  pager->highlight = copyPicture(on);
  pager->addChild(pager->highlight, 1);
  for (int i = 0; i < count; ++i) {
    kit::Sprite* icon = copyPicture(off);
    // Centres the dots on the node's origin: 3 dots with spacing 20 lie at -20, 0 and 20.
    const float at = spacing * static_cast<float>(i) - spacing * static_cast<float>(count - 1) / 2;
    // Negated for a column, so index 0 is at the top.
    icon->setPosition(direction == HORIZONTAL ? kit::Vec2(at, 0) : kit::Vec2(0, -at));
    pager->addChild(icon, 0);
    pager->icons.push_back(icon);
  }
  pager->setIndex(0, false);
  return pager;
}

void QMSimplePagerIcon::setIndex(int i, bool animate) {
  index = std::clamp(i, 0, count - 1);
  const kit::Vec2 target = icons[static_cast<size_t>(index)]->getPosition();
  if (animate)
    highlight->runAction(kit::EaseCubicActionOut::create(kit::MoveTo::create(0.3f, target)));
  else
    highlight->setPosition(target);
}
