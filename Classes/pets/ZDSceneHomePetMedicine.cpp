// The item grid of the feed pane: the pet medicine with its count, and its
// use after the item-use confirmation (five feeds more, at most the full
// count).
#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "pets/ZDPetFeeding.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"

void ZDSceneHome::drawPetItemList(const std::string& userPetId) {
  if (kit::ui::Widget* pane = zdsh_widget(widgetNameMap, "g_petdetail_feed_frame"))
    zdpet_setText(pane->getChildByName<kit::ui::Widget>("stso_Label"), QMStrings::getString("s324"));
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_feed_list");
  if (!list) return;
  list->removeAllItems();
  list->pushBackDefaultItem();
  auto* row = dynamic_cast<kit::ui::ListView*>(list->getItems().back());
  if (!row) return;
  row->removeAllItems();
  row->pushBackDefaultItem();
  kit::ui::Widget* item = row->getItems().back();
  const std::string itemId = qm_itos(ZDGameCommon::ID_PLAYER_ITEM_PET_MEDICINE);
  const int count = ZDUserData::getInstance()->getNumPlayerItem(itemId);
  zdsh_setImage(item->getChildByName("img"), "pitem" + itemId + ".png", kit::ui::ImageView::TextureResType::PLIST,
                false);
  zdpet_setText(item->getChildByName<kit::ui::Widget>("stso_name"),
                mstPlayerItem ? mstPlayerItem->getVal(itemId, "名前") : "");
  zdpet_setText(item->getChildByName<kit::ui::Widget>("stso_num"), "x" + qm_itos(count));
  for (const char* mark : {"hq", "pq", "fav"}) qm_safeSetVisible(item->getChildByName(mark), false);
  item->removeChildByName("tmpData", true);
  item->setTouchEnabled(true);
  qm_setTapCallback(item, [this, userPetId, itemId, count] {
    if (count == 0) return;
    if (ZDUserData::getInstance()->getPetNumFeed(userPetId) >= ZDGameCommon::MAX_NUM_FEED) {
      zdsh_playSE("SE_002");
      zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s325"), std::function<void()>());
      return;
    }
    zdsh_playSE("SE_001");
    showPlayerItemUseConfirm(
        QMStrings::getString("s326"), QMStrings::getString("s401"), false, QMStrings::getString("s023"),
        {{itemId, 1}}, [userPetId] { zdpf_usePetMedicine(userPetId); }, [] {},
        [this, userPetId](bool cancelled) {
          if (!cancelled) zdsh_playSE("SE_802");
          drawFeedInfo(userPetId);
          drawPetItemList(userPetId);
        });
  });
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petdetail_feed_message"), false);
}
