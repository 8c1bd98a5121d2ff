// The jewel grid of the feed pane: the owned jewels of the chosen quality in
// rows of four, a food icon dragged from the grid onto the pet picture, the
// back gauge's preview while it hovers there, and the feed on the drop with
// the level-ups it queues.
#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDFieldObjectIds.h"
#include "data/ZDMstPet.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/QMKitActionReader.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "home/ZDSceneHome.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "kit/ui/LoadingBar.h"
#include "pets/ZDPetFeeding.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"

namespace {

using ResType = kit::ui::ImageView::TextureResType;

// Limits how many jewel kinds are considered, not how many are shown: a kind the player lacks
// still uses up one of the eight.
constexpr int kFoodKinds = 8;
constexpr int kFoodsPerRow = 4;

// With the debug switch on this is 99, so the listener's checks for remaining feeds pass whatever
// count is stored.
int numFeedShown(const std::string& userPetId) {
  const QMDebugConfig* debug = QMDebugConfig::getInstance();
  return debug && debug->getBool("常にえさやりできる") ? 99 : ZDUserData::getInstance()->getPetNumFeed(userPetId);
}

// The digit becomes part of the item id. Anything other than "high" or "perfect" counts as normal,
// 0.
int qualityDigit(const std::string& quality) {
  if (quality == "high") return 1;
  return quality == "perfect" ? 2 : 0;
}

// What one food's touch listener keeps from the drawing.
struct FoodDrag {
  std::string userPetId;
  // The owned number when the grid was drawn, limited to MAX_NUM_ITEM. It is not updated by a
  // feed; the redraw that follows builds a new listener with a new count.
  int count = 0;
  bool atCap = false;
  // Points to a child node of the food cell, which keeps it alive. The listener's own copy of this
  // struct cannot change, so whatever moves during a drag is kept in that node.
  ZDSceneHome::tmpData* drag = nullptr;
  std::string playerItemId;
  kit::ui::LoadingBar* frontGauge = nullptr;
  std::string mode;
  ZDSceneHome::Callback onClose, onClosed;
  // The level before any feed from this drawing; finishFoodDrop counts the new levels up from it.
  int level = 0;
};

// A new food cell in the grid: the shown-th food, a new row before every
// fourth; null when the grid's rows are no lists.
kit::ui::Widget* appendFood(kit::ui::ListView* list, int shown) {
  // Foods 0 and 4 each open a row, so food 5 lands second in the second row. A new row is emptied
  // first because the default item it is made from may already hold cells.
  if (shown % kFoodsPerRow == 0) {
    list->pushBackDefaultItem();
    if (auto* row = dynamic_cast<kit::ui::ListView*>(list->getItems().back())) row->removeAllItems();
  }
  auto* row = dynamic_cast<kit::ui::ListView*>(list->getItems().back());
  if (!row) return nullptr;
  row->pushBackDefaultItem();
  return row->getItems().back();
}

}  // namespace

ZDSceneHome::tmpData* ZDSceneHome::tmpData::create() {
  auto* data = new tmpData();
  // Nothing holds the node after this, so the caller must add it to a parent at once or it is
  // released.
  data->autorelease();
  return data;
}

// Draws the grid, gives each food its drag listener and restarts the gauge preview. mode and the
// two callbacks are only carried along, for the redraw of the whole popup after a feed.
void ZDSceneHome::drawPetFeed(const std::string& userPetId, const std::string& quality, const std::string& mode,
                              Callback onClose, Callback onClosed) {
  ZDUserData* user = ZDUserData::getInstance();
  const int exp = user->getPetExp(userPetId);
  const float progress = zddh_getPerPetExp(exp);
  const int level = zddh_getPetLv(exp);
  const int cap = user->getPetMaxLv(userPetId);
  const int n = numFeedShown(userPetId);
  const std::string favourite = mstPet ? mstPet->getFavJewelId(user->getPetIdFromUserPetId(userPetId)) : "";
  std::vector<QMCSVData::Row> jewels;
  if (mstBlock) {
    for (const QMCSVData::Row& row : mstBlock->getDataAll())
      if (ZDFieldObjectIds::isJewel(qm_stoir(qm_mvss(row, "id", ""), 0))) jewels.push_back(row);
  }
  // Sorting comes before the limit of eight below, so it decides which kinds can appear and not
  // just their order.
  qm_getSortedByKeyname(jewels, "id", false);
  const IQMUserData::StringMap& items = user->getData()->getDictionary("items");

  auto* back = zdsh_widgetAs<kit::ui::LoadingBar>(widgetNameMap, "g_petdetail_gauge_exp_back");
  auto* front = zdsh_widgetAs<kit::ui::LoadingBar>(widgetNameMap, "g_petdetail_gauge_exp_front");
  // Leaves before the grid is built if either gauge is missing, since the preview further down
  // uses the back gauge on every tick without checking it.
  if (!back || !front) return;
  const int percent = static_cast<int>(progress);
  for (kit::ui::LoadingBar* bar : {back, front}) {
    bar->setPercent(static_cast<float>(percent));
    bar->setVisible(percent > 0);
  }
  if (kit::ui::Widget* hunger = zdsh_widget(widgetNameMap, "g_home_petdetail_icon_hunger")) {
    // Hidden first and shown again only when this number of feeds has an icon, so an old icon
    // cannot linger.
    hunger->setVisible(false);
    const std::string icon = zdsh_getImgNameByNumFeed(n);
    if (!icon.empty()) {
      hunger->setVisible(true);
      if (auto* view = hunger->getChildByName<kit::ui::ImageView>("icon")) view->loadTexture(icon, ResType::PLIST);
    }
  }
  if (kit::ui::Widget* pane = zdsh_widget(widgetNameMap, "g_petdetail_feed_frame"))
    zdpet_setText(pane->getChildByName<kit::ui::Widget>("stso_Label"), QMStrings::getString("s327"));

  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_feed_list");
  if (list) {
    list->removeAllItems();
    const int digit = qualityDigit(quality);
    int shown = 0;
    for (size_t j = 0; j < jewels.size() && j < static_cast<size_t>(kFoodKinds); ++j) {
      const std::string jewelId = qm_mvss(jewels[j], "id", "");
      // Each jewel and quality pair has its own item id, so the same jewel is stocked separately
      // as normal, high and perfect.
      const std::string itemId = zddh_makePlayerItemIdFromMineralId(jewelId, digit);
      const auto owned = items.find(itemId);
      // A kind with no entry gets no cell. An entry with a count of 0 does get one, marked x0, but
      // its listener ignores touches.
      if (owned == items.end()) continue;
      kit::ui::Widget* food = appendFood(list, shown++);
      if (!food) continue;
      const int count = std::min(ZDGameCommon::MAX_NUM_ITEM, qm_stoir(owned->second, 0));
      zdsh_setImage(food->getChildByName("img"), "fobj" + jewelId + ".png", ResType::PLIST, false);
      zdpet_setText(food->getChildByName<kit::ui::Widget>("stso_name"), qm_mvss(jewels[j], "名前", ""));
      zdpet_setText(food->getChildByName<kit::ui::Widget>("stso_num"), "x" + qm_itos(count));
      qm_safeSetVisible(food->getChildByName("hq"), quality == "high");
      qm_safeSetVisible(food->getChildByName("pq"), quality == "perfect");
      qm_safeSetVisible(food->getChildByName("fav"), jewelId == favourite);
      // Any node of this name already in the cell goes first, so the cell holds just one drag
      // state.
      food->removeChildByName("tmpData", true);
      tmpData* drag = tmpData::create();
      drag->setName("tmpData");
      food->addChild(drag);
      FoodDrag kept{userPetId, count, level == cap, drag, itemId, front, mode, onClose, onClosed, level};
      food->setTouchEnabled(true);
      food->addTouchEventListener([this, kept, food](kit::Ref*, kit::ui::Widget::TouchEventType type) {
        if (kept.count == 0) return;
        // Read afresh on each touch event, unlike the count and the cap flag, which date from the
        // drawing.
        const int feeds = numFeedShown(kept.userPetId);
        kit::ui::Widget* picture = zdsh_widget(widgetNameMap, "g_petdetail_petimg");
        tmpData* drag = kept.drag;
        switch (type) {
          case kit::ui::Widget::TouchEventType::BEGAN: {
            // One drag at a time: a second finger on another food gets no sprite, and without a
            // sprite its release feeds nothing.
            if (isFeedDragging) return;
            if (kept.atCap) {
              QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
              zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s123"), std::function<void()>());
              return;
            }
            isFeedDragging = true;
            ZDUserData* owner = ZDUserData::getInstance();
            // The user data gets a chance to restore feeds before the drag goes on. The label
            // changes only if the number rose, for example from 2 to 3.
            if (feeds < ZDGameCommon::MAX_NUM_FEED) {
              owner->petNumFeedRecovery();
              const int refilled = owner->getPetNumFeed(kept.userPetId);
              if (refilled > feeds)
                zdpet_setText(widgetNameMap, "g_stso_petdetail_hunger_next",
                              QMStrings::getString("s232", {{"__n__", qm_itos(refilled)}}));
            }
            if (kit::ui::Widget* glow = zdsh_widget(widgetNameMap, "g_petdetail_petbg")) {
              glow->setVisible(true);
              glow->stopAllActions();
              glow->runAction(qm_createFadeBlinkAction(1.0f));
            }
            // The position is kept twice: the food's own node steers the sprite, and the shared
            // one lets the preview know whether the finger is over the pet.
            drag->touchPos = food->getTouchBeganPosition();
            if (feedDragData) feedDragData->touchPos = drag->touchPos;
            // Computed and cut to a whole number just as doFeed does, so the gain shown during the
            // drag is the gain applied on the drop.
            const int gain = static_cast<int>(zdpf_getFoodExp(mstBlock.get(), mstPet.get(), kept.userPetId,
                                                              kept.playerItemId));
            drag->foodExpText = qm_itos(gain);
            if (kit::ui::Widget* shownGain = zdsh_widget(widgetNameMap, "g_stso_petdetail_exp_get")) {
              zdpet_setText(shownGain, drag->foodExpText);
              shownGain->setVisible(true);
            }
            if (feedDragData) feedDragData->foodExpText = drag->foodExpText;
            qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_gauge_frame_exp"), true);
            const std::string frame = zddh_getPlayerItemIconImageName(kept.playerItemId);
            // An item without a frame gets an empty sprite. The drag still works, because the
            // release code takes a missing sprite to mean that no drag began.
            kit::Sprite* sprite = kit::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame)
                                      ? kit::Sprite::createWithSpriteFrameName(frame)
                                      : kit::Sprite::create();
            sprite->setName("feedFood");
            sprite->setScale(ZDGameCommon::FIELD_OBJECT_SCALE);
            sprite->setPosition(drag->touchPos);
            // Added to the scene and not to the cell, so it can travel from the list to the pet
            // picture.
            addChild(sprite, 20);
            drag->foodSprite = sprite;
            sprite->removeChildByName("sel2", true);
            // The movement runs on a small child node, so removing "sel2" stops the chase without
            // touching the sprite's other actions.
            kit::Node* follower = kit::Node::create();
            follower->setName("sel2");
            sprite->addChild(follower);
            follower->schedule(
                [sprite, drag](float) {
                  const kit::Vec2 at = sprite->getPosition();
                  // Each tick covers a third of the remaining distance, so a gap of 90 shrinks to
                  // 60 and then 40. The food trails the finger smoothly instead of jumping to it.
                  sprite->setPosition(at + (drag->touchPos - at) / 3.0f);
                },
                qm_getUKeyForSchedule());
            return;
          }
          case kit::ui::Widget::TouchEventType::MOVED: {
            drag->touchPos = food->getTouchMovePosition();
            if (feedDragData) feedDragData->touchPos = drag->touchPos;
            if (picture) {
              // The picture grows only if dropping here would really feed: a feed is left, the pet
              // is below its cap and the finger is over it.
              const bool over = feeds >= 1 && !kept.atCap && qm_hitTestWithScreenPos(picture, drag->touchPos);
              picture->setScale(over ? 1.03f : 1.0f);
            }
            return;
          }
          case kit::ui::Widget::TouchEventType::ENDED:
          case kit::ui::Widget::TouchEventType::CANCELED: {
            // A cancelled touch ends at the last recorded position and is then handled like a
            // release.
            const kit::Vec2 end = type == kit::ui::Widget::TouchEventType::ENDED ? food->getTouchEndPosition()
                                                                                 : drag->touchPos;
            if (feedDragData) feedDragData->touchPos = end;
            qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petdetail_petbg"), false);
            qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_gauge_frame_exp"), false);
            // Back to normal size before the hit test, so the slight enlargement does not widen
            // the target.
            if (picture) picture->setScale(1.0f);
            const bool onPet = picture && qm_hitTestWithScreenPos(picture, end);
            if (!drag->foodSprite) return;  // no drag started from this food
            // finishFoodDrop removes the sprite and clears the drag flag itself, so this path
            // returns without the clean-up below.
            if (feeds > 0 && !kept.atCap && onPet) {
              finishFoodDrop(kept.userPetId, kept.playerItemId, kept.frontGauge, kept.mode, kept.onClose,
                             kept.onClosed, kept.level, drag);
              return;
            }
            // The food was not eaten. The sprite goes, and both the pointer and the flag are
            // reset; with the flag still set, no later drag could begin.
            drag->foodSprite->removeChildByName("sel2", true);
            drag->foodSprite->removeFromParent();
            drag->foodSprite = nullptr;
            isFeedDragging = false;
            // Only a drop on the pet with no feeds left is explained to the player. A drop
            // elsewhere just puts the food away.
            if (onPet && !kept.atCap && feeds < 1) {
              QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
              zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s122"), std::function<void()>());
            }
            return;
          }
        }
      });
    }
    // An empty list means the player owns nothing of this quality, and the message takes its
    // place.
    qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petdetail_feed_message"), list->getItems().empty());
  }

  // The preview's state lives on this layer, so it never outlives the home.
  if (feedDragData) feedDragData->removeFromParent();
  feedDragData = tmpData::create();
  addChild(feedDragData);
  tmpData* preview = feedDragData;
  feedDragData->schedule(
      [this, preview, n, level, exp, back](float dt) {
        kit::ui::Widget* picture = zdsh_widget(widgetNameMap, "g_petdetail_petimg");
        float percent = 0;
        if (picture && qm_hitTestWithScreenPos(picture, preview->touchPos)) {
          // Hover time grows only while a feed is left, and zdpf_previewPercent uses it to work
          // out the bar. Leaving the picture resets it, so the next hover starts from the
          // beginning.
          if (n >= 1) preview->hoverTime += dt;
          percent = zdpf_previewPercent(n, level, exp, qm_stoir(preview->foodExpText, 0), preview->hoverTime);
        } else {
          preview->hoverTime = 0;
        }
        // Only the back gauge moves, leaving the real experience readable on the front one. Away
        // from the pet the value is 0 and the back gauge is hidden.
        back->setPercent(percent);
        back->setVisible(percent > 0);
      },
      qm_getUKeyForSchedule());
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petdetail_petbg"), false);
}

// Carries out an accepted drop: ends the drag, applies the feed through doFeed, updates the front
// gauge, and leaves the full redraw to the next frame. The listener has already checked the feeds,
// the cap and the position.
void ZDSceneHome::finishFoodDrop(const std::string& userPetId, const std::string& playerItemId,
                                 kit::ui::LoadingBar* frontGauge, const std::string& mode, Callback onClose,
                                 Callback onClosed, int level, tmpData* drag) {
  QMGameEvent* bus = QMGameEvent::getInstance();
  // The events receive a pointer to characters, so a local copy provides the buffer and stays
  // valid until this method returns.
  std::string id = userPetId;
  bus->sendEvent("GAME_EVENT_PET_GET_EXP", id.data());
  // The follower node is a child of the sprite and goes with it, so no tick is left using the
  // sprite after this.
  drag->foodSprite->removeFromParent();
  drag->foodSprite = nullptr;
  isFeedDragging = false;
  kit::ui::Widget* picture = zdsh_widget(widgetNameMap, "g_petdetail_petimg");
  if (kit::Action* bounce = actionReader ? actionReader->getAction("えさやり時跳ねる") : nullptr)
    if (picture) picture->runAction(bounce);
  // The feed comes before the experience is read again, so the gauge below shows the new value.
  const int levels = doFeed(userPetId, playerItemId);
  const float progress = zddh_getPerPetExp(ZDUserData::getInstance()->getPetExp(userPetId));
  if (frontGauge) {
    frontGauge->setPercent(progress);
    frontGauge->setVisible(progress > 0);
  }
  if (progress >= 100) bus->sendEvent("GAME_EVENT_PET_EXP_MAX", id.data());
  bus->sendEvent("GAME_EVENT_FEED", id.data());
  // The touch filter covers the screen until the redraw is done, which keeps a new drag from
  // starting on cells about to be replaced.
  showWidget(zdpet_page(pageMap, "タッチフィルタ"), "タッチフィルタ出現");
  // This still runs inside the touch listener of a food cell. Redrawing at once would empty the
  // list and remove that cell under its own running callback, so it waits one frame.
  qm_doNextFrame(
      [this, userPetId, mode, onClose, onClosed] {
        drawPetDetail(userPetId, mode, onClose, onClosed);
        hideWidget(zdpet_page(pageMap, "タッチフィルタ"), "タッチフィルタ消える");
      },
      this);
  // Tells the back button to refresh the screen behind when the popup closes.
  isPetFedInDetail = true;
  if (levels <= 0) return;
  bus->sendEvent("GAME_EVENT_BEFORE_PET_LEVEL_UP");
  // Each level gets its own entry: from level 4 with two levels gained, 5 and 6 are queued. level
  // must therefore be the value from before the feed.
  for (int i = 1; i <= levels; ++i) petLevelUpQueue.emplace_back(userPetId, level + i);
  // The finishing event is sent from the callback given to the animation, not right after the
  // queue is filled.
  startPetLevelUpAnimation([] { QMGameEvent::getInstance()->sendEvent("GAME_EVENT_PET_LEVEL_UP_FINISHED"); });
}
