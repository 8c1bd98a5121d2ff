#include "pets/ZDPetScreens.h"

#include "foundation/QMUtils.h"
#include "foundation/services/QMUserConfig.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/ui/Button.h"
#include "kit/ui/Text.h"
#include "pets/ZDPetListOrder.h"

kit::ui::Widget* zdpet_page(const std::unordered_map<std::string, kit::ui::Widget*>& pages, const std::string& name) {
  auto found = pages.find(name);
  return found == pages.end() ? nullptr : found->second;
}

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
  parent->removeChildByName("pager", true);
  if (count <= 1) return;
  if (QMSimplePagerIcon* pager = zdpet_createPager(count, direction)) {
    pager->setPosition(marker->getPosition());
    parent->addChild(pager);
  }
}

void zdpet_setPagerIndex(kit::ui::Widget* marker, int index) {
  if (!marker || !marker->getParent()) return;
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
  arrow->stopAllActions();
  arrow->runAction(kit::RepeatForever::create(kit::Sequence::create(kit::FadeOut::create(2), kit::FadeIn::create(2))));
}
