// The play HUD: the pressed look of its buttons, the text pop-ups rising
// over the field, the message frame with its delayed hide, the
// input-blocking touch filters and the picture of the object being handled.
#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDMstKouka.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMStrings.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "play/ZDFieldObject.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Gives null for an unknown root, a null root or a missing child; showFilter accepts that and does
// nothing.
kit::Node* childOfRoot(const std::map<std::string, kit::ui::Widget*>& roots, const char* root, const char* child) {
  auto found = roots.find(root);
  return found == roots.end() || !found->second ? nullptr : found->second->getChildByName(child);
}

void showFilter(kit::Node* filter) {
  if (!filter) return;
  // The position is set again at every show, whereas hiding only switches visibility.
  filter->setPosition(270, 0);
  filter->setVisible(true);
}

}  // namespace

void ZDScenePlay::showPlayTouchFilter() { showFilter(childOfRoot(uiRoots, "ScenePlayUi_015", "タッチフィルタ")); }
void ZDScenePlay::hidePlayTouchFilter() {
  qm_safeSetVisible(childOfRoot(uiRoots, "ScenePlayUi_015", "タッチフィルタ"), false);
}
void ZDScenePlay::showMenuTouchFilter() { showFilter(childOfRoot(uiRoots, "ScenePlayUi_013", "タッチフィルタ")); }
void ZDScenePlay::hideMenuTouchFilter() {
  qm_safeSetVisible(childOfRoot(uiRoots, "ScenePlayUi_013", "タッチフィルタ"), false);
}

void ZDScenePlay::drawBtnPressed(kit::Node* button) {
  if (!button) return;
  // Drops a highlight left by an earlier press, so repeated presses do not stack and grow
  // brighter.
  if (kit::Node* old = button->getChildByName("highlight")) old->removeFromParent();
  kit::Sprite* highlight = kit::Sprite::createWithSpriteFrameName("img_btn_highlight01.png");
  // An empty sprite stands in when the frame is missing, so the code below always has a node to
  // work on.
  if (!highlight) highlight = kit::Sprite::create();
  highlight->setName("highlight");
  // Additive blending lightens the button instead of covering it; the grey of 100 limits the added
  // light to about 39 percent of the image.
  highlight->setBlendFunc({kit::BlendFactor::SRC_ALPHA, kit::BlendFactor::ONE});
  highlight->setColor(kit::Color3B(100, 100, 100));
  highlight->setPosition(qm_getNodeLocalCenterPt(button));
  button->addChild(highlight);
  // An absolute scale, so pressing twice does not shrink the button further; release sets 1.0,
  // whatever scale it had before the press.
  button->setScale(0.9f);
}

void ZDScenePlay::drawBtnReleased(kit::Node* button) {
  if (!button) return;
  button->setScale(1.0f);
  if (kit::Node* highlight = button->getChildByName("highlight")) highlight->removeFromParent();
}

// Each call animates its own copy of the hidden-until-needed template, so several pop-ups can run
// at once. Without the root or the template nothing is shown.
void ZDScenePlay::drawPopup(const std::string& text, const kit::Vec2& worldPos, int index, float delay) {
  kit::Node* root = uiRoots.count("ScenePlayUi_001") ? uiRoots["ScenePlayUi_001"] : nullptr;
  auto* templ = root ? dynamic_cast<kit::ui::Widget*>(root->getChildByName("petkouka")) : nullptr;
  kit::ui::Widget* popup = templ ? qm_copyWidget(templ) : nullptr;
  if (!popup) return;
  zdsh_setNodeText(popup->getChildByName("label"), text);
  // The point is converted to the root's space first, then moved by half a field object in both
  // directions.
  kit::Vec2 at = root->convertToNodeSpace(worldPos) +
                 kit::Vec2(ZDGameCommon::FIELD_OBJECT_WIDTH / 2.0f, ZDGameCommon::FIELD_OBJECT_HEIGHT / 2.0f);
  const float half = popup->getContentSize().width / 2;
  // Keeps half a width free on either side: a pop-up 200 wide stays between 100 and SCREEN_WIDTH -
  // 100. If it is wider than the screen, the left bound wins.
  at.x = std::max(half, std::min(float(ZDGameCommon::SCREEN_WIDTH) - half, at.x));
  popup->setPosition(at);
  popup->setVisible(false);
  popup->setScale(0.3f);
  root->addChild(popup);
  // Needed for the FadeOut below to reach the label and other children, not just the pop-up
  // itself.
  qm_setCascadeOpacityEnabledRecursively(popup, true);
  // After the delay it grows and rises for 0.3 seconds, holds for one, fades for one and removes
  // itself. The rise is 50 plus 35 per index, so index 0 climbs 50 and index 2 climbs 120, which
  // keeps pop-ups from one spot apart.
  popup->runAction(kit::Sequence::create(
      kit::DelayTime::create(delay), kit::Show::create(),
      kit::Spawn::create(kit::EaseBackOut::create(kit::ScaleTo::create(0.3f, 1.0f)),
                         kit::EaseSineOut::create(kit::MoveBy::create(0.3f, kit::Vec2(0, 35.0f * float(index) + 50)))),
      kit::DelayTime::create(1.0f), kit::FadeOut::create(1.0f), kit::RemoveSelf::create()));
}

void ZDScenePlay::drawPetKoukaPopup(int koukaId, const kit::Vec2& worldPos, int index, float delay) {
  static const std::pair<int, const char*> texts[] = {{160, "s061"}, {170, "s062"}, {180, "s063"},
                                                       {190, "s064"}, {200, "s244"}, {210, "s245"},
                                                       {220, "s246"}, {230, "s247"}, {240, "s248"}};
  // The master's name is the default; only the ids in the table replace it with a string looked up
  // by key.
  std::string text = fieldMasters->koukaMaster->getName(koukaId);
  for (const auto& [id, key] : texts)
    if (id == koukaId) text = QMStrings::getString(key);
  drawPopup(text, worldPos, index, delay);
}

void ZDScenePlay::showDispMessage(const std::string& text) {
  kit::ui::Widget* frame = widget("g_stso_disp_message_frame");
  if (!frame) return;
  // Cancels a hide still waiting from an earlier message, which would otherwise take this one away
  // too soon.
  if (kit::Node* pending = frame->getChildByName("scheduler")) pending->removeFromParent();
  frame->setVisible(true);
  zdsh_setNodeText(widget("g_stso_disp_message"), text);
  // The disappearing animation is stopped before the appearing one starts, so the two do not work
  // on the frame together.
  qm_actionSafeStop("ScenePlayUi_001.ExportJson", "メッセージ消える");
  qm_playAndSafeStop("ScenePlayUi_001.ExportJson", "メッセージ出現");
}

void ZDScenePlay::hideDispMessage(float delay) {
  kit::ui::Widget* frame = widget("g_stso_disp_message_frame");
  if (!frame) return;
  if (kit::Node* pending = frame->getChildByName("scheduler")) pending->removeFromParent();
  // The timer lives on a named child node, so either method can cancel it by removing that node,
  // and at most one hide is waiting.
  kit::Node* pending = kit::Node::create();
  pending->setName("scheduler");
  frame->addChild(pending);
  pending->schedule(
      [frame, pending](float) {
        // If the frame is already disappearing, the node is left in place and no second animation
        // is started.
        if (qm_isUIPlaying("ScenePlayUi_001.ExportJson", "メッセージ消える")) return;
        // The frame stays visible during the animation and is hidden by its completion callback.
        qm_playAndSafeStop("ScenePlayUi_001.ExportJson", "メッセージ消える", [frame] { frame->setVisible(false); });
        // Removing the node ends this callback.
        pending->removeFromParent();
      },
      delay, "scheduler");
}

void ZDScenePlay::addImgToTargetDispFoFrame(int objectId, const std::string& name) {
  if (!dispObjectNode) return;
  kit::Size target(120, 120);
  kit::Node* picture = nullptr;
  float y = 0;
  if (ZDFieldObject::isKouseki(objectId)) {
    picture = ZDFieldObject::createKousekiSprite(objectId);
    y = 45;
  } else if (ZDFieldObject::isJewel(objectId)) {
    picture = ZDFieldObject::createJewelSprite(objectId);
    y = 45;
  }
  // Also reached when an ore or jewel sprite could not be created; y then keeps its 45.
  if (!picture) {
    const std::string frame = "fobj" + std::to_string(objectId) + ".png";
    // The cache is asked first, so an object without a frame of its own gets the white
    // placeholder.
    kit::Sprite* sprite = kit::Sprite::createWithSpriteFrameName(
        kit::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame) ? frame : "white6x6.png");
    picture = sprite ? sprite : kit::Sprite::create();
    if (ZDFieldObject::isGround(objectId) || ZDFieldObject::isEnemy(objectId)) y = 45;
    if (ZDFieldObject::isTrap(objectId)) target = kit::Size(180, 180);
  }
  qm_setCascadeOpacityEnabledRecursively(picture, true);
  picture->setName(name);
  // Anchored at the bottom centre, so y is the height of the picture's lower edge.
  picture->setAnchorPoint(kit::Vec2(0.5f, 0));
  picture->setPositionY(y);
  const kit::Size size = picture->getContentSize();
  // An empty sprite may have no size, and dividing by it must be avoided. Otherwise each axis is
  // stretched separately: 60 by 40 scales by 2 and 3 to fill 120 by 120, without keeping
  // proportions.
  if (size.width > 0 && size.height > 0) {
    picture->setScaleX(target.width / size.width);
    picture->setScaleY(target.height / size.height);
  }
  dispObjectNode->addChild(picture);
}
