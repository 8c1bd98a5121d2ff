/*
 * Builds the nodes that show one field cell, and later dims, animates and detaches them.
 * createWithObjectId() picks the pictures by id range, hangs the object sprite and the wrapper
 * from one drawable, and leaves the shadow and the effect armature without a parent. A frame
 * missing from the sheets falls back to the default picture of its kind, so an id without art
 * still gets a node. The other methods work on these shared nodes and test for null, as some cells
 * lack a node and removeDrawables() drops three of them.
 */
#include "play/ZDFieldObject.h"

#include <algorithm>

#include "ZDGameCommon.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameParameter.h"
#include "kit/ActionInterval.h"
#include "kit/SpriteFrameCache.h"
#include "shell/ZDSceneHelperResources.h"

namespace {

// The centre of a drawable in its own unscaled space.
const kit::Vec2 kCentre(ZDGameCommon::FIELD_OBJECT_WIDTH / 2 / ZDGameCommon::FIELD_OBJECT_SCALE,
                        ZDGameCommon::FIELD_OBJECT_HEIGHT / 2 / ZDGameCommon::FIELD_OBJECT_SCALE);

// "fobj" + id + ".png" when the sprite sheets have that frame, else the fallback.
std::string objectFrameName(int id, const std::string& fallback) {
  return zdsh_getImgNameFieldObject(qm_itos(id), fallback);
}

// A sprite of the named frame; a picture file of that name when no sheet
// has it; an empty sprite when neither exists, so a missing picture shows
// nothing instead of leaving the object without its node.
kit::Sprite* pictureSprite(const std::string& name) {
  if (kit::Sprite* sprite = kit::Sprite::createWithSpriteFrameName(name)) return sprite;
  if (kit::Sprite* sprite = kit::Sprite::create(name)) return sprite;
  return kit::Sprite::create();
}

// Stacks up to three pictures: the base is the returned parent, the mineral's picture its child,
// and the overlay a child of that picture, so opacity cascading from the picture reaches the
// overlay too.
kit::Sprite* mineralSprite(int id, const char* base, const char* fallback,
                           const std::map<std::string, std::string>& overlays) {
  kit::Sprite* sprite = pictureSprite(base);
  kit::Sprite* picture = pictureSprite(objectFrameName(id, fallback));
  // createWithObjectId() finds the picture by this name to make it the object sprite; a change
  // here alone would leave ores and jewels without one.
  picture->setName("sp");
  picture->setPosition(qm_getNodeLocalCenterPt(sprite));
  auto it = overlays.find(qm_itos(id));
  // The overlay needs both a map entry and a loaded frame. Ore 130, for example, has no entry and
  // shows its plain picture.
  if (it != overlays.end() && kit::SpriteFrameCache::getInstance()->getSpriteFrameByName(it->second)) {
    kit::Sprite* overlay = pictureSprite(it->second);
    overlay->setPosition(qm_getNodeLocalCenterPt(picture));
    picture->addChild(overlay);
  }
  sprite->addChild(picture);
  return sprite;
}

// A missing key or parameter object gives 0, so a duration read this way becomes 0 seconds.
int tuningInt(const char* key) {
  QMGameParameter* tuning = QMGameParameter::getInstance();
  return tuning ? tuning->getInt(key, 0) : 0;
}

// Gives 22 entries: 100 has its own overlay, 101 to 121 share one, and ores from 122 on have none.
std::map<std::string, std::string> oreOverlays() {
  std::map<std::string, std::string> map{{"100", "img_ore_100.png"}};
  for (int id = 101; id <= 121; ++id) map.emplace(qm_itos(id), "img_ore_101.png");
  return map;
}

}  // namespace

const std::map<std::string, std::string> ZDFieldObject::KOUSEKI_OVERLAY_MAP = oreOverlays();

const std::map<std::string, std::string> ZDFieldObject::JEWEL_OVERLAY_MAP = {
    {"200", "img_jewel_200.png"}, {"201", "img_jewel_200.png"}, {"202", "img_jewel_200.png"},
    {"203", "img_jewel_200.png"}, {"204", "img_jewel_204.png"}, {"205", "img_jewel_205.png"},
    {"206", "img_jewel_206.png"}, {"207", "img_jewel_207.png"},
};

kit::Sprite* ZDFieldObject::createKousekiSprite(int oreId) {
  return mineralSprite(oreId, "img_ore.png", "fobj100.png", KOUSEKI_OVERLAY_MAP);
}

kit::Sprite* ZDFieldObject::createJewelSprite(int jewelId) {
  return mineralSprite(jewelId, "img_jewel.png", "fobj200.png", JEWEL_OVERLAY_MAP);
}

// createWithObjectId() relies on the null result to tell minerals from other ids, for the object
// as well as for what lies beneath it.
kit::Sprite* ZDFieldObject::createMineralSprite(int id) {
  if (isKouseki(id)) return createKousekiSprite(id);
  if (isJewel(id)) return createJewelSprite(id);
  return nullptr;
}

// Of the game values only objectId is filled in here; underId and the others keep their defaults
// from the header.
ZDFieldObject* ZDFieldObject::createWithObjectId(int objectId, int groundId, int underId, const std::string& bossId) {
  auto* object = new ZDFieldObject();
  object->objectId = objectId;

  kit::Sprite* drawable = createMineralSprite(objectId);
  if (!drawable) {
    // Anything but a mineral hangs from a ground sprite made transparent, which serves as the
    // parent that carries the scale.
    drawable = pictureSprite(objectFrameName(groundId, "fobj300.png"));
    drawable->setOpacity(0);
  }
  drawable->setScale(ZDGameCommon::FIELD_OBJECT_SCALE);
  object->drawable = drawable;

  kit::Sprite* sprite = nullptr;
  auto placed = [&](const std::string& name) {
    sprite = pictureSprite(name);
    sprite->setPosition(kCentre);
    drawable->addChild(sprite);
  };
  if (isKouseki(objectId) || isJewel(objectId)) {
    sprite = drawable->getChildByName<kit::Sprite>("sp");
  } else if (isGround(objectId)) {
    placed(objectFrameName(objectId, "fobj300.png"));
  } else if (isItem(objectId)) {
    placed(objectFrameName(objectId, "fobj400.png"));
  } else if (isEnemy(objectId)) {
    placed(objectFrameName(objectId, "fobj500.png"));
  } else if (isTrap(objectId)) {
    placed(objectFrameName(objectId, "fobj600.png"));
  } else if (isObstacle(objectId)) {
    placed(objectFrameName(objectId, "fobj700.png"));
  } else if (isTreasure(objectId)) {
    placed(objectFrameName(objectId, "fobj800.png"));
    sprite->setName("closed");
    // The open picture's number is the chest's id plus 10, so chest 802 uses "fobj812.png". It
    // waits hidden at the same spot, and both are named so that they can be found and swapped.
    kit::Sprite* opened = pictureSprite(objectFrameName(objectId + 10, "fobj810.png"));
    opened->setName("opened");
    opened->setVisible(false);
    opened->setPosition(kCentre);
    drawable->addChild(opened);
  } else if (isBoss(objectId)) {
    // Only the centre piece carries the picture, enlarged over the 3 x 3 cells.
    if (objectId == ZDGameCommon::ID_FIELD_OBJECT_BOSS_11) {
      sprite = kit::Sprite::create(zdsh_getImgNameBoss(bossId));
      if (!sprite) sprite = kit::Sprite::create();
      sprite->setPosition(kCentre);
      drawable->addChild(sprite);
      // Scaling the drawable enlarges its children with it, so the boss picture needs no scale of
      // its own.
      drawable->setScale(ZDGameCommon::FIELD_OBJECT_SCALE * 3);
    }
  } else {
    // A cell still to be drawn shows nothing over its background tile.
    sprite = pictureSprite("fobj300.png");
  }
  // Null for the eight outer boss pieces. For an id of no known kind, such as 0, it is a sprite
  // that was not added to the drawable and so is not seen.
  object->objectSprite = sprite;

  // A covering ground shows the field's own ground.
  kit::Sprite* wrapper = createMineralSprite(underId);
  if (!wrapper)
    wrapper = pictureSprite(isGround(underId) ? objectFrameName(groundId, "fobj300.png") : "space1x1.png");
  wrapper->setPosition(kCentre);
  // A mineral wrapper is itself a stack of sprites; without cascading, changing its opacity would
  // leave the inner pictures as they were.
  qm_setCascadeOpacityEnabledRecursively(wrapper, true);
  drawable->addChild(wrapper);
  object->wrapperSprite = wrapper;

  // The white frame is stretched to one unit more than the cell in both directions and tinted
  // dark. It stays outside the drawable, so the drawable's scale does not affect it.
  kit::ui::Scale9Sprite* shadow = kit::ui::Scale9Sprite::createWithSpriteFrameName("white6x6.png");
  shadow->setCapInsets(kit::Rect(2, 2, 1, 1));
  shadow->setPreferredSize(
      kit::Size(ZDGameCommon::FIELD_OBJECT_WIDTH + 1, ZDGameCommon::FIELD_OBJECT_HEIGHT + 1));
  shadow->setColor(kit::Color3B(26, 18, 13));
  object->shadowSprite = shadow;

  kit::armature::Armature* effect = kit::armature::Armature::create("Effect_Block");
  effect->setVisible(false);
  object->effectArmature = effect;
  return object;
}

void ZDFieldObject::setShadowLevel(int level) {
  if (!shadowSprite) return;
  shadowSprite->setVisible(level != 0);
  // Clamped before the cast, as 256 would otherwise wrap to 0 and show no shadow. A level of 300
  // gives 255, which isInvisibleByShadow() counts as fully dark.
  shadowSprite->setOpacity(uint8_t(std::min(255, std::max(0, level))));
}

bool ZDFieldObject::isInvisibleByShadow() {
  return shadowSprite && shadowSprite->isVisible() && shadowSprite->getOpacity() == 255;
}

void ZDFieldObject::setOpacityExcludeShadow(uint8_t opacity) {
  if (drawable) drawable->setOpacity(opacity);
  if (objectSprite) {
    // Cascading is switched on here because createWithObjectId() does so only for the wrapper.
    qm_setCascadeOpacityEnabledRecursively(objectSprite.get(), true);
    objectSprite->setOpacity(opacity);
  }
  if (wrapperSprite) wrapperSprite->setOpacity(opacity);
}

void ZDFieldObject::fadeoutWrapperSprite() {
  if (!wrapperSprite) return;
  qm_setCascadeOpacityEnabledRecursively(wrapperSprite.get(), true);
  wrapperSprite->runAction(kit::FadeOut::create(float(tuningInt("不可視の敵のフェードイン時間[ms]")) / 1000.0f));
}

void ZDFieldObject::dent(bool dent, bool immediate) {
  if (!drawable) return;
  if (!dent) {
    // A shrink still running would go on changing the scale after the reset, so it is stopped
    // first. This ends every other action on the drawable too.
    drawable->stopAllActions();
    drawable->setScale(ZDGameCommon::FIELD_OBJECT_SCALE);
    return;
  }
  // The target is taken from the current scale: at 90 percent, a scale of 2 becomes 1.8.
  const float scale = drawable->getScale() * float(tuningInt("マスのタッチ時縮小率[%]")) / 100.0f;
  if (immediate)
    drawable->setScale(scale);
  else
    drawable->runAction(kit::ScaleTo::create(float(tuningInt("マスのタッチ時縮小に掛かる時間[ms]")) / 1000.0f, scale));
}

void ZDFieldObject::leave() {
  if (isTrap(objectId) && objectSprite) {
    const float step = 0.06f;
    // The moves add up to zero (-2 +4 -4 +4 -4 +4 -2), so the trap bursts where it stood. The
    // shake takes 7 x 0.06 = 0.42 s and the burst 0.3 s more.
    objectSprite->runAction(kit::Sequence::create(
        kit::MoveBy::create(step, kit::Vec2(-2, 0)), kit::MoveBy::create(step, kit::Vec2(4, 0)),
        kit::MoveBy::create(step, kit::Vec2(-4, 0)), kit::MoveBy::create(step, kit::Vec2(4, 0)),
        kit::MoveBy::create(step, kit::Vec2(-4, 0)), kit::MoveBy::create(step, kit::Vec2(4, 0)),
        kit::MoveBy::create(step, kit::Vec2(-2, 0)),
        kit::Spawn::create(kit::ScaleTo::create(0.3f, 1.3f), kit::FadeOut::create(0.3f))));
  } else if (isEnemy(objectId) && objectSprite) {
    objectSprite->runAction(kit::FadeOut::create(0.2f));
  } else {
    setOpacityExcludeShadow(0);
  }
}

// The shadow and the armature are not children of the drawable, so each is detached separately.
// The object and wrapper sprites stay referenced, and their getters still return them afterwards.
void ZDFieldObject::removeDrawables() {
  if (drawable && drawable->getParent()) drawable->removeFromParentAndCleanup(true);
  if (shadowSprite && shadowSprite->getParent()) shadowSprite->removeFromParentAndCleanup(true);
  if (effectArmature && effectArmature->getParent()) effectArmature->removeFromParentAndCleanup(true);
  drawable.reset();
  shadowSprite.reset();
  effectArmature.reset();
}

// One missing node of the two is enough; the effect armature is not considered.
bool ZDFieldObject::isDrawablesRemoved() const { return !drawable || !shadowSprite; }
