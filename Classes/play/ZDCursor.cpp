#include "play/ZDCursor.h"

#include <string>

#include "ZDGameCommon.h"
#include "kit/Sprite.h"

ZDCursor::~ZDCursor() {
  if (drawable) drawable->removeFromParent();
}

namespace {

// The plain set for a red arrow, the B set otherwise.
const char* pick(bool red, const char* plain, const char* b) { return red ? plain : b; }

}  // namespace

ZDCursor::Steps ZDCursor::steps() const {
  Steps st;
  st.dcIn = prevCursor ? column - prevCursor->column : 0;
  st.dcOut = nextCursor->column - column;
  st.drIn = prevCursor ? row - prevCursor->row : 1;
  st.drOut = nextCursor->row - row;
  if (rowsGrowUpward) {
    st.drIn = prevCursor ? prevCursor->row - row : 1;
    st.drOut = -st.drOut;
  }
  return st;
}

const char* ZDCursor::spriteName() const {
  if (!nextCursor) {
    const bool topRow = rowsGrowUpward ? row == ZDGameCommon::FIELD_Y - 1 : row % ZDGameCommon::FIELD_Y == 0;
    if (!prevCursor && topRow) return pick(isRed, "img_arw1.png", "img_arwB1.png");
    return pick(isRed, "img_arw3.png", "img_arwB3.png");
  }
  const Steps st = steps();
  const int dcIn = st.dcIn, drIn = st.drIn, dcOut = st.dcOut, drOut = st.drOut;
  if ((dcIn == 0 && dcOut == 0) || (drIn == 0 && drOut == 0)) return pick(isRed, "img_arw2.png", "img_arwB2.png");
  return pick(isRed, "img_arw4.png", "img_arwB4.png");
}

float ZDCursor::spriteRotation() const {
  if (!nextCursor) {
    if (!prevCursor) return 0;
    if (column > prevCursor->column) return -90;
    if (column < prevCursor->column) return 90;
    return 0;
  }
  const Steps st = steps();
  const int dcIn = st.dcIn, drIn = st.drIn, dcOut = st.dcOut, drOut = st.drOut;
  if (dcIn == 0 && dcOut == 0) return 0;
  if (drIn == 0 && drOut == 0) return 90;
  if (drIn > 0 && dcOut > 0) return -90;
  if (drIn > 0 && dcOut < 0) return -180;
  if (dcIn > 0 && drOut > 0) return -270;
  return 0;
}

void ZDCursor::updateSprite() {
  if (!drawable) return;
  drawable->removeAllChildren();
  kit::Sprite* sprite = kit::Sprite::createWithSpriteFrameName(spriteName());
  if (!sprite) sprite = kit::Sprite::create();
  sprite->setName(spriteName());
  sprite->setRotation(spriteRotation());
  sprite->setOpacity(170);
  drawable->setPosition(position);
  drawable->addChild(sprite);
}
