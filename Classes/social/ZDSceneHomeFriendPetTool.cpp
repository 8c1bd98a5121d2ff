// The window of the pet and the tool the player lends to friends: the
// chosen pet with its stamina and effects, the chosen tool with its values,
// and the roads to change them (the pet-change page stores and publishes a
// pet itself; a tool chosen on the tool list is stored and published here).
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMStrings.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionEase.h"
#include "kit/ActionInterval.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

// Shows the pet and tool stored under "friend_userPetId" and "friend_toolId", and redraws both
// frames at each showing through showFriendPetAndTool. A tap on a frame leaves the window: the pet
// frame slides over to the pet-change page, the tool frame opens the tool list. A chosen tool
// passes through chooseFriendTool, which stores, saves and uploads it before it shows the window
// again, so the drawing always reads the stored choice.
const char* const kWindow = "Ui_FriendPetTool";

// A stored choice; a missing one reads "undefined" from older data.
std::string chosen(const char* key) {
  const std::string value = ZDUserData::getInstance()->getData()->getString(key);
  return value == "undefined" ? "" : value;
}

// frame must not be null, as it is used directly; both drawing methods return early when their
// frame is missing.
void setChildText(kit::Node* frame, const std::string& name, const std::string& text) {
  zdsh_setNodeText(frame->getChildByName(name), text);
}

}  // namespace

void ZDSceneHome::showFriendPetAndTool() {
  setUpFriendWindow(
      kWindow,
      [this] {
        zdsh_setTapNegative(zdsh_findNode(windowNodeNameMap, "g_friendPetTool_btn_back"), [this] { showPrevMenu(); });
      },
      [this] {
        drawFriendPetFrame();
        drawFriendToolFrame();
      });
}

// Opens the same window without drawing, so the frames keep what they last showed. The back button
// is bound here too, because whichever method opens the window first supplies the only first-show
// handler that runs.
void ZDSceneHome::showFriendPetTool() {
  setUpFriendWindow(
      kWindow,
      [this] {
        zdsh_setTapNegative(zdsh_findNode(windowNodeNameMap, "g_friendPetTool_btn_back"), [this] { showPrevMenu(); });
      },
      [] {});
}

void ZDSceneHome::drawFriendPetFrame() {
  kit::Node* frame = zdsh_findNode(windowNodeNameMap, "g_friendPetTool_petframe");
  if (!frame) return;
  // What the frame shows when no pet is chosen; a chosen pet overwrites these values below.
  std::string name = QMStrings::getString("s328"), stamina = "-";
  std::vector<std::string> effects;
  kit::Node* picture = frame->getChildByName("img_pet");
  // The picture is used again at each drawing, so children left from the last pet are removed
  // before new icons are added.
  if (picture) picture->removeAllChildren();
  zdsh_setImage(picture, "pet_s_none.png", kit::ui::ImageView::TextureResType::LOCAL, false);

  const std::string userPetId = chosen("friend_userPetId");
  if (!userPetId.empty()) {
    ZDUserData* user = ZDUserData::getInstance();
    const std::string petId = user->getPetIdFromUserPetId(userPetId);
    // The level is not stored but derived from the pet's experience. Stamina then comes from
    // level, grow rank and the table's base value, which counts as 0 when the table is missing.
    const int level = zddh_getPetLv(user->getPetExp(userPetId));
    const int growRank = user->getPetGrowRank(userPetId);
    const ZDPetKakuseiData& kakusei = user->getPetKakuseiData(userPetId);
    QMCSVData* pets = mstPet ? mstPet->getData() : nullptr;
    stamina = qm_itos(zddh_getPetStaminaByLevel(level, qm_stoir(pets ? pets->getVal(petId, "スタミナ") : "", 0), growRank));
    name = pets ? pets->getVal(petId, "名前") : "";
    if (mstPet)
      for (const std::string& effect : mstPet->getPetKoukaIds(petId, level))
        effects.push_back(zddh_getPetKoukaNameWithKakusei(effect, kakusei, mstKouka.get()));
    zdsh_setPetImage(picture, petId, "small");
    qm_safeSetVisible(picture, true);
    zdsh_addIconsToPetThumb(picture, level, growRank, user->getPetKakuseiRank(userPetId),
                            user->getNumTotalKakusei(userPetId));
  }
  setChildText(frame, "pet_name", name);
  setChildText(frame, "sutamina", stamina);
  setChildText(frame, "hp", stamina);
  // All five slots are written so that none keeps the text of the previous pet: with two effects,
  // slots 3 to 5 become empty. Effects past the fifth are not shown.
  for (size_t slot = 1; slot <= 5; ++slot)
    setChildText(frame, "kouka_" + std::to_string(slot), slot <= effects.size() ? effects[slot - 1] : "");

  zdsh_setTapPositive(frame, [this] { startFriendPetChange(); });
}

// The window slides away, then the pet-change page slides up in its place.
void ZDSceneHome::startFriendPetChange() {
  std::shared_ptr<QMUIWindow> window = getUi(kWindow);
  if (!window) return;
  // The touch filter goes up before the slide and comes down once the new page has been started,
  // so taps between the two pages are held off.
  showWidget(page("タッチフィルタ"), "タッチフィルタ出現");
  // Registered before hide() so that the end of the slide is not missed. whileAlive ties the
  // callback to the home, which may be gone by then.
  window->addOnceListener(QMUIWindow::DID_HIDE, whileAlive([this] {
                            // This path does not go through showMenu, so the history and the
                            // current menu name are kept up by hand.
                            menuHistory.push_back("ペット入れ替え");
                            currentMenuName = "ペット入れ替え";
                            drawFriendPetChange();
                            if (kit::ui::Widget* change = page("ペット入れ替え")) {
                              // The page starts 1000 below its place and moves up to it in 0.2 s.
                              change->setPosition(kit::Vec2(0, -1000));
                              change->setVisible(true);
                              change->runAction(kit::EaseCubicActionOut::create(
                                  kit::MoveTo::create(0.2f, kit::Vec2(0, 0))));
                            }
                            hideWidget(page("タッチフィルタ"), "タッチフィルタ消える");
                          }),
                          0);
  window->hide();
}

void ZDSceneHome::drawFriendToolFrame() {
  kit::Node* frame = zdsh_findNode(windowNodeNameMap, "g_friendPetTool_toolframe");
  if (!frame) return;
  std::string toolId = chosen("friend_toolId");
  // Read before "0" is replaced, so it is the level stored for the chosen id and not that of
  // "7010".
  const int level = ZDUserData::getInstance()->getToolLv(toolId);
  // "0" lends no tool of its own: the first pickaxe stands for it.
  if (toolId == "0") toolId = "7010";
  if (kit::Node* holder = frame->getChildByName("img_tool")) {
    holder->removeAllChildren();
    kit::Node* sprite = toolId.empty() ? nullptr : zdsh_createToolSprite(toolId);
    if (sprite) {
      sprite->setPosition(kit::Vec2(48, 48));
      holder->addChild(sprite);
    }
  }
  const QMCSVData* tools = mstTool.get();
  const bool shown = !toolId.empty();
  // A table value, or "-" when no tool is chosen or the tool table is missing.
  auto value = [&](const char* column) { return shown && tools ? tools->getVal(toolId, column) : "-"; };
  setChildText(frame, "tool_name", shown ? zddh_getToolName(toolId, level, tools) : QMStrings::getString("s328"));
  setChildText(frame, "tool_pow", value("POW"));
  setChildText(frame, "tool_spd", value("SPD"));
  setChildText(frame, "tool_sma", value("ATK"));
  setChildText(frame, "tool_atk", shown ? qm_itos(zddh_getToolBattleAttackVal(toolId, level, tools)) : "-");
  setChildText(frame, "tool_avo", shown ? qm_itos(zddh_getToolBattleAvoidVal(toolId, level, tools)) : "-");
  setChildText(frame, "tool_cri", shown ? qm_itos(zddh_getToolBattleCriticalVal(toolId, level, tools)) : "-");

  zdsh_setTapPositive(frame, [this] {
    // The list is drawn one frame after the loading picture is made visible, which lets that
    // picture appear before the drawing starts. The picture is hidden as soon as the list stands.
    showMenu("採掘具選択", [this] {
      qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_bgimg_img_loading"), true);
      qm_doNextFrame(whileAlive([this] {
                       drawToolListPage([this](const std::string& id) { chooseFriendTool(id); });
                       qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_bgimg_img_loading"), false);
                     }),
                     this);
    }, nullptr);
  });
}

void ZDSceneHome::chooseFriendTool(const std::string& toolId) {
  // A tap beside the rows names no tool: the list stays and the lent tool is kept.
  if (toolId.empty()) return;
  zdsh_playSE("SE_001");
  ZDUserData* user = ZDUserData::getInstance();
  // Stored and saved before the upload, so the choice is kept on the device whatever becomes of
  // the request. The window returns only from the upload's callback.
  user->getData()->setString("friend_toolId", toolId);
  user->saveInBackground([] {});
  uploadFriendPetAndTool([this] {
    // The history is set after the showing, so it replaces whatever the way through the tool list
    // left there.
    showFriendPetAndTool();
    // Back leads to the friend menu, then home.
    menuHistory = {"ホーム", "Ui_FriendMenu", kWindow};
  });
}
