/*
 * Gives the pet screens their common parts: label texts, page dots, the clipped grid with its tap
 * handling, and the opening and closing of the detail page. Nodes are found again by fixed names,
 * "pager" under a marker's parent and "psmd" under the grid frame, so a redraw can replace them
 * without anyone holding pointers. A grid needs its frame created first and then given to the
 * director. The detail functions keep the home's isPetDetailShown flag in step with the page and
 * its background.
 */
#include "pets/ZDPetScreens.h"

#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/Layout.h"
#include "foundation/services/QMUserConfig.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Text.h"
#include "pets/ZDPetListOrder.h"
#include "shell/ZDSceneHelperResources.h"

kit::ui::Widget* zdpet_page(const std::unordered_map<std::string, kit::ui::Widget*>& pages, const std::string& name) {
  auto found = pages.find(name);
  return found == pages.end() ? nullptr : found->second;
}

// A null widget fails both casts, so a name missing from the layout is silently ignored, as is a
// widget of another kind.
void zdpet_setText(kit::ui::Widget* widget, const std::string& text) {
  if (auto* label = dynamic_cast<kit::ui::Text*>(widget)) {
    label->setString(text);
  } else if (auto* button = dynamic_cast<kit::ui::Button*>(widget)) {
    button->setTitleText(text);
  }
}

void zdpet_setText(const WidgetNameMap& map, const std::string& name, const std::string& text) {
  zdpet_setText(zdsh_widget(map, name), text);
}

QMSimplePagerIcon* zdpet_createPager(int count, QMSimplePagerIcon::DIRECTION direction) {
  kit::SpriteFrameCache* frames = kit::SpriteFrameCache::getInstance();
  // Both frames are looked up before any sprite is made, so a missing image gives null instead of
  // a pager with half its pictures.
  if (!frames->getSpriteFrameByName("img_ic_page_on.png") || !frames->getSpriteFrameByName("img_ic_page.png"))
    return nullptr;
  QMSimplePagerIcon* pager = QMSimplePagerIcon::create(kit::Sprite::createWithSpriteFrameName("img_ic_page_on.png"),
                                                       kit::Sprite::createWithSpriteFrameName("img_ic_page.png"),
                                                       count, 20, direction);
  if (pager) pager->setName("pager");
  return pager;
}

void zdpet_placePager(kit::ui::Widget* marker, int count, QMSimplePagerIcon::DIRECTION direction) {
  if (!marker) return;
  marker->setVisible(false);
  kit::Node* parent = marker->getParent();
  if (!parent) return;
  // The old pager goes before the count is checked, so a list that shrinks to one page loses its
  // dots and a redraw does not stack a second pager.
  parent->removeChildByName("pager", true);
  if (count <= 1) return;
  if (QMSimplePagerIcon* pager = zdpet_createPager(count, direction)) {
    pager->setPosition(marker->getPosition());
    parent->addChild(pager);
  }
}

void zdpet_setPagerIndex(kit::ui::Widget* marker, int index) {
  if (!marker || !marker->getParent()) return;
  // A list of one page has no pager, and setting its index then does nothing.
  if (auto* pager = marker->getParent()->getChildByName<QMSimplePagerIcon>("pager")) pager->setIndex(index, false);
}

void zdpet_storeOrder(const std::string& key) {
  QMUserConfig* config = QMUserConfig::getInstance();
  config->setString(ZDPetListOrder::SETTING_KEY, key);
  config->save();
}

void zdpet_blinkArrow(kit::ui::Widget* arrow) {
  if (!arrow) return;
  arrow->setOpacity(255);
  // Stopping first keeps repeated calls from running several fades on the same arrow; full opacity
  // gives each start the same look. One cycle takes 4 s.
  arrow->stopAllActions();
  arrow->runAction(kit::RepeatForever::create(kit::Sequence::create(kit::FadeOut::create(2), kit::FadeIn::create(2))));
}

kit::ui::Widget* zdpet_createGridFrame(kit::Node* container, const kit::Vec2& position, float width, float pageHeight,
                                       float frameHeight) {
  kit::ui::Layout* window = kit::ui::Layout::create();
  window->setName("petlist_texture_layout");
  window->setClippingEnabled(true);
  window->setPosition(position);
  window->setContentSize(kit::Size(width, pageHeight));
  container->addChild(window);
  kit::ui::Widget* frame = kit::ui::Widget::create();
  frame->setName("texFrame");
  // Anchored at its top left corner and placed at the window's top, the frame shows its first page
  // and hangs the others below, where the window clips them. With a page of 500 and a frame of
  // 1000 it reaches from 500 down to -500.
  frame->setAnchorPoint(kit::Vec2(0, 1));
  frame->setPosition(kit::Vec2(0, pageHeight));
  frame->setContentSize(kit::Size(width, frameHeight));
  frame->setTouchEnabled(true);
  window->addChild(frame);
  return frame;
}

QMPositionSwitchingMotionDirector* zdpet_attachGridDirector(
    kit::ui::Widget* frame, float pageHeight, const ZDGridCells& cells,
    std::function<void(kit::ui::Widget*, const std::string&)> onHit) {
  // Removes the director of an earlier draw, so that the frame has one director handling its taps.
  frame->removeChildByName("psmd", true);
  QMPositionSwitchingMotionDirector* director = QMPositionSwitchingMotionDirector::create();
  director->setName("psmd");
  frame->addChild(director);
  director->setup(frame, QMPositionSwitchingMotionDirector::VERTICAL, pageHeight);
  director->onTap = [cells, onHit](const kit::Vec2& point) {
    // The handler may redraw the grid, which removes this director and can destroy this function
    // along with its captures. The local copies keep the cells, the id and the handler alive until
    // the call returns.
    const ZDGridCells hit = cells;
    const auto tapped = onHit;
    for (const auto& [id, touch] : hit) {
      if (!qm_hitTestWithScreenPos(touch, point)) continue;
      if (tapped) tapped(touch, id);
      // Only the first cell hit is reported, and the loop must not go on after the handler has
      // run.
      return;
    }
  };
  return director;
}

void zdpet_closePetDetail(ZDSceneHome& home, std::function<void()> onClose, std::function<void()> onClosed) {
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
  // Runs before the page starts to hide, while onClosed is handed to the hide animation.
  if (onClose) onClose();
  home.isPetDetailShown = false;
  home.hideWidget(zdpet_page(home.pageMap, "ペット詳細"), "ペット詳細消える", std::move(onClosed));
  home.drawPetDetailBg("hide", true);
}

void zdpet_showPetDetailPage(ZDSceneHome& home, std::function<void()> onFadedIn) {
  home.drawPetDetailBg("show", true);
  home.isPetDetailShown = true;
  kit::ui::Widget* detail = zdpet_page(home.pageMap, "ペット詳細");
  home.showWidget(detail, "ペット詳細出現");
  // Without the page there is no fade, so onFadedIn is not called.
  if (!detail) return;
  // Lets the children follow the page's opacity; otherwise they would stay fully visible while the
  // page itself fades in from 0.
  qm_setCascadeOpacityEnabledRecursively(detail, true);
  detail->setOpacity(0);
  detail->runAction(kit::Sequence::create(kit::FadeIn::create(0.3f), kit::CallFunc::create(std::move(onFadedIn))));
}

void zdpet_setRarityIcon(kit::ui::Widget* icon, const std::string& rarity) {
  if (!icon) return;
  // The image number is one below the rarity: "3" uses petrare2 and "2" uses petrare1, while other
  // texts, the empty one included, fall back to petrare0.
  zdsh_setImage(icon,
                rarity == "3"   ? "img_ic_petrare2.png"
                : rarity == "2" ? "img_ic_petrare1.png"
                                : "img_ic_petrare0.png",
                kit::ui::ImageView::TextureResType::PLIST, false);
  icon->setVisible(true);
}
