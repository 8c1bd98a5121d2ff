// Stand-ins for members of the play HUD (the message frame and the picture
// of the shown object): each does the least that keeps the dig's chains
// going until the HUD defines it.
#include "foundation/QMUtils.h"
#include "kit/Sprite.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperResources.h"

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
