#pragma once
// The home screen: one layer whose instance lives for one visit of the home
// and is replaced whole when the player departs to a dig or goes back to the
// title. Every feature of the home is a member function of this class; the
// pet screens, the mines and progression screens and the social and gacha
// screens add theirs in their own source files.
//
// The home has no per-frame update: it runs on button callbacks, scheduler
// timers and chains of delayed callbacks, all on the main thread. Pages
// switch through showMenu; features find their widgets by name in
// widgetNameMap (the layouts loaded at set-up) or windowNodeNameMap (windows
// loaded later) and their pages in pageMap.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <picojson.h>

#include "data/PetData.h"
#include "foundation/ui/QMUIWindowManager.h"
#include "foundation/utils/QMStringMap.h"
#include "foundation/ui/XTLayer.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneLiveness.h"

namespace kit {
class ClippingNode;
class Node;
class Scene;
class Sprite;
namespace armature {
class Armature;
}
namespace ui {
class LoadingBar;
class Widget;
}
}  // namespace kit
class QMCSVData;
class QMPositionSwitchingMotionDirector;
class QMKitActionReader;
class ZDMstField;
class ZDMstGacha;
class ZDMstPet;
class ZDMstQuest;
class ZDScenarioManager;
struct ZDPetFusionFigures;
struct zdsh_LoginBonusData;
struct zdsh_NewsRemoteData;
struct zdsh_getNewsRemoteOption;

class ZDSceneHome : public XTLayer {
 public:
  using Callback = std::function<void()>;
  using TextMap = std::unordered_map<std::string, std::string>;
  using UserIdsByDay = std::vector<std::pair<std::string, std::vector<std::string>>>;

  class ImplHelper;
  class ImplCapture;

  // A new scene with a physics world (gravity (0, -980)) holding one new home layer.
  static kit::Scene* scene();
  // A new home layer after its set-up; null when the set-up fails.
  static ZDSceneHome* create();
  ~ZDSceneHome() override;

  // The entry: the home page on a normal visit, the mine list on the return
  // from a dig. The base entry behaviour runs in the set-up instead.
  void onEnter() override;
  bool init() override;

  // The home answers touches through its widgets and its tap handlers, not
  // through the gesture layer.
  void xtTouchesBegan(const kit::Vec2& point) override;
  void xtTouchesMoved(const kit::Vec2& point) override;
  void xtTouchesEnded(const kit::Vec2& point) override;
  void xtTapGesture(const kit::Vec2& point) override;
  void xtDoubleTapGesture(const kit::Vec2& point) override;
  void xtLongTapGesture(const kit::Vec2& point) override;
  void xtSwipeGesture(XTTouchDirection direction, float distance, float speed) override;

  // --- menus and pages
  // Switches to the page `name`: the previous page hides, onStart runs, the
  // new page shows, then onShown runs and "GAME_EVENT_SHOW_MENU_FINISHED" is
  // sent with the page name. Ignored during a switch, and for the current
  // page unless forced.
  void showMenu(const std::string& name, bool force, Callback onStart, Callback onShown);
  void showMenu(const std::string& name, Callback onStart, Callback onShown);
  void showMenu(const std::string& name);
  // Back to the previous page of the history (no event is sent).
  void showPrevMenu(Callback onShown);
  void showPrevMenu();
  // Shows the widget and plays the home layout's animation; onShown runs at
  // the animation's end, never when the layout lacks it.
  void showWidget(kit::ui::Widget* widget, const std::string& animation, Callback onShown);
  void showWidget(kit::ui::Widget* widget, const std::string& animation);
  // Plays the animation, then hides the widget and runs onHidden; without the
  // animation both happen at once.
  void hideWidget(kit::ui::Widget* widget, const std::string& animation, Callback onHidden);
  void hideWidget(kit::ui::Widget* widget, const std::string& animation);
  std::shared_ptr<QMUIWindow> getUi(const std::string& name) const;
  // Loads the window "<name>.csb" into the parent once and registers it.
  void createWindowToNodeIfEmpty(kit::Node* parent, const std::string& name);
  void showBlackOverlay();
  void hideBlackOverlay();
  void drawHomeBg();
  void removeHomeBg(bool animate);

  // --- global menu and the day change
  void setupTouchEvent();
  // True when the press must stop because the day-change notice was shown.
  bool checkNextDay();

  // --- registration and the store message
  void userRegistration(Callback onDone);
  void showStoreMessage();

  // --- sounds
  void setupSounds();
  void releaseSounds();

  // --- the home page, news, rankings, score, badges, pets and tutorials
  // (their features are built on their own; here they are hooks)
  void drawHome();
  // A new background grid for the picture "bgimg".
  kit::Node* createBackgroundImageMap();
  // Rebuilds the pets of every party set wandering in "g_home_pet_frame".
  void drawHomePets();
  // One wait-and-walk of a home pet inside the area; it restarts itself.
  void setHangOutIn(kit::Node* node, const std::string& movement, const kit::Rect& area);
  // Shows the hunger icons of the home pets from their levels and feedings.
  void drawHomePetsHungerIcon();
  void drawHomeBanners();
  void drawGMenuQuestBadge();
  void drawGMenuGachaBadge();
  void drawGMenuHomeBadge();
  void drawBadgeNumPresent();
  void drawBadgeNumFriendMenu();
  void drawHeartRecovery(const std::string& message, std::function<void(bool)> onResult);
  // The home page's counters and badges.
  void drawHomeRankingIcon();
  // Counts from old to new with a pulse; an old below 0 (or equal) sets new at once.
  void drawScoreInHome(int64_t next, int64_t old);
  void drawArigataitoInHome(int next, int old);
  void drawGMenuMineBadge();
  void drawBadgeNumArigataito();
  // The experience gauge's percent inside the level [prev, next]; 0 when
  // the next level needs no more than the previous one.
  static int expGaugePercent(int64_t exp, int64_t prev, int64_t next);

  // --- news and presents
  // Lists the news ("news") or the waiting presents ("present") in the news popup.
  void drawNews(const std::string& kind);
  // Fills the news detail panel; the callbacks get the news id.
  void drawNewsDetail(const TextMap& record, std::function<void(const std::string&)> onConfirm,
                      std::function<void(const std::string&)> onClose);
  // Adds one present from the server to the user data (the caller saves).
  void appliesRemoteUserItemsByJSON(const picojson::object& present);
  // Shows rewards[index] in the reward window, then the next ones, then onDone.
  // A row: icon picture, name, count text, first-time flag.
  void drawRewards(const std::vector<std::vector<std::string>>& rewards, int index, Callback onDone);
  // The confirmation before spending: the items (id, number required) with
  // what the player owns; OK is disabled on a shortage unless okAlways.
  void showPlayerItemUseConfirm(const std::string& message, const std::string& okLabel, bool okAlways,
                                const std::string& cancelLabel, const std::vector<std::pair<std::string, int>>& items,
                                Callback onOk, Callback onCancel, std::function<void(bool)> onClosed);
  // The refresh from the server ("news" or "present"): the daily backup,
  // the presents confirmation, the sync and its answer applied and drawn,
  // then (for "news" without a tutorial) the login window, the PRs, the
  // rare-up warnings and the news page; then runs only after a success.
  void getNewsAndDraw(const std::string& mode, Callback then);
  // Uploads the user data when a day has passed since the last upload (from
  // quest level 10 on); then always runs once.
  void remoteUserDataBackupIfNeeded(Callback then);
  // The banner strip, and the PR windows one after another (read ones skipped).
  void showHomePR(const TextMap& record, Callback onClosed);
  void showHomePRs(int index, Callback onDone);
  // Friends, requests and follows from the server, and the fame ranking.
  // A record lacking its id, name or leader pet is refused (false).
  bool addExDataToRemoteUserData(TextMap* record);
  void updateFriendRequestData(const std::vector<TextMap>& requests);
  void updateFriendData(const std::unordered_map<std::string, TextMap>& friends);
  void updateFollowData(const std::unordered_map<std::string, TextMap>& follows);
  void drawRankingList(const std::string& kind);
  void updateScoreAndCheckNewTitle(bool showEffect);
  // A box for each gacha of the ids that ends within three days while the
  // player holds its rare-up tickets, one after another, then onDone.
  void showRareUpWarning(int index, std::vector<std::string> gachaIds, Callback onDone);
  // Whether a gacha ending at endTime is warned about at now: it has not
  // ended and ends within three days (259,200 s).
  static bool isRareUpWarningDue(int64_t endTime, int64_t now);
  // The consecutive-login window; closing it shows each bonus, then onDone.
  void showRenzokuLogin(int days, std::vector<zdsh_LoginBonusData> bonuses, Callback onDone);
  void drawRenzokuLogin(int days);
  void showRenzokuLoginReward(int index, std::vector<zdsh_LoginBonusData> bonuses, Callback onDone);
  void drawRenzokuLoginReward(const zdsh_LoginBonusData& bonus);
  // The home tutorials (Classes/home/ZDSceneHomeTutorial.cpp): the page
  // events and the listeners that start tutorials, set up with the scene;
  // the end of every tutorial listener and manager with the scene.
  void setupTutorial();
  void terminateTutorial();
  // A new manager (owned by the caller) that knows the home's widgets by
  // name and the home's "custom_" commands, bound to itself.
  ZDScenarioManager* createHomeTutorialCommonSenarioManager();
  // Each starts its tutorial when its flag is not set and its conditions
  // hold; true when it started. Callers that try several at one moment stop
  // at the first that starts.
  bool doTutorialGachaIfNeeded();
  bool doTutorialRareupIfNeeded();
  bool doTutorialPetFeedIfNeeded(const std::string& userPetId);
  bool doTutorialPetGouseiIfNeeded(const std::string& userPetId);
  bool doTutorialGrowAndKakuseiIfNeeded();
  bool doTutorialDailyQuestIfNeeded();
  bool doTutorialPitIfNeeded();
  bool doTutorialPitSelectIfNeeded();
  bool doTutorialToolIfNeeded();
  bool doTutorialToolForkIfNeeded();
  bool doTutorialToolSpoonIfNeeded();
  bool doTutorialTimeAttackIfNeeded();
  bool doTutorialEventPlanetIfNeeded();
  bool doTutorialBattleIfNeeded();
  bool doTutorialBattle02IfNeeded(const std::string& fieldId);
  bool doTutorialHelper01IfNeeded();
  bool doTutorialFriendRequest01IfNeeded();
  bool doTutorialArigataitoIfNeeded(const std::string& kind);

  // --- windows of the home's own features
  // The invite-by-share confirmation: the share reward, then the platform's
  // share; a reported success grants the reward once per server day.
  void showTweetConf();
  // A developer's window that asks the server to put coins, items and
  // minerals into the player's present box. Only a development build opens
  // it; in a production build it does nothing.
  void showDebugItemUpdate();
  // The other menu's eight buttons: settings, the crystal check, the follow
  // ranking, how to play, the inquiry in the browser, help, the terms, close.
  void drawOtherMenu();
  // Shows the page "Webview" with a new web view of the address (an earlier
  // one is replaced); its close button hides the page and drops the view.
  void showWebviewForHelp(const std::string& title, const std::string& url);

  // --- pet care
  void updateGrowAndKakuseiData();
  void preloadPetSmallImages();
  void drawPetDetailBg(const std::string& mode, bool animate);
  void drawAfterFeed();
  // One awakening roll of the pet; the awakened effect ids (0 or 1).
  std::vector<std::string> tryKakusei(const std::string& userPetId, int level, int kakuseiRank, bool save);
  void deletePetListTextures();
  void drawPartySet();
  // The paged pet grid (Classes/pets/ZDSceneHomePetList.cpp).
  using PetTapCallback = std::function<void(kit::ui::Widget*, const std::string&)>;
  void drawPetList(kit::ui::Widget* container, std::vector<std::string> userPetIds, const std::string& pagerName,
                   const kit::Vec2& position, WidgetNameMap& touchWidgets, std::vector<std::string>& sortedIds,
                   PetTapCallback onTap);
  void drawPetList(kit::ui::Widget* container, const std::string& pagerName, const kit::Vec2& position,
                   WidgetNameMap& touchWidgets, PetTapCallback onTap);
  void drawPetList(kit::ui::Widget* container, std::vector<std::string> userPetIds, const std::string& pagerName,
                   const kit::Vec2& position, WidgetNameMap& touchWidgets, PetTapCallback onTap);
  void drawPetListPage();
  void drawPetListOrderPage(std::function<void(const std::string&)> onChoose);
  void drawPetListOrderLabel(kit::ui::Widget* label);
  void drawNumPet(kit::ui::Widget* label);
  void updatePetListPages();
  void addCheckMark(kit::ui::Widget* target, const std::string& userPetId);
  // Party sets and the pet change (Classes/pets/ZDSceneHomePartySet.cpp).
  void drawPetChange(int slot);
  void exchangePetSetPosition(const std::string& userPetId, int slot);
  void drawPetSelectDetail(const std::string& userPetId);
  void showPetSelectDetail(const std::string& kind);
  void hidePetSelectDetail(Callback onHidden);
  // The party half of the departure's confirmation page.
  void drawPartySetForConf(const std::string& mode, bool isBattleField, const PetData& helperPet);
  // The pet detail popup (Classes/pets/ZDSceneHomePetDetail.cpp).
  void showPetDetail(const std::string& userPetId, const std::string& mode, Callback onShown, Callback onClose,
                     Callback onClosed);
  void drawPetDetail(const std::string& userPetId, const std::string& mode, Callback onClose, Callback onClosed);
  void drawPetDetailPetKouka(const std::string& userPetId);
  TextMap makePetDetailData(const std::string& userPetId);
  void dispByPetDetailData(const TextMap& data, const std::string& prefix);
  // The sell list (Classes/pets/ZDSceneHomePetSell.cpp).
  void drawPetSellList();
  void sellPet(std::vector<std::string> userPetIds, std::unordered_map<std::string, int> rewards);
  // The friend pet chooser on the pet-change page (Classes/pets/ZDSceneHomeFriendPet.cpp).
  void drawFriendPetChange();
  void doDrawFriendPetChange(std::function<void(const std::string&)> onDecided, Callback onBack);
  // Publishes the lent pet and tool with the user update; onDone after its
  // success (a failure shows "s013" only).
  void uploadFriendPetAndTool(Callback onDone);
  // The fusion partners, the hunger display, the jewel grid with its drag
  // (Classes/pets/ZDSceneHomePetFeedGrid.cpp), the medicine list
  // (Classes/pets/ZDSceneHomePetMedicine.cpp) and the food tabs.
  void drawPetGouseiList(const std::string& baseUserPetId);
  void drawFeedInfo(const std::string& userPetId);
  void drawPetFeed(const std::string& userPetId, const std::string& quality, const std::string& mode,
                   Callback onClose, Callback onClosed);
  void drawPetItemList(const std::string& userPetId);
  void drawPetFeedQualityButtons(const std::string& quality);
  // The collection book (Classes/pets/ZDSceneHomePetCollection.cpp): the
  // rarity list, a rarity's page (browsing, or with a new species revealed
  // and an OK button for the caller), its grid and the plain detail of a
  // species.
  void showPetCollectionTypeList();
  void drawPetCollectionTypeListPage();
  void showPetCollection(const std::string& rarity);
  void showPetCollectionWithNewPet(const std::string& rarity, const std::string& newPetId, Callback onOk);
  void drawPetCollectionPage(const std::string& rarity, const std::string& newPetId);
  void drawPetCollectionList(kit::ui::Widget* container, const std::string& pagerName, const kit::Vec2& position,
                             WidgetNameMap& touchWidgets, std::vector<std::string>& listIds, const std::string& rarity,
                             const std::string& newPetId, PetTapCallback onTap);
  void showPetPlainDetail(const std::string& petId, Callback onShown, Callback onClose, Callback onClosed);
  void drawPetPlainDetail(const std::string& petId, Callback onClose, Callback onClosed);
  // The drag state of one food of the jewel grid, and of the gauge preview.
  class tmpData : public kit::Node {
   public:
    static tmpData* create();
    kit::Vec2 touchPos;
    kit::Node* foodSprite = nullptr;  // the icon following the finger, a child of the scene
    std::string foodExpText;
    float hoverTime = 0;
  };
  // Feeding (Classes/pets/ZDSceneHomePetFeed.cpp): one food's effect on the
  // pet's data; the number of levels it gained.
  int doFeed(const std::string& userPetId, const std::string& playerItemId);
  // Level-ups and awakening (Classes/pets/ZDSceneHomePetLevelUp.cpp): the
  // panel of the queue's head, or onEnd once the queue is empty.
  void startPetLevelUpAnimation(Callback onEnd);
  void showKakuseiEffect(const std::string& userPetId, const std::string& koukaId, Callback onEnd);
  // Fusion (Classes/pets/ZDSceneHomePetGousei.cpp).
  void drawPetGouseiDetail(const std::string& baseUserPetId, const std::string& materialUserPetId);
  void commitPetGousei(const std::string& baseUserPetId, const std::string& materialUserPetId,
                       const ZDPetFusionFigures& figures);
  void startPetGouseiCountUp(const std::string& baseUserPetId, const ZDPetFusionFigures& figures);

  // --- mines and progression
  void onEnterUFO();
  void onEnterQuest();
  void onEnterMine();
  void onEnterSymbol();
  void onEnterTitle();
  void onEnterPit();
  // The pit corner of the home page (Classes/mines/ZDSceneHomePit.cpp): its
  // count, target and tap handlers "pit" and "pit_select"; the burst of a
  // dig's pieces; the target list and the rank detail
  // (Classes/mines/ZDSceneHomePitList.cpp).
  void drawPit();
  void doKousekiExplotion(const std::string& itemId, int count);
  void drawPitListBase();
  void drawPitListSelect();
  void drawPitListLevelup();
  void drawPitListLv(const std::string& itemId);
  void drawPitLevelDetail(const std::string& itemId);
  void closePitList();
  void checkUFOLevelUp();
  // The UFO (Classes/mines/ZDSceneHomeUFO.cpp): its picture placed by the
  // UFO table, the home page's drawing with its tap handler, the detail
  // window of the next main quest and the level-up that delivers it.
  void setUFOPosition(const std::string& ufoId, kit::Node* node);
  void drawUFO();
  void drawUFODetail();
  void drawUFORewardList(const std::string& questId);
  void drawUFODeliveryList(const std::string& questId);
  void doUFOLevelup(const std::string& questId);
  void drawPlanet(const std::string& kind);
  void drawMineBg(const std::string& mode, const std::string& variant, bool animate);
  // The planet screen (Classes/mines/ZDSceneHomeMine.cpp): the event planets
  // open now (by term or by weekday, each once), the battle tab's badge and
  // check, the kind switch, the planet detail and the figure on a planet.
  std::vector<std::string> getEventPlanetIds();
  void drawBattleBadge(const std::vector<std::string>& categoryIds);
  bool battleTabAllowed();
  void switchPlanetKind(const std::string& kind);
  void drawPlanetDetail(const std::string& categoryId);
  void setPlayerPositionOnPlanet(const std::string& categoryId);
  void drawFoundedOfPlanet(const std::string& categoryId);
  // The quest screen (Classes/mines/ZDSceneHomeQuest*.cpp): the quest data,
  // the tabs, the normal and event lists with their rows' parts, the owned
  // minerals and the new-quests panel.
  void updateQuestList();
  void updateEventQuestList();
  void updateDelivableQuestIdSetsAndQuestIdAndDelivsMap();
  void drawQuestPage(const std::string& tab);
  void setQuestListButtonState(const std::string& tab);
  void showQuestList(const std::string& tab, Callback onSwitched, Callback onShown);
  void drawQuestList(const std::vector<std::string>& questIds,
                     std::function<void(const std::string&, kit::ui::Widget*)> onRowTap);
  void drawDeliveryList();
  void drawRewardList();
  void drawNewIconInQuestList();
  void drawDeliverableBadge();
  void drawCompleteBadgeInQuestList(const std::string& questId);
  void createInventory();
  void effectNewUnlockedQuest(const std::string& text, Callback onDone);
  // Deliveries (Classes/mines/ZDSceneHomeDelivery.cpp): the confirmation of
  // a listed quest, and the delivery itself, which asks nothing.
  void showDeliveryConfirm(const std::string& questId);
  void doDelivery(const std::string& questId);
  // The daily tab (Classes/mines/ZDSceneHomeDailyQuest.cpp).
  void createDailyList();
  void drawDailyList(const std::string& rewardedQuestId = "");
  // The tool screens (Classes/mines/): the frames, the tool list with its
  // filters and orders, the equip set and the enhancement.
  void drawToolPage(const std::string& frameName, bool animate);
  void drawToolList(const std::vector<std::string>& toolIds, int listTop, int visibleHeight,
                    std::function<void(const std::string&)> onChoose);
  void drawToolListBright();
  void drawToolListOrderPage(std::function<void(const std::string&)> onOrder);
  void drawToolListPage(std::function<void(const std::string&)> onChoose);
  void showToolHelp();
  void drawToolEquipPage();
  void drawToolGrupPage();
  void drawToolGrupList(const std::vector<std::string>& toolIds);
  std::vector<std::pair<std::string, int>> createRequiredItemDataForGrup(const std::string& toolId);
  int doToolGrup(const std::string& toolId);
  void drawField(const std::string& categoryId, const std::pair<std::string, std::vector<int>>& played,
                 bool questBadgeGrew);
  // The field screen (Classes/mines/ZDSceneHomeField.cpp): the figure on a
  // field's row. The field detail, its go button and the reward details
  // (Classes/mines/ZDSceneHomeFieldDetail.cpp); the helper step of the
  // departure (Classes/mines/ZDSceneHomeDeparture.cpp).
  void setPlayerPositionOnField(const std::string& fieldId);
  void drawFieldDetail(const std::string& fieldId);
  void drawRewardDetailCollection(const std::string& fieldId);
  void drawRewardDetailTimeAttack(const std::string& fieldId);
  void drawRewardDetailBattle(const std::string& fieldId);
  void doAfterFieldDecided(const std::string& fieldId);
  // The tool half of the departure's confirmation page.
  void drawTooSetForConf(const std::string& mode, const PetData& helperPet);
  // Titles of honour (Classes/mines/ZDSceneHomeTitle.cpp): the record of
  // the titles reached, the rank-up effect that ends in the title list, the
  // list with the figure climbing from the old title to the new one, and
  // the next threshold above the stored score.
  void updateUserTitleData();
  void doTitleRankUPEffect(int64_t oldScore, int64_t newScore);
  void drawTitleList(int64_t oldScore, int64_t newScore);
  int64_t getNextTitleRankupScore();
  // Statues (Classes/mines/ZDSceneHomeSymbol.cpp): the grid on the home
  // page with its tap handlers, the detail window of a statue id, and the
  // step run after every construction.
  void drawSymbols();
  void drawSymbolDetail(const std::string& symbolId);
  void doSymbolConstruction();
  // Rewards.
  void addPlayerItemToUserData(const std::string& playerItemId, int count);

  // --- social and gacha
  void createImplHelper();
  void createImplCapture();
  void deleteImplHelper();
  void deleteImplCapture();
  // The capture chance for the boss of "lastClearedFieldId"
  // (Classes/social/ZDSceneHomeCapture.cpp); done when its window has
  // closed, never when there is no boss to offer.
  void showCaptureChallenge(std::function<void()> done);
  void onEnterUser();
  // Helper choice (Classes/social/ZDSceneHomeHelper.cpp): the chosen record
  // after the window closed; onCancel at the back tap, onClosed after its hiding.
  void showHelper(std::function<void(PetData)> onSelected, Callback onCancel, Callback onClosed);
  // Companions and thanks rewards (Classes/social/ZDSceneHomeOtomo.cpp).
  void countupOtomo(const std::string& friendUserId, const std::string& fieldId, Callback onDone);
  // The same with onError run in place of the default error reaction.
  void countupOtomo(const std::string& friendUserId, const std::string& fieldId, Callback onDone,
                    Callback onError);
  void updateOtomoData(const std::vector<TextMap>& otomoList);
  void drawArigataitoIcon();
  void showArigataitoRewards(const std::string& kind, size_t index, const UserIdsByDay& list, Callback onDone);
  void getVisitorHelperDataList(std::function<void(std::vector<TextMap>)> onList);
  void showHelperAfterPlay(Callback onDone);
  void showGetArigataito(Callback onDone);
  // The profile popup of another player; its window "Ui_UserSimpleDetail".
  void showUserSimpleDetail(const std::string& mode, const TextMap& record);
  void getUserDataAndShowSimpleDetail(const std::string& userId);
  void hideUserSimpleDetail();
  void confirmSendFriendRequest(const std::string& userId);
  void confirmRemoveFriend(const std::string& userId);
  // The follow profile page "ユーザ詳細" (Classes/social/ZDSceneHomeUserDetail.cpp).
  void drawUserDetail(const std::string& userId);
  void closeUserDetail();
  // The id input page "UserID入力" (Classes/social/ZDSceneHomeUserIdInput.cpp)
  // in mode "follow" or "friend".
  void drawUserIdInput(const std::string& mode);
  void addTypedUserId(const std::string& mode);
  // The typed text as a user number in decimal; "" unless it is a number
  // from 0 to the int maximum.
  static std::string typedUserNumber(const std::string& typed);
  // The sync that confirms the follows: onSynced after they are applied;
  // maintenance shows its box, other failures nothing.
  void syncFollows(Callback onSynced);
  // Friendship requests (Classes/social/ZDSceneHomeFriendRequests.cpp);
  // onDone runs after the outcome's box, never after a failure.
  void sendFriendRequest(const std::string& toUserId, Callback onDone);
  void acceptFriendRequest(const std::string& requestId, Callback onDone);
  void denyFriendRequest(const std::vector<std::string>& requestIds, Callback onDone);
  void removeFriend(const std::string& friendUserId, Callback onDone);
  enum class FriendListsRead { Friends, Requests, Both };
  // The friend menu and its lists (Classes/social/ZDSceneHomeFriendMenu.cpp).
  void showFriendMenu();
  void showFriendList();
  void showFriendRequests();
  // Fills the list view at "listframe" / "list" under parent with a row a
  // record; kind "friends" or "request" adds their extras.
  void createUserList(const std::string& kind, kit::Node* parent, const std::vector<TextMap>& rows,
                      std::function<void(const std::string&)> onTap);
  // Shows an open window again so that its will-show handler redraws it.
  void refreshFriendWindow(const std::string& name);
  std::shared_ptr<QMUIWindow> setUpFriendWindow(const std::string& name, Callback onFirstShow, Callback onWillShow);
  kit::Node* friendWindowRoot(const std::string& name);
  void finishFriendListShowing(const std::string& prefix, const std::string& countName, size_t count, int limit,
                               std::unordered_set<std::string>& newUsers);
  Callback afterFriendRequestAnswered();
  void confirmAcceptFriendRequest(const std::string& requestId);
  void confirmDenyFriendRequest(const std::string& requestId);
  void confirmDenyAllFriendRequests();
  // The red-OK question (texts by id; no title for ""); onOk once the box
  // has closed by OK.
  void askThenDo(const std::string& titleId, const std::string& messageId, const std::string& cancelId,
                 Callback onOk);
  // The pet and tool lent to friends (Classes/social/ZDSceneHomeFriendPetTool.cpp).
  void showFriendPetAndTool();
  void showFriendPetTool();
  void drawFriendPetFrame();
  void drawFriendToolFrame();
  void startFriendPetChange();
  void chooseFriendTool(const std::string& toolId);
  void friendshipRequest(const std::string& path, const std::string& key, const std::string& value,
                         FriendListsRead lists, std::function<std::string(const std::string&)> outcome,
                         Callback onDone);
  // The gacha (Classes/social/ZDSceneHomeGacha*.cpp): the term test, the
  // select and detail pages, the counts, the developer's test page.
  bool isGacheInTerm(const std::string& gachaId);
  void drawGachaSelectPage();
  void drawGachaDetailPage(const std::string& gachaId, bool showBackButton);
  void drawNumGachaMedalAndDia();
  void gachaTestPage();
  // A draw button's road: the pet-box check and the confirmation, then the
  // payment, the draw, the book-keeping and the presentation. The currency
  // is "medal" or "dia".
  void showGachaDrawConfirm(const std::string& gachaId, const std::string& currency, int price, bool showBack);
  // The presentation of the drawn pets; onDone runs once, just before the
  // movie page starts to hide.
  void doGachaGetAction(const std::string& gachaId, const std::vector<std::string>& petIds, Callback onDone);
  // One step for the super-rare pet at the index; past the end only onDone.
  void doGachaSuperRareAction(const std::vector<std::string>& superRarePetIds, size_t index, Callback onDone);
  // The rare-up badge of the detail page, and a ticket's use from its item window.
  void drawRareupInfo(const std::string& gachaId, const std::string& ticketCode);
  void useGachaRareupTicket(const std::string& itemId, const std::string& gachaId, const std::string& ticketCode);

  // --- static data, kept from one visit of the home to the next
  static int bootTimestamp;
  static const char* const UIFILE;
  static int64_t serverTimestamp;
  static TextMap inviteData;
  static bool enableInvite;
  static std::unordered_set<std::string> availableYoubiFieldIdSets;
  static TextMap bannerImagenames;
  static std::vector<TextMap> homePRDataList;
  static std::vector<TextMap> newsData;
  static std::vector<std::string> friendUserIdOrderByCreated;
  static std::vector<std::string> friendUserIdOrderByScore;
  static std::vector<std::string> followUserIdOrderByScore;
  static std::unordered_map<std::string, picojson::object> followDataPlayInfoJson;
  static UserIdsByDay toArigataitoRewardData;
  static UserIdsByDay byArigataitoRewardData;
  static std::unordered_set<std::string> newRequestUsers;
  static std::unordered_set<std::string> newFriendUsers;
  static TextMap currentSelectedVisitorHelerData;
  static std::vector<TextMap> appliesData;
  static std::vector<TextMap> otomoData;
  static std::vector<TextMap> friendRequestData;
  static std::unordered_map<std::string, TextMap> friendData;
  static std::unordered_map<std::string, TextMap> followData;
  static std::unordered_map<std::string, std::unordered_map<std::string, TextMap>> termData;

  // --- members, in their order
  ImplHelper* implHelper = nullptr;
  ImplCapture* implCapture = nullptr;
  std::unique_ptr<ZDMstQuest> mstQuest;
  std::unique_ptr<ZDMstField> mstField;
  std::unique_ptr<ZDMstPet> mstPet;
  std::unique_ptr<ZDMstGacha> mstGacha;
  std::unique_ptr<QMCSVData> mstBlock;
  std::unique_ptr<QMCSVData> mstKouka;
  std::unique_ptr<QMCSVData> mstActiveSkill;
  std::unique_ptr<QMCSVData> mstTool;
  std::unique_ptr<QMCSVData> mstQuestDaily;
  std::unique_ptr<QMCSVData> mstPlayerItem;
  std::unique_ptr<QMCSVData> mstPlayerLevel;
  std::unique_ptr<QMCSVData> mstSymbol;
  std::unique_ptr<QMCSVData> mstTitle;
  std::unique_ptr<QMCSVData> mstUFO;
  std::unique_ptr<QMCSVData> mstPit;
  std::unique_ptr<QMCSVData> mstBoss;
  std::unique_ptr<QMCSVData> mstToolLevel;  // made by the tool-enhancement screen when it first needs it
  std::unique_ptr<QMUIWindowManager> windowManager;
  std::unique_ptr<QMKitActionReader> actionReader;
  WidgetNameMap widgetNameMap;
  std::unordered_map<std::string, kit::Node*> windowNodeNameMap;
  std::unordered_map<std::string, kit::ui::Widget*> pageMap;
  std::unordered_map<std::string, kit::ui::Widget*> listModels;  // each retained
  std::string currentMenuName;
  std::vector<std::string> menuHistory;  // oldest first, at most 10
  bool isMenuSwitching = false;
  bool isNewsShown = false;
  // Refresh roads started, and the last one whose answer was applied.
  int newsRoadsStarted = 0;
  int newsRoadsApplied = 0;
  kit::armature::Armature* gachaArmature = nullptr;
  std::string seasonDecoration;
  std::unordered_map<std::string, std::string> windowPageStyles;
  std::unordered_map<std::string, std::pair<kit::Node*, Callback>> tapHandlers;
  // Quest screens: the tab last switched to, the quest level newly reached
  // while this home lives ("" when none), the listed quests (the next main
  // quest first, then the open normal quests), the event quests in term,
  // what each listed quest asks for and which of them the player can deliver
  // now, and whether the new-quests panel is opening or closing.
  std::string currentQuestTab = "normal";
  std::string newQuestLevel;
  int numQuestBadge = 0;
  std::vector<QMTableRow> questListRows;
  std::vector<QMTableRow> eventQuestRows;
  std::unordered_map<std::string, std::vector<std::pair<std::string, int>>> questDeliveryItems;
  std::unordered_set<std::string> deliverableQuestIds;
  bool isNewQuestPanelBusy = false;
  kit::armature::Armature* playerArmature = nullptr;
  std::string currentCategoryId;
  std::string currentFieldId;
  // Tool screens: the frame shown ("" before the first), the rows of the
  // tool list by tool id and of the set by slot index (the lists they point
  // into are emptied and redrawn by two screens, so a map is cleared before
  // its list loses items), and the equip page's selection.
  std::string currentToolFrame;
  std::unordered_map<std::string, kit::ui::Widget*> toolListCellWidgets;
  std::unordered_map<std::string, kit::ui::Widget*> toolSlotWidgets;
  std::string toolSelectedId;
  std::string toolSelectMode;
  bool toolSlotSelectedFirst = false;
  std::unordered_map<std::string, std::vector<std::string>> fieldIdsByCategory;
  std::unordered_set<std::string> shownCategoryIds;
  std::unordered_set<std::string> unlockAnimatedCategoryIds;  // planets whose unlock fade has played
  // Pet screens.
  struct PetScreen {
    kit::ClippingNode* feedHighlight = nullptr;
    bool feeding = false;
    kit::Node* tmpData = nullptr;
    std::unordered_map<std::string, std::string> selection;
  } petScreen;
  bool isPetDetailShown = false;
  bool isPetFedInDetail = false;
  bool isFeedDragging = false;     // one food icon is held
  tmpData* feedDragData = nullptr;  // the gauge preview's state, a child of this layer
  std::deque<std::pair<std::string, std::string>> petQueue;
  int currentPetSetIndex = 0;
  std::string petText;
  std::vector<std::string> homePrReadIds;
  std::string petChangeMode;
  int petChangeSlot = 0;
  std::string gouseiBaseUserPetId;
  std::deque<std::pair<std::string, int>> petLevelUpQueue;  // (user pet id, new level), oldest first
  std::unordered_map<std::string, kit::ui::Widget*> checkMarks;  // user pet id -> its mark on the sell list
  // Pit: the piece sprites of the bursts by piece key (mineral id + "-" +
  // size) and the piece effects, each pool holding at most 20 (the nodes
  // belong to the scene graph); the random engine of the digs and bursts.
  std::unordered_map<std::string, std::vector<kit::Sprite*>> pitPieceSpritePool;
  std::vector<kit::armature::Armature*> pitPieceEffectPool;
  std::mt19937 pitRandom;
  // Helper choice: the tab last drawn, the key of the row chosen, the
  // visitors last fetched.
  std::string helperTab;
  std::string selectedHelperUserId;
  std::vector<TextMap> visitorHelperList;
  bool friendRequestListDirty = true;
  bool friendListDirty = true;
  std::vector<ZDScenarioManager*> tutorialManagers;
  std::unordered_set<std::string> runningTutorialKeys;
  // The windows of a refresh road that a running tutorial held back; they
  // come when the last running tutorial ends.
  Callback heldNewsWindows;
  // What comes after those windows once they have come (the start-up
  // ranking).
  std::vector<Callback> afterHeldNewsWindows;
  void releaseHeldNewsWindows();

  // The life of this visit: requests and delayed callbacks hold its tokens,
  // so what arrives after the home was replaced touches nothing of it.
  ZDSceneLiveness liveness;

 protected:
  ZDSceneHome();

 private:
  // The steps of a page switch.
  void showMenuClearAndShow(const std::string& name, Callback onStart, Callback onShown);
  void showMenuShowStep(const std::string& name, Callback onStart, Callback onShown);
  void showMenuEndStep(const std::string& name, Callback onShown);
  void showPrevMenuContinue(Callback onShown);
  void hidePage(const std::string& page, Callback then);
  void showWindowPage(const std::string& name, Callback onEnd);
  void dayChangeRefresh();
  kit::ui::Widget* page(const std::string& name) const;
  kit::Node* rootChild(const std::string& name) const;
  // The callback while this home lives; nothing after.
  Callback whileAlive(Callback callback) const;

  // Set-up steps.
  void createMasters();
  void applyDebugSwitches();
  void repairKakuseiData();
  void addSpriteSheets();
  // Loads a layout into the scene, enters its "g_" widgets and its pages.
  kit::ui::Widget* loadLayout(const std::string& file);
  void createWindowHolders();
  void fixUpPages();
  void setupArmatures();
  void setupActionReader();
  void updateQuestLevel();
  void setupStatusbarButtons();
  void setupPurchaseEvents();
  void enterNormally();
  void enterFromDig();
  void afterRegistration();
  void newsStep();

  // The home page's pieces.
  void drawHomePartyPets();
  void setupHomeStrip();
  // Runs the tap handler of the highest registered node under the point.
  void dispatchHomeTap(const kit::Vec2& point);
  // The news popup's pieces.
  void drawNewsArrows(QMPositionSwitchingMotionDirector* director);
  void tapNewsRow(const kit::Vec2& point, const std::unordered_map<std::string, kit::ui::Widget*>& newsRows,
                  const std::unordered_map<std::string, kit::ui::Widget*>& presentRows, const std::string& kind);
  // Takes the present from the server and applies it once.
  void takePresent(const std::string& presentId, const std::string& kind);
  // The drop of a food on the pet: the feed, the redraw and the level-ups.
  void finishFoodDrop(const std::string& userPetId, const std::string& playerItemId, kit::ui::LoadingBar* frontGauge,
                      const std::string& mode, Callback onClose, Callback onClosed, int level, tmpData* drag);
  // The tutorials' pieces: a start (tracked ones keep their flag in
  // runningTutorialKeys while they run), the "custom_" commands of one
  // manager, the touch filter with a hole (in the space of
  // "g_frame_tutorial") and a highlight frame with its hole.
  using TutorialCommands = std::unordered_map<std::string, std::function<void(const QMStringMap&)>>;
  bool startTutorial(const std::string& flag, const std::string& script, bool tracked);
  // A tracked tutorial's end: its key leaves runningTutorialKeys, and the
  // news windows held back come when it was the last.
  void endTrackedTutorial(const std::string& flag);
  TutorialCommands makeTutorialCommands(ZDScenarioManager* manager);
  void setTutorialTouchArea(const kit::Rect& hole);
  void highlightTutorialNode(kit::Node* node, float padding, bool fill);
  // The collection book's pieces.
  void tapPetCollectionCell(kit::ui::Widget* cell, const std::string& petId);
  void revealNewPetInCollection(kit::Sprite* thumb);
  // The banner strip's tap on the banners under the point, and the PR window's
  // filling from its record; the read PR ids come from the settings once.
  void tapHomeBanner(const kit::Vec2& point, const std::unordered_map<std::string, kit::ui::Widget*>& items,
                     const std::unordered_map<std::string, std::string>& links);
  void fillHomePR(const TextMap& record);
  void loadHomePrReadIds();
  // The steps of the refresh road.
  zdsh_getNewsRemoteOption makeNewsRemoteOption();
  void applyNewsAnswer(int road, const std::string& mode, zdsh_NewsRemoteData answer, Callback then);
  // The end of a road: its data, the news page when showPage, then `then`.
  void endNewsRoad(const zdsh_NewsRemoteData& answer, bool showPage, Callback then);
  void showNewsPage(bool firstShowing);
  void newsRoadFailed(const std::string& mode, const zdsh_NewsRemoteData& answer, Callback then);
  void showClockWarning();
  // The quest screens' pieces: the shown name of a reward or delivery item
  // other than coins, the quest list's rows by quest id, the text of the
  // quests a main quest opened above oldLevel, the windows after a delivery
  // and the daily list's tap.
  std::string questItemName(const std::string& item) const;
  std::vector<std::pair<std::string, kit::ui::Widget*>> questListItems() const;
  std::string newQuestsText(int oldLevel) const;
  void finishDelivery(const std::vector<std::vector<std::string>>& rewards, const std::string& questId, int oldLevel,
                      bool firstDelivery, size_t toolsBefore);
  struct DailyListTaps;
  void tapDailyList(const kit::Vec2& point, const DailyListTaps& taps);
};
