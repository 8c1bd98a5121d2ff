// Stand-ins for members of the dig whose features live elsewhere (the active
// skills, the time attack and the play HUD's message frame): each does the
// least that keeps the dig's chains going until its own feature defines it.
#include "foundation/QMUtils.h"
#include "kit/Sprite.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperResources.h"

// The time attack offers the recover chance here; without it the time never
// runs out, so the route walker never asks.
void ZDScenePlay::doTimeOver(std::function<void()>) {}
void ZDScenePlay::drawTimerTime() {}
// No active skill is in force: nothing to run between floors.
void ZDScenePlay::doActiveSkill(std::function<void()> done) {
  if (done) done();
}
bool ZDScenePlay::skillIsEscape() const { return false; }
void ZDScenePlay::showDispMessage(const std::string&) {}
void ZDScenePlay::hideDispMessage(float) {}

void ZDScenePlay::addImgToTargetDispFoFrame(int objectId, const std::string& name) {
  if (!dispObjectNode) return;
  kit::Sprite* sprite =
      kit::Sprite::createWithSpriteFrameName(zdsh_getImgNameFieldObject(std::to_string(objectId), "white6x6.png"));
  if (!sprite) sprite = kit::Sprite::create();
  sprite->setName(name);
  sprite->setAnchorPoint(kit::Vec2(0.5f, 0));
  qm_setCascadeOpacityEnabledRecursively(sprite, true);
  dispObjectNode->addChild(sprite);
}
