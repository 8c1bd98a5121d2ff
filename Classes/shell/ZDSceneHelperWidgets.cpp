/*
 * Looks up widgets by name and shapes single ones: tap buttons, blinking pictures, scrolling
 * lists, badges and score titles. Casts decide what a node can take, so a null node or one of
 * another kind is passed over. The list functions share one pattern: size the list from its item
 * count, remove the earlier director, then attach a new one set up with the visible extent. They
 * therefore have to be called after the items are in the list, and again when their number
 * changes. No state is kept here; directors and tap helpers live in the node tree.
 */
#include "shell/ZDSceneHelperWidgets.h"

#include <algorithm>
#include <cmath>

#include "data/ZDDataHelperPlayer.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/services/QMSoundManager.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/QMUtils.h"
#include "foundation/utils/QMUtilsNode.h"
#include "kit/ActionInterval.h"
#include "kit/ClippingNode.h"
#include "kit/Label.h"
#include "kit/Sprite.h"
#include "kit/ui/Button.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Scale9Sprite.h"
#include "kit/ui/Text.h"

using kit::ui::Widget;

kit::ui::Widget* zdsh_widget(const WidgetNameMap& map, const std::string& name) {
  auto it = map.find(name);
  return it == map.end() ? nullptr : it->second;
}

namespace {

// The name is how a later call finds the earlier helper, so setting and removing must use the same
// one.
const char kTapHelperName[] = "QMUITapHelper";

// Common part of the positive and negative buttons, which differ just in the sound. An empty
// callback is allowed: the tap then plays the sound and does nothing more.
void setTapWithSound(kit::Node* node, const std::string& sound, std::function<void()> callback) {
  auto* widget = dynamic_cast<Widget*>(node);
  if (!widget) return;
  if (auto* button = dynamic_cast<kit::ui::Button*>(widget))
    button->getTitleRenderer()->enableShadow(kit::Color4B(0, 0, 0, 255), kit::Size(2, -2), 0);
  // Without this a widget wired a second time would collect one more helper child per call.
  widget->removeChildByName(kTapHelperName);
  QMUITapHelper* helper = QMUITapHelper::create();
  helper->setTapListener([sound, callback] {
    zdsh_playSE(sound);
    if (callback) callback();
  });
  helper->setName(kTapHelperName);
  widget->addChild(helper);
  // The node's callback holds the helper, so the helper outlives a removal
  // from inside its own tap.
  kit::RefPtr<QMUITapHelper> held(helper);
  widget->addTouchEventListener([held](kit::Ref* sender, Widget::TouchEventType type) { held->onTouch(sender, type); });
}

size_t itemCount(kit::ui::ListView* list) { return list->getItems().size(); }

// The smallest whole number of pages that holds the items, and at least one.
float wholePages(float page, float item, size_t count) {
  // With pages of 300 and 7 items of 100, 700 / 300 rounds up to 3 pages, giving 900. No items
  // give 0 pages, which max lifts to one page of 300. The page size must be above zero because it
  // is the divisor.
  return std::max(page, std::ceil(item * static_cast<float>(count) / page) * page);
}

}  // namespace

void zdsh_setTapPositive(kit::Node* node, std::function<void()> callback) {
  setTapWithSound(node, "SE_001", std::move(callback));
}

void zdsh_setTapNegative(kit::Node* node, std::function<void()> callback) {
  setTapWithSound(node, "SE_002", std::move(callback));
}

void zdsh_setBtnEnable(kit::Node* node, bool enabled) {
  auto* button = dynamic_cast<kit::ui::Button*>(node);
  if (!button) return;
  // The look and the touch switch are separate settings; changing one alone would leave a grey
  // button that reacts or a bright one that does not.
  button->setBright(enabled);
  button->setTouchEnabled(enabled);
}

kit::ClippingNode* zdsh_makeBlinkSpriteWithClipping(const std::string& pictureName, const kit::Vec2& anchor,
                                                    bool fromSpriteFrame, const kit::Color3B& colour,
                                                    float period) {
  kit::Sprite* picture = fromSpriteFrame ? kit::Sprite::createWithSpriteFrameName(pictureName)
                                         : kit::Sprite::create(pictureName);
  if (!picture) return nullptr;
  picture->setAnchorPoint(anchor);
  const kit::Size size = picture->getBoundingBox().size;

  // The picture serves as the stencil, so what shows is the patch below, cut to the picture's
  // outline. If the patch cannot be made, the clipping node is still returned, without a child.
  kit::ClippingNode* clip = kit::ClippingNode::create(picture);
  clip->setAlphaThreshold(0);
  if (auto* white = kit::ui::Scale9Sprite::createWithSpriteFrameName("white6x6.png", kit::Rect(2, 2, 1, 1))) {
    white->setContentSize(size);
    white->setAnchorPoint(anchor);
    white->setColor(colour);
    // The cycle begins with a fade in, so the patch has to start transparent or it would flash
    // once at full strength. A period of 0.5 gives a cycle of one second.
    white->setOpacity(0);
    white->runAction(kit::RepeatForever::create(
        kit::Sequence::create(kit::FadeIn::create(period), kit::FadeOut::create(period))));
    clip->addChild(white);
  }
  return clip;
}

QMPositionSwitchingMotionDirector* zdsh_setupHorizontalListUsingQMPsmd(kit::ui::ListView* list, int pageWidth,
                                                                      int itemWidth, const std::string& name) {
  if (!list) return nullptr;
  const float width = wholePages(static_cast<float>(pageWidth), static_cast<float>(itemWidth), itemCount(list));
  list->setContentSize(kit::Size(width, list->getContentSize().height));
  // Directors are found by name among the list's children, so the name must not be shared with
  // another child of the list.
  list->removeChildByName(name, true);
  QMPositionSwitchingMotionDirector* director = QMPositionSwitchingMotionDirector::create();
  director->setName(name);
  director->setup(list, QMPositionSwitchingMotionDirector::HORIZONTAL, static_cast<float>(pageWidth));
  list->addChild(director);
  return director;
}

QMPositionSwitchingMotionDirector* zdsh_setupVerticalListUsingQMPsmd(kit::ui::ListView* list, kit::Node* parent,
                                                                    const kit::Vec2& pos, int pageHeight,
                                                                    int itemHeight, int tag) {
  if (!list || !parent) return nullptr;
  const float height =
      wholePages(static_cast<float>(pageHeight), static_cast<float>(itemHeight), itemCount(list));
  list->setContentSize(kit::Size(list->getContentSize().width, height));
  list->setAnchorPoint(kit::Vec2(0, 1));
  // With the anchor at the top left, the list's top meets the top of the visible window and the
  // surplus hangs below. For pos.y 100 and a page of 400 the top is at 500, and a list of two
  // pages reaches down to -300.
  list->setPosition(kit::Vec2(pos.x, pos.y + static_cast<float>(pageHeight)));
  // The tag is looked up in the parent, not in the list, so it must be unique among the parent's
  // children; two lists under one parent need different tags.
  qm_safeRemoveChildByTag(parent, tag);
  QMPositionSwitchingMotionDirector* director = QMPositionSwitchingMotionDirector::create();
  director->setTag(tag);
  parent->addChild(director);
  director->setup(list, QMPositionSwitchingMotionDirector::VERTICAL, static_cast<float>(pageHeight));
  return director;
}

QMScrollMotionDirector* zdsh_setupVerticalListUsingQMSmdWithContentHeight(kit::ui::ListView* list,
                                                                         const kit::Vec2& pos, int visibleHeight,
                                                                         int itemHeight, int contentHeight,
                                                                         const std::string& name) {
  if (!list) return nullptr;
  const float visible = static_cast<float>(visibleHeight);
  const float width = list->getContentSize().width;
  const float itemsHeight = static_cast<float>(itemHeight) * static_cast<float>(itemCount(list));
  // The list's own height follows its items, while the director gets contentHeight as the scroll
  // length. Five items of 80 in a window of 300 make the list 400 high, and a contentHeight of 600
  // still scrolls over 600. Neither falls below the window.
  list->setContentSize(kit::Size(width, std::max(visible, itemsHeight)));
  list->setAnchorPoint(kit::Vec2(0, 1));
  list->setPosition(kit::Vec2(pos.x, pos.y + visible));
  list->removeChildByName(name, true);
  QMScrollMotionDirector* director = QMScrollMotionDirector::create();
  director->setName(name);
  list->addChild(director);
  director->setup(list, QMScrollMotionDirector::VERTICAL, kit::Size(0, visible),
                  kit::Size(width, std::max(visible, static_cast<float>(contentHeight))));
  return director;
}

QMScrollMotionDirector* zdsh_setupVerticalListUsingQMSmd(kit::ui::ListView* list, const kit::Vec2& pos,
                                                        int visibleHeight, int itemHeight, const std::string& name) {
  if (!list) return nullptr;
  const int contentHeight = itemHeight * static_cast<int>(itemCount(list));
  return zdsh_setupVerticalListUsingQMSmdWithContentHeight(list, pos, visibleHeight, itemHeight, contentHeight,
                                                           name);
}

void zdsh_setupBadgeIcon(kit::Node* node, int count, bool bounce, const kit::Vec2& basePos) {
  if (!node) return;
  node->setVisible(count > 0);
  const std::string text = count < 10 ? qm_itos(count) : "9+";
  // The fixed width of 45 has to be set before the centre is read below, or the number would be
  // placed by the old width.
  if (auto* patch = dynamic_cast<kit::ui::Scale9Sprite*>(node))
    patch->setContentSize(kit::Size(45, patch->getContentSize().height));
  if (bounce) {
    // A repeated call may catch the badge in mid-jump, so the old action is stopped and the
    // position reset before the new one starts. Without bounce, a running jump is left as it is.
    node->stopAllActions();
    node->setPosition(basePos);
    // The wait of 1 s and the jump of 0.5 s repeat ten times, 15 s in all. The jump has no
    // displacement, so the badge lands where it started.
    node->runAction(kit::Repeat::create(
        kit::Sequence::create(kit::DelayTime::create(1), kit::JumpBy::create(0.5f, kit::Vec2(0, 0), 15, 1)), 10));
  }
  if (kit::Node* num = node->getChildByName("num")) {
    const kit::Vec2 centre = qm_getNodeLocalCenterPt(node);
    num->setPosition(kit::Vec2(centre.x, centre.y + 1));
    if (auto* label = dynamic_cast<kit::ui::Text*>(num)) label->setString(text);
  }
}

void zdsh_playSE(const std::string& name) {
  if (QMSoundManager* sound = QMSoundManager::getInstance()) sound->playSE(name);
}

void zdsh_setTextForScore(const QMCSVData* titleTable, kit::Node* node, int64_t score) {
  auto* text = dynamic_cast<kit::ui::Text*>(node);
  if (!titleTable || !text) return;
  const kit::Color4B colour = zddh_getTitleOfHonorColor(score);
  text->setString(zddh_getTitleOfHonor(titleTable, score));
  text->setColor(qm_color4Bto3B(colour));
  text->setTextColor(colour);
}

std::string zdsh_datetimeToYYYYMMDDHHMISS(const std::string& text) {
  static const std::string kEpoch = "19700101000000";
  // Nineteen characters less two dashes, two colons and one space leave the fourteen digits.
  if (text.size() != 19) return kEpoch;
  const std::string digits = qm_strReplace(qm_strReplace(qm_strReplace(text, "-", ""), ":", ""), " ", "");
  return qm_is_numeric(digits) ? digits : kEpoch;
}
