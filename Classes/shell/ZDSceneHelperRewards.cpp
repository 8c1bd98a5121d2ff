/*
 * Runs two panels by wiring touch callbacks to widgets found by name and playing layout
 * animations. The rewards window passes from its show animation to waiting for a touch and then to
 * its hide animation; one flag for the whole file blocks touches while either plays. The effect
 * list gathers distinct effects of the pets, fills the rows, and gives its mode buttons a copy of
 * the arguments so that they can draw it again. Both panels hold a counted reference to the widget
 * they hide while the hide animation runs, and both report the close through onClose.
 */
#include "shell/ZDSceneHelperRewards.h"

#include <memory>
#include <set>

#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/QMUtils.h"
#include "foundation/utils/QMUtilsNode.h"
#include "foundation/utils/QMUtilsPlayback.h"
#include "kit/ui/Button.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"

const char* const ZDSH_HOME_LAYOUT_FILE = "SceneHomeUi_001.ExportJson";

namespace {

// True from the start of the rewards window's show animation to its end, and
// again from the start of its hide animation to its end.
bool rewardsBusy = false;

void sendEvent(const char* name) {
  // Sends nothing when no event service exists yet, rather than creating one.
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

// Accepts a text or a button; a null node or one of another type is ignored, so callers can pass
// the result of a child lookup unchecked.
void setTextOf(kit::Node* node, const std::string& text) {
  if (auto* label = dynamic_cast<kit::ui::Text*>(node)) {
    label->setString(text);
  } else if (auto* button = dynamic_cast<kit::ui::Button*>(node)) {
    button->setTitleText(text);
  }
}

// One showing of the rewards window. The background's callback holds it, so
// it holds the widgets by plain pointer.
struct RewardShowing {
  kit::ui::Widget* window = nullptr;
  std::function<void()> onClose;
  bool closing = false;  // a touch has started the close
};

// The two conditions cover different moments: rewardsBusy drops touches during an animation, while
// closing drops a further touch on the same showing after its hide animation has ended.
void closeReward(const std::shared_ptr<RewardShowing>& showing) {
  if (rewardsBusy || showing->closing) return;
  showing->closing = true;
  sendEvent("GAME_EVENT_BTN_OK");
  rewardsBusy = true;
  // The showing has just a plain pointer, so this reference keeps the window alive until the
  // animation's end.
  kit::RefPtr<kit::ui::Widget> window(showing->window);
  // Copied out, so the end of the animation does not depend on the showing, which may be gone once
  // the background gets another callback.
  std::function<void()> onClose = showing->onClose;
  qm_playAndSafeStop(ZDSH_HOME_LAYOUT_FILE, "報酬消える(背景維持)", [window, onClose] {
    // The order matters: onClose may draw the next reward, which shows the window and sets the
    // flag again. Clearing the flag or hiding the window after it would undo that.
    rewardsBusy = false;
    window->setVisible(false);
    if (onClose) onClose();
  });
}

// What a redraw of the effect list needs: copies of every argument.
struct KoukaListArgs {
  std::string hideLayoutFile;
  WidgetNameMap map;
  // Unlike the other arguments, the two master tables are kept as pointers, so they must outlive
  // the buttons wired with these arguments.
  const ZDMstPet* mstPet;
  const QMCSVData* mstKouka;
  std::vector<int> petIds, levels;
  std::vector<ZDPetKakuseiData> kakuseis;
  std::function<void()> onClose;
};

// Declared ahead because drawing wires the mode buttons, and a mode button draws again.
kit::Node* drawKoukaList(const KoukaListArgs& args, const std::string& mode);

void wireModeButton(const KoukaListArgs& args, const char* name, bool current, const char* mode) {
  auto* button = zdsh_widgetAs<kit::ui::Button>(args.map, name);
  if (!button) return;
  // The button of the mode on show is highlighted and takes no touch, so only a change of mode
  // leads to a redraw.
  button->setTouchEnabled(!current);
  button->setHighlighted(current);
  // The callback outlives this call and the caller's arguments, hence a shared copy.
  auto copy = std::make_shared<KoukaListArgs>(args);
  const std::string next = mode;
  qm_setTouchBeganCallback(button, [copy, next] {
    zdsh_playSE("SE_001");
    // The redraw sets this button's callback anew, so it waits for the next frame instead of
    // replacing the callback while it runs.
    qm_doNextFrame([copy, next] { drawKoukaList(*copy, next); });
  });
}

// The distinct "id:count" entries of the pets' effects, in text order.
std::set<std::string> koukaEntries(const KoukaListArgs& args) {
  std::set<std::string> entries;
  if (!args.mstPet) return entries;
  // The three lists belong together by index. A pet without a level counts as level 0, and one
  // without awakening data as not awakened.
  for (size_t i = 0; i < args.petIds.size(); ++i) {
    const int level = i < args.levels.size() ? args.levels[i] : 0;
    const ZDPetKakuseiData none;
    const ZDPetKakuseiData& kakusei = i < args.kakuseis.size() ? args.kakuseis[i] : none;
    for (const std::string& id : args.mstPet->getPetKoukaIds(qm_itos(args.petIds[i]), level)) {
      auto found = kakusei.find(id);
      // Two pets with effect 12 at count 3 give one entry "12:3", while a third with count 0 adds
      // "12:0". The order is that of text, so "12:3" comes before "2:0".
      entries.insert(id + ":" + qm_itos(found == kakusei.end() ? 0 : found->second));
    }
  }
  return entries;
}

kit::Node* drawKoukaList(const KoukaListArgs& args, const std::string& mode) {
  const bool battle = mode == "battle";
  setTextOf(zdsh_widget(args.map, "g_stso_petkoukalist_title"), QMStrings::getString(battle ? "s266" : "s265"));
  wireModeButton(args, "g_stso_petkoukalist_mode_mine", !battle, "normal");
  wireModeButton(args, "g_stso_petkoukalist_mode_battle", battle, "battle");

  const std::set<std::string> entries = koukaEntries(args);
  auto* list = zdsh_widgetAs<kit::ui::ListView>(args.map, "g_petkoukalist_list");
  if (!list) return nullptr;
  // Rows of the earlier mode are removed first, as a redraw fills the same list.
  list->removeAllItems();
  for (const std::string& entry : entries) {
    const std::vector<std::string> parts = qm_split(entry, ':');
    if (parts.size() != 2) continue;
    const std::string& id = parts[0];
    // An effect without a master record gets no row; without the table the list stays empty.
    if (!args.mstKouka || args.mstKouka->getDataById(id).empty()) continue;
    // A map with this one effect makes the name and the explanation use this row's count, not that
    // of another pet.
    const ZDPetKakuseiData kakusei{{id, qm_stoir(parts[1], 0)}};
    kit::ui::Widget* row = qm_pushAndGetListModel(list);
    if (!row) continue;
    setTextOf(row->getChildByName("name"), zddh_getPetKoukaNameWithKakusei(id, kakusei, args.mstKouka));
    setTextOf(row->getChildByName("explain"), zddh_getPetKoukaExplainWithKakusei(id, kakusei, args.mstKouka, battle));
  }

  // The close button is looked up in the list's parent, whereas the node hidden and returned is
  // one level further up.
  kit::Node* frame = list->getParent();
  kit::Node* panel = frame ? frame->getParent() : nullptr;
  if (frame) {
    const std::string hideLayoutFile = args.hideLayoutFile;
    std::function<void()> onClose = args.onClose;
    qm_setTouchBeganCallback(frame->getChildByName("stso_btn_close"), [hideLayoutFile, onClose, panel] {
      sendEvent("GAME_EVENT_BTN_CANCEL");
      // Taken at the touch, so the panel lives until its hide animation ends.
      kit::RefPtr<kit::Node> held(panel);
      qm_playAndSafeStop(hideLayoutFile, "ペット効果リスト消える", [held, onClose] {
        // Here onClose runs before the panel is hidden, the reverse of the rewards window; an
        // onClose that shows this panel again would see it hidden right after.
        if (onClose) onClose();
        qm_safeSetVisible(held.get(), false);
      });
    });
  }
  return panel;
}

}  // namespace

void zdsh_drawRewardsWindow(const WidgetNameMap& map, const std::string& icon, const std::string& name,
                            const std::string& count, const std::string& title, bool first,
                            std::function<void()> onClose) {
  kit::ui::Widget* window = zdsh_widget(map, "g_reward_window");
  kit::ui::Widget* panel = zdsh_widget(map, "g_reward_window_panel");
  if (!window || !panel) return;
  window->setVisible(true);
  setTextOf(panel->getChildByName("title"), title);
  setTextOf(panel->getChildByName("name"), name);
  setTextOf(panel->getChildByName("num"), count.empty() ? "" : "x" + count);
  // A missing icon leaves the view hidden, so no icon of an earlier reward remains.
  zdsh_setImage(panel->getChildByName("icon"), icon, kit::ui::ImageView::TextureResType::PLIST, false);
  qm_safeSetVisible(panel->getChildByName("first"), first);

  auto showing = std::make_shared<RewardShowing>();
  showing->window = window;
  showing->onClose = std::move(onClose);
  // The callback shares ownership of the showing, which therefore lives as long as it is wired.
  qm_setTouchBeganCallback(zdsh_widget(map, "g_reward_window_bg"), [showing] { closeReward(showing); });
  // Set before the animation starts, so a touch during it cannot close the window.
  rewardsBusy = true;
  qm_playAndSafeStop(ZDSH_HOME_LAYOUT_FILE, "報酬出現", [] { rewardsBusy = false; });
}

kit::Node* zdsh_drawPetKoukaList(const std::string& hideLayoutFile, const WidgetNameMap& map,
                                 const ZDMstPet* mstPet, const QMCSVData* mstKouka, const std::vector<int>& petIds,
                                 const std::vector<int>& levels, const std::vector<ZDPetKakuseiData>& kakuseis,
                                 const std::string& mode, std::function<void()> onClose) {
  return drawKoukaList(KoukaListArgs{hideLayoutFile, map, mstPet, mstKouka, petIds, levels, kakuseis,
                                     std::move(onClose)},
                       mode);
}

kit::Node* zdsh_showPetKoukaList(const std::string& hideLayoutFile, const WidgetNameMap& map,
                                 const ZDMstPet* mstPet, const QMCSVData* mstKouka, const std::vector<int>& petIds,
                                 const std::vector<int>& levels, const std::vector<ZDPetKakuseiData>& kakuseis,
                                 const std::string& mode, std::function<void()> onClose) {
  // The show animation is played here and not in the drawing, so a change of mode redraws the rows
  // without playing it again.
  kit::Node* panel =
      zdsh_drawPetKoukaList(hideLayoutFile, map, mstPet, mstKouka, petIds, levels, kakuseis, mode, std::move(onClose));
  if (!panel) return nullptr;
  panel->setVisible(true);
  qm_playAndSafeStop(ZDSH_COMMON_LAYOUT_FILE, "ペット効果リスト出現");
  return panel;
}

kit::Node* zdsh_showPetKoukaList(const std::string& hideLayoutFile, const WidgetNameMap& map,
                                 const ZDMstPet* mstPet, const QMCSVData* mstKouka,
                                 const std::vector<std::string>& userPetIds, const std::string& mode) {
  // The three lists grow together in one pass, which keeps their indexes aligned when a pet is
  // left out.
  std::vector<int> petIds, levels;
  std::vector<ZDPetKakuseiData> kakuseis;
  if (ZDUserData* user = ZDUserData::getInstance()) {
    for (const std::string& userPetId : userPetIds) {
      if (userPetId.empty()) continue;
      const std::string petId = user->getPetIdFromUserPetId(userPetId);
      if (petId.empty()) continue;
      petIds.push_back(qm_stoir(petId, 0));
      levels.push_back(zddh_getPetLv(user->getPetExp(userPetId)));
      kakuseis.push_back(user->getPetKakuseiData(userPetId));
    }
  }
  // Without user data the lists are empty and the panel still opens, with no rows.
  return zdsh_showPetKoukaList(hideLayoutFile, map, mstPet, mstKouka, petIds, levels, kakuseis, mode, [] {});
}
