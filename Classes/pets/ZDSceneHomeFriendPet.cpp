// The friend pet: the pet other players see and take along. The chooser
// lists every pet but the current one on the pet-change page; a decision is
// stored and saved at once, then published with the user update request.
#include "data/ZDDataHelperRecords.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "pets/ZDPetScreens.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDServerDefaultRequest.h"

void ZDSceneHome::drawFriendPetChange() {
  petChangeMode = "drawFriendPetChange";
  // The chooser gets two ways out. A decision goes through the save and the upload before the menu
  // returns, while the back button returns at once and stores nothing.
  doDrawFriendPetChange(
      [this](const std::string& userPetId) {
        ZDUserData* user = ZDUserData::getInstance();
        // The choice is stored before the upload because the request data is built afterwards from
        // the data tables and sent as the user update.
        user->getData()->setString("friend_userPetId", userPetId);
        user->saveInBackground([] {});
        uploadFriendPetAndTool([this] { showPrevMenu(); });
      },
      [this] { showPrevMenu(); });
}

void ZDSceneHome::uploadFriendPetAndTool(Callback onDone) {
  zdsh_showConnecting(widgetNameMap);
  zdsh_defaultHttpRequestArgs args;
  args.method = "POST";
  args.path = "/usr/update/do";
  args.params = zddh_createUserUpdateDataForRemote(mstPet ? mstPet->getData() : nullptr, mstTool.get(),
                                                   {"follow", "data"});
  args.scene = liveness.token();
  // The connecting display goes before onDone runs, so the menu change that follows is not made
  // underneath it.
  zdsh_defaultHttpRequest(widgetNameMap, args, [this, onDone](const picojson::object&) {
    zdsh_hideConnecting(widgetNameMap);
    if (onDone) onDone();
  });
}

void ZDSceneHome::doDrawFriendPetChange(std::function<void(const std::string&)> onDecided, Callback onBack) {
  drawNumPet(zdsh_widget(widgetNameMap, "g_stso_petchange_num_pet"));
  drawPetListOrderLabel(zdsh_widget(widgetNameMap, "g_stso_petchange_label_order"));
  // The order button redraws this same list with the same two callbacks, so a new order does not
  // lose what a decision or a step back leads to.
  zdpet_bindOrderButton(*this, "g_petchange_btn_order",
                        [this, onDecided, onBack] { doDrawFriendPetChange(onDecided, onBack); });

  ZDUserData* user = ZDUserData::getInstance();
  const std::string current = user->getData()->getString("friend_userPetId");
  std::vector<std::string> candidates;
  // With no friend pet stored, current is empty and no pet with an id is left out.
  for (const std::string& id : user->getUserPetIdsAll())
    if (id != current) candidates.push_back(id);

  WidgetNameMap touches;
  drawPetList(zdpet_page(pageMap, "ペット入れ替え"), candidates, "g_petchange_pager", kit::Vec2(20, 223), touches,
              [this, onDecided](kit::ui::Widget*, const std::string& id) {
                drawPetSelectDetail(id);
                if (kit::ui::Widget* confirm = zdsh_widget(widgetNameMap, "g_stso_selectdetail_btn_confirm")) {
                  // The confirm button is set up again at each tap on the grid, since its callback
                  // carries the id of the pet just tapped.
                  qm_setTapCallback(confirm, [this, id, onDecided] {
                    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
                    // onDecided waits for the popup to hide. This relies on
                    // showPetSelectDetail("B") below: hidePetSelectDetail runs its callback only
                    // through a visible button group.
                    hidePetSelectDetail([id, onDecided] {
                      if (onDecided) onDecided(id);
                    });
                  });
                }
                showPetSelectDetail("B");
              });
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_petchange_message"), candidates.empty());
  if (kit::ui::Widget* back = zdsh_widget(widgetNameMap, "g_stso_petchange_btn_back")) {
    qm_setTouchBeganCallback(back, [onBack] {
      QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
      if (onBack) onBack();
    });
  }
}
