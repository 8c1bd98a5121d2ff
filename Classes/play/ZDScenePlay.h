#pragma once
// The dig: one layer per dig in a scene with a physics world, made when the
// bridge opens a play and destroyed when the dig hands back to the home.
// It owns the masters, the layout roots and the widget map, the field with
// its objects, the player armature, stamina and skill points, the scene's
// generator of random numbers and the boss battle's object. Set-up reads
// the hand-over record and builds floors 0 and 1; the entry plays the start
// display and then lets the player dig. The scene has no per-frame update:
// it works from touches, callbacks and delayed chains, all on the main thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/ZDMstField.h"
#include "data/ZDMstPet.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/utils/QMStringMap.h"
#include "foundation/ui/XTLayer.h"
#include "kit/ActionInterval.h"
#include "kit/Label.h"
#include "kit/ParticleSystem.h"
#include "kit/Sprite.h"
#include "kit/armature/Armature.h"
#include "kit/ui/LoadingBar.h"
#include "kit/ui/Widget.h"
#include "play/ZDActiveSkillKouka.h"
#include "play/ZDFieldMasters.h"
#include "play/ZDPlayField.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneLiveness.h"

class QMKitActionReader;
class ZDScenarioManager;
class ZDCursor;

class ZDScenePlay : public XTLayer {
 public:
  class ImplBattle;

  // Traps the party's pets still ward off, one counter per trap kind.
  struct PetKoukaTrapAvoidRemainding {
    int water = 0;          // 600
    int magma = 0;          // 601
    int caveIn = 0;         // 610
    int pitfall = 0;        // 611
    int explosion = 0;      // 612
    int gas = 0;            // 620
    int poison = 0;         // 621
    int ironWire = 0;       // 630
    int adhesionFloor = 0;  // 631
  };

  // What the finish hands to the result presentation.
  struct FinishSummary {
    bool success = false;
    std::string kind;
    bool isCoinReward = false;
    int collectionItemId = -1;
    bool isExpUp = false;
    int expUpPercent = 0;
    bool isJewelReward = false;
    std::string jewelMineralId;
    int baseExp = 0;
    int petExp = 0;
    int enemyExp = 0;
    int treasureExp = 0;
  };

  // A scene with a physics world (gravity (0, -980)) holding a new play layer.
  static kit::Scene* scene();
  // A set-up layer, or null when the set-up fails.
  static ZDScenePlay* create();
  ~ZDScenePlay() override;

  void onEnter() override;
  void xtTouchesBegan(const kit::Vec2& point) override;
  void xtTouchesMoved(const kit::Vec2& point) override;
  void xtTouchesEnded(const kit::Vec2& point) override;
  void xtTapGesture(const kit::Vec2& point) override;
  void xtDoubleTapGesture(const kit::Vec2& point) override;
  void xtLongTapGesture(const kit::Vec2& point) override;
  void xtSwipeGesture(XTTouchDirection direction, float distance, float speed) override;

  // Fades out and, after the music's fade, hands over to the bridge of the
  // home; flag goes to the record's companion flag.
  void goSceneHome(bool flag);
  void makeSimPlayData() {}

  // The route (ZDScenePlayRoute.cpp). Points are in the layer's space.
  void doTouch(const std::string& phase, const kit::Vec2& point);
  void doTouchEnded(const kit::Vec2& point);
  // The cells (column, row) of a straight walk from one cell to another.
  static std::vector<kit::Vec2> createTileRoute(const kit::Vec2& from, const kit::Vec2& to);
  void releaseCursors();
  bool isLastCursorObjectOn() const;
  bool isDeadEnd() const;
  void showFieldObjectTouchTarget();
  void hideFieldObjectTouchTarget();
  void doEffectRouteConfirmed(int firstIndex, std::function<void()> done);
  void drawStaminaSimulation();
  // The pet effects acting on the route's end cell, for its pop-ups; true
  // in skillGuarded when the active skill wards its trap off.
  std::vector<int> getPetKoukaIdsForSimulation(bool& skillGuarded);
  void drawPetKoukaPopupForSimulation();
  // Mining (ZDScenePlayMining.cpp): works the confirmed route cell by cell.
  using StaminaZeroHandler = std::function<void(std::function<void()>)>;
  void doMining();
  void startDig(ZDFieldObject* cell, StaminaZeroHandler onStaminaZero, std::function<void()> done,
                StaminaZeroHandler onTimeOver);
  void doDig(ZDFieldObject* cell, int strokeIndex, StaminaZeroHandler onStaminaZero, std::function<void()> done,
             StaminaZeroHandler onTimeOver);
  // The pop-up of a damage number: one of four drifts with three hops.
  kit::FiniteTimeAction* getDamageObjectAction(int k);
  // A count drawn from the ore yield table.
  int calcNumGetPerKouseki();
  // The yield factor of a step effect, drawn by the "取得数" weights; 1
  // when no weight is positive.
  int getYieldFactor();
  // The percentage of gained minerals a failed dig keeps.
  int getPerReduceKousekiAtFailed();
  // Down one floor after the route's last cell, or the end of the dig on the deepest.
  void nextKaisou();

  // Traps (ZDScenePlayTraps.cpp). doTrap meets the trap on the route cell
  // and calls done once the dig may go on, or hands done to onStaminaZero
  // when the trap left no stamina.
  void doTrap(ZDFieldObject* trap, StaminaZeroHandler onStaminaZero, std::function<void()> done);
  // The trap's own animation; done runs after the delay in every case.
  void doTrapAnimation(ZDFieldObject* trap, float delay, std::function<void()> done);
  // Reveals what the party's effects uncover on this floor and the next row.
  void doTrapAndEnemyDebunk(std::function<void()> done);

  // Items, treasure, nests and the recover chance (ZDScenePlayItems.cpp,
  // ZDScenePlayRecover.cpp).
  void doItem(ZDFieldObject* item, std::function<void()> done);
  void doTreasureOpen(std::function<void()> done);
  // The player-item id of the treasure won; "" when none could be drawn.
  std::string decideTreasureItemId(const std::string& fieldId);
  void doNestCheck(std::function<void()> done);
  // "スタミナ切れ" or "タイムオーバー": a crystal buys the dig on (done), giving
  // up ends it. Any other reason does nothing.
  void showRecoverChance(const std::string& reason, std::function<void()> done);

  // The end of the dig (ZDScenePlayFinish.cpp): results into the user data,
  // one save, then the result presentation. Only the first call counts.
  void doFinish(const std::string& kind);
  void addMineralToPlayerItem(bool success);
  // One map per gained unit: "id" (mineral), "perfect" and "high" ("1"/"0").
  std::vector<std::map<std::string, std::string>> getGainedList();

  // The result presentation (ZDScenePlayResult.cpp).
  void showClearDisplay(const FinishSummary& summary);
  void doShowResult(bool success);
  void showGainedItems(bool success);
  void drawResultExpGauge(int level);

  // Whether the skill in force is the escape, which keeps every mineral
  // and gives no experience.
  bool skillIsEscape() const;

  // The message frame and the shown object's picture (ZDScenePlayHud.cpp).
  void showDispMessage(const std::string& text);
  void hideDispMessage(float delay);
  void addImgToTargetDispFoFrame(int objectId, const std::string& name);

  // Tutorials (ZDScenePlayTutorial.cpp). The command table is filled anew by
  // every runner made; its entries act on the scene and the runner made last.
  using TutorialCommand = std::function<void(const QMStringMap&)>;
  static std::unordered_map<std::string, TutorialCommand> actionsForPlayTutorial;
  // A runner bound to the play layouts' widgets and the "custom_" commands;
  // the caller owns it.
  ZDScenarioManager* createPlayTutorialCommonSenarioManager();
  // Runs the field's script on a tutorial field; true when one started.
  bool doTutorialFieldIfNeeded(const std::string& fieldId);
  // Runs the just-dig script when the cell dug last on this route was an
  // ore or jewel dug out with a quality; true when it started, and then
  // `continuation` is called when the script ends.
  bool doTutorialJustDigIfNeeded(std::function<void()> continuation);
  void setupTutorial() {}

  // Debris (ZDPlayDebris.cpp): the invisible floor and walls with the shapes
  // of "physics01.plist", and the pieces of a broken ore or jewel (quality
  // 0 normal, 1 high, 2 perfect; count the units gained, nothing for 0 or less).
  void setupPhysics();
  void destroyPhysics();
  void createBrokenPieces(int objectId, int quality, int count);

  // The boss battle's entries, defined with the battle (Classes/battle/),
  // which owns the class.
  void createImplBattle();
  void deleteImplBattle();
  void doBattleActiveSkill(std::function<void()> done);
  void doBattleTouch(const std::string& phase, const kit::Vec2& point);
  int getBossDefeatRank();
  int getUsedSkillPointForActiveSkill();
  void setupBattleTutorial();
  void showBattlePetList();
  void startBattle(std::function<void()> done);

  int getStamina() const;
  void setStamina(int value);

  // Stamina and skill points (ZDScenePlayStamina.cpp).
  int getMaxStamina();
  void drawStamina();
  void drawSkillGauge();
  void drawSkillButtonEffect(int before, int after);
  bool isSkillEnable();
  // Adds stamina (up to the maximum) and fills the bar towards it over
  // "スタミナ回復アニメーション時間[ms]", then calls done; drawStamina() during
  // the fill ends it without calling done.
  void staminaRecoveryWithAnimation(int amount, std::function<void()> done);

  // What a cell costs or gives. appliedKoukaIds collects the pet effects
  // (or, for a trap ward, the effect family) that changed the answer.
  int getRequiredStaminaPerDig(ZDFieldObject* cell, int routeIndex, int strokeIndex, std::vector<int>& appliedKoukaIds);
  int getRequiredStaminaTotal(ZDFieldObject* cell, int routeIndex, std::vector<int>& appliedKoukaIds);
  int getRequiredStaminaEnemy(ZDFieldObject* cell, int routeIndex, std::vector<int>& appliedKoukaIds);
  int getStaminaRecoveryValueTotal(ZDFieldObject* cell, int routeIndex, std::vector<int>& appliedKoukaIds);
  int getSkillPointUpValueTotal(ZDFieldObject* cell, int routeIndex, std::vector<int>& appliedKoukaIds);
  float getTimeExtensionValueTotal(ZDFieldObject* cell, int routeIndex, std::vector<int>& appliedKoukaIds);
  // What a trap takes; the ward counters in `remaining` and the skill's
  // guard charges are used up.
  int getRequiredStaminaTrap(ZDFieldObject* cell, int routeIndex, PetKoukaTrapAvoidRemainding& remaining,
                             std::vector<int>& appliedKoukaIds, bool& guardedBySkill);
  int getSkillPointDamegeByTrap(ZDFieldObject* cell, int routeIndex, PetKoukaTrapAvoidRemainding& remaining,
                                std::vector<int>& appliedKoukaIds, bool& guardedBySkill);
  int getTimeDamegeByTrap(ZDFieldObject* cell, int routeIndex, PetKoukaTrapAvoidRemainding& remaining,
                          std::vector<int>& appliedKoukaIds, bool& guardedBySkill);
  int getDigSpeedDamageByTrap(ZDFieldObject* cell, int routeIndex, PetKoukaTrapAvoidRemainding& remaining,
                              std::vector<int>& appliedKoukaIds, bool& guardedBySkill);

  // Stroke figures of the tool in hand with the party's effects
  // (ZDScenePlayStrokes.cpp).
  int getPower();
  int getAttack();
  int getDamageForFieldObject(ZDFieldObject* cell, int strokeIndex, int routeIndex);
  // Strokes that use the cell's durability up: 1 to 10000.
  int getNumDigForDestroy(ZDFieldObject* cell, int routeIndex);
  int getDigSpeedValue();
  // Seconds per stroke; a dig speed below 1 counts as 1.
  float getSecPerDig();
  int getWalkingSpeedValue();
  // Seconds per cell walked; a walking speed below 1 counts as 1.
  float getSecWalking();

  // The active skill (ZDScenePlaySkills.cpp). doSkill installs the skill
  // and plays the cut-in, then done; the caller has spent the points and
  // set isBusy. doActiveSkill applies the skill in force to the current
  // floor and calls done when its animations have ended.
  void doSkill(const std::string& petId, const std::string& skillId, std::function<void()> done);
  void doActiveSkill(std::function<void()> done);
  void drawDebugAllSkillList();
  // What the skill in force does on the current floor (or the given one).
  bool skillIsForceHQ() const;
  bool skillIsDoubleUp() const;
  // Uses one perfect-quality roll when one is left.
  bool skillIsForcePQ();
  bool skillIsTrapSearch(int floor) const;
  bool skillIsLight(int floor) const;
  bool skillIsEnemySearch(int floor) const;
  // Trap guards: true while one is left; peek false uses it.
  bool skillIsWaterGuard(bool peek);
  bool skillIsDitherGuard(bool peek);
  bool skillIsGasGuard(bool peek);
  bool skillIsPierceGuard(bool peek);
  int skillGetDigSpeedChangeValue() const;
  // The stamina a stroke costs, in percent of normal.
  int skillGetStaminaFree() const;
  // The kind a dig ends with when the player leaves it early: the escape
  // skill and the give-up.
  std::string leavingFinishKind() const;

  // The time-attack clock (ZDScenePlayTimeAttack.cpp): one step a frame,
  // the remaining time on its label, and the time over, whose done runs
  // only when the player buys more time.
  void doTimer(float dt);
  void drawTimerTime();
  void doTimeOver(std::function<void()> done);
  // Whole seconds left, never below 0.
  int getRemainingTime() const;

  // The HUD (ZDScenePlayHud.cpp): the input-blocking filters of the play
  // and the menu, the pressed look of a button (null is ignored), the text
  // pop-ups rising over the field, the message frame and its delayed hide,
  // and the picture of the object in hand added to dispObjectNode.
  void showPlayTouchFilter();
  void hidePlayTouchFilter();
  void showMenuTouchFilter();
  void hideMenuTouchFilter();
  void drawBtnPressed(kit::Node* button);
  void drawBtnReleased(kit::Node* button);
  void drawPopup(const std::string& text, const kit::Vec2& worldPos, int index, float delay);
  void drawPetKoukaPopup(int koukaId, const kit::Vec2& worldPos, int index, float delay);
  // The menu, the tool list and the settings panel (ZDScenePlayMenu.cpp).
  void drawMenu();
  void drawToolList();
  void drawToolBtnImage();
  void drawSetting();
  // The gained units by player-item id, of the ores or of the jewels.
  std::map<std::string, int> countGainedMinerals(bool jewels) const;


  // --- state shared by the dig's features --------------------------------
  // The battle slot: the battle frees its own object.
  struct ImplBattleDeleter {
    void operator()(ImplBattle* battle) const;
  };
  std::unique_ptr<ImplBattle, ImplBattleDeleter> implBattle;

  std::unique_ptr<ZDMstField> fieldMaster;
  std::unique_ptr<ZDMstPet> petMaster;
  std::unique_ptr<ZDFieldMasters> fieldMasters;  // blocks, enemies, ratios, items, traps, effects
  std::unique_ptr<QMCSVData> toolTable;
  std::unique_ptr<QMCSVData> playerItemTable;
  std::unique_ptr<QMCSVData> playerLevelTable;
  std::unique_ptr<QMCSVData> questDailyTable;

  QMCSVData::Row fieldRow;
  bool isTimeAttack = false;
  bool isBattleField = false;
  bool isBattleRunning = false;
  // The field map, the floors' objects and the darkness.
  std::unique_ptr<ZDPlayField> field;
  std::vector<ZDFieldObject*> routeObjects;
  std::vector<ZDCursor*> cursors;  // owned, one per route cell
  bool isRouteTouchActive = false;
  int routeStep = 0;
  int strokesOnCell = 0;
  int damagePopupCounter = 0;
  kit::Node* dispObjectNode = nullptr;
  kit::ui::LoadingBar* hpGauge = nullptr;
  std::vector<std::string> gainedItemIds;
  // What takes the dig up again after the stamina ran out mid-route.
  std::function<void()> staminaResume;
  std::vector<int> petKoukaIds;
  PetKoukaTrapAvoidRemainding trapAvoidRemaining;
  QMCSVData::Row toolRow;
  std::map<std::string, int> toolSpeedBonus;
  int64_t startExp = 0;
  int skillPoints = 0;
  int lastSkillPoints = 0;
  int maxSkillPoints = 0;
  int digSpeedRatio = 100;
  int walkSpeedRatio = 100;
  int digSpeedFloorsLeft = 0;
  // Finish and results.
  bool isFinished = false;
  bool usedRecoverChance = false;
  std::string treasureItemId;
  bool wonMedal4 = false;
  bool wonMedal2 = false;
  int64_t expAfterPlay = 0;
  int resultTapState = 0;
  int64_t shownExp = 0;
  int shownFloor = 0;
  float timeLimit = 0;
  float elapsedTime = 0;
  bool isBusy = false;
  bool isMining = false;
  std::set<std::string> dailyQuestIds;
  WidgetNameMap widgetMap;
  std::map<std::string, kit::ui::Widget*> uiRoots;
  kit::Node* fieldNode = nullptr;
  kit::armature::Armature* playerArmature = nullptr;
  kit::armature::Armature* skillArmature = nullptr;
  kit::armature::Armature* itemArmature = nullptr;
  kit::Sprite* cursorSprite = nullptr;
  std::unique_ptr<QMKitActionReader> actionReader;
  std::deque<kit::ParticleSystem*> sparkleParticles;
  std::map<std::string, std::deque<kit::Sprite*>> mineralSpritesAtPlayer;
  std::map<std::string, std::deque<kit::Sprite*>> mineralSpritesInField;
  // Quality effects and experience icons over the shown object, and at the cells.
  std::deque<kit::armature::Armature*> qualityEffects;
  std::deque<kit::armature::Armature*> qualityEffectsInField;
  std::deque<kit::ui::Widget*> expPlusIcons;
  std::deque<kit::ui::Widget*> expPlusIconsInField;
  std::mt19937 rng;
  bool logTouches = false;

  kit::ui::LoadingBar* gaugeStaminaGreen = nullptr;
  kit::ui::LoadingBar* gaugeStaminaRed = nullptr;
  kit::ui::LoadingBar* gaugeStaminaBlue = nullptr;
  kit::ui::LoadingBar* gaugeSkill0 = nullptr;
  kit::ui::LoadingBar* gaugeSkill1 = nullptr;
  kit::ui::Widget* labelTime = nullptr;
  kit::ui::Widget* labelKaisou = nullptr;
  kit::ui::Widget* buttonTool = nullptr;
  kit::ui::Widget* buttonSkill = nullptr;
  kit::ui::Widget* buttonMenu = nullptr;

  ZDActiveSkillKouka activeSkill;
  // The animations doActiveSkill waits for, true once ended.
  std::map<std::string, bool> skillJoinMap;
  std::vector<int> skillDefeatedEnemyIds;
  // What the skill button took from the skill points, given back when the
  // skill is refused.
  int skillPointsSpent = 0;

  // Debris pools (nodes of the scene's tree): pieces by object id "-" size,
  // collection effects, name backgrounds, and name labels by player-item id
  // "-" units. A pooled node is free when hidden.
  std::unordered_map<std::string, std::vector<kit::Sprite*>> brokenPieceSprites;
  std::vector<kit::armature::Armature*> pieceEffectArmatures;
  std::vector<kit::ui::Widget*> pieceNameBgs;
  std::unordered_map<std::string, std::vector<kit::Label*>> pieceNameLabels;

  // The tutorial scripts running (owned), and whether the just-dig script
  // has run or failed to load in this dig.
  std::set<ZDScenarioManager*> tutorialRunners;
  bool justDigTutorialDone = false;

  int lastFloorIndex() const { return field ? field->map.lastFloorIndex : 0; }
  int currentFloor() const { return field ? field->currentFloor : 0; }

 protected:
  ZDScenePlay();
  bool init() override;

 private:
  template <class Layer>
  friend Layer* zdsh_createLayer(const std::string& name);

  kit::ui::Widget* loadLayout(const std::string& name, bool shadowed);
  kit::ui::Widget* widget(const std::string& name) const;
  void completePlayData();
  void setupArmatures();
  void setupPartyIcons();
  void loadMasters(const std::string& fieldId);
  void setupPetKouka();
  void setupTool();
  void setupFieldRow(const std::string& fieldId);
  void setupFieldNode();
  void drawFloorLabel();
  void drawEchoDigInfo();
  void setupFinishLine();
  void setupPools(const std::string& fieldId);
  void setupTimer();
  void setupDailyQuests();
  void setupDebugStatus();
  void registerPurchaseListeners();
  int goalRow() const;
  void setHudButtonsBright(bool bright);
  void relinkCursors(bool red);
  void removeLastCursor();
  void addRouteCell(ZDFieldObject* cell, int k);
  void tweenGauge(kit::ui::LoadingBar* bar, const std::string& key, float to);
  // The step index of route cell i: a cell of the next floor starts again at 0.
  int simulationStep(size_t i) const;
  void destroyCell(ZDFieldObject* cell, int strokeIndex);
  void finishFloorChange();
  // The end of a floor change: the HUD back on and the route open again.
  void openNextFloor();
  void showStrokeEffect(ZDFieldObject* cell, int damage, bool final);
  // Where a cell's effects stand in "g_disp_effects".
  kit::Vec2 effectPositionOf(ZDFieldObject* cell) const;
  void startDig();

  // The largest value of the party's effects of group (a,b), whole; 0 for none.
  int maxKouka(int a, int b) const;
  // The HUD buttons (ZDScenePlayHudButtons.cpp): each tap helper behind a
  // press filter, and what each tap opens.
  void setupHudButtons();
  bool isHudButtonPressable(kit::ui::Widget* button, bool heldWhileBusy) const;
  void onToolTapped();
  void onSkillTapped();
  void onMenuTapped();
  void confirmSkill(const std::string& petId, const std::string& skillId);
  void hideSkillConfirmation();
  void askGiveUp();
  void chooseTool(const std::string& toolId);
  // The skill's change pass over the current floor.
  void doSkillChangePass();
  void doSkillTypeEffect();
  void doSkillEscape();

  // The bonus of the best effect of group (3,b) listed at the route step.
  int stepBonus(ZDFieldObject* cell, int routeIndex, int b, std::vector<int>& appliedKoukaIds) const;

  void endTutorial(ZDScenarioManager* runner);
  void collectBrokenPiece(kit::Sprite* sprite, int objectId, int quality, int units, bool removeAfterUse,
                          bool lowEffect);

  int maskedStamina = 0;
  ZDSceneLiveness liveness;
};
