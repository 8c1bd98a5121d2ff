#pragma once
// The boss battle that ends a battle field: a drop-chain puzzle on a 5 x 5
// grid against the field's boss. Its whole state lives in this object, made
// at the end of the dig's constructor and freed with the dig; the dig calls
// it through its forwarders and the battle reaches the dig through its
// back-pointer only. The rules it applies are the free functions of
// ZDBattleRules.h; this object holds the state and the nodes that show it.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/ZDBattleRules.h"
#include "data/ZDPlayData.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/utils/QMStringMap.h"
#include "kit/Geometry.h"
#include "kit/Scene.h"
#include "kit/armature/Armature.h"
#include "kit/ui/TextBMFont.h"
#include "play/ZDScenePlay.h"

class ZDMstKouka;
class ZDScenarioManager;

class ZDScenePlay::ImplBattle {
 public:
  static constexpr int NUM_COLUMNS = 5;
  static constexpr int NUM_SLOTS = 10;  // 0 to 4 visible, 5 to 9 the supply area
  static constexpr int NUM_VISIBLE = 5;

  // One drop; a grid cell, allDrops and routeDrops may share it.
  struct Drop {
    kit::armature::Armature* armature = nullptr;  // owned by the scene graph once added
    int id = 0;
    int col = 0;
    int row = 0;  // -1 for the exit drops under the grid
    bool isActive = true;
    bool isFixed = false;
  };
  using DropPtr = std::shared_ptr<Drop>;

  // The grid: ids and drops per column and slot (0 and null when empty).
  struct Field {
    int dropIds[NUM_COLUMNS][NUM_SLOTS] = {};
    DropPtr drops[NUM_COLUMNS][NUM_SLOTS];
    int chainWork[NUM_COLUMNS][NUM_VISIBLE] = {};
    DropPtr exitDrops[NUM_COLUMNS];
    // Releases the exit drops, then the grid's drops.
    ~Field();
  };

  static const std::set<int> ATTACK_DROPS;
  static const std::map<int, std::string> WEAK_STRS;
  static const std::map<int, std::string> DROP_BM_FONTS;
  static const std::map<int, int> STATIC_DROP_ID_MAP;
  static const std::string DEFAULT_BOSS_SKILL_ID;
  static const std::map<std::string, std::string> BOSS_SKILL_ATTR_SE_MAP;
  static const std::map<std::string, std::string> BOSS_SKILL_ATTR_EFFECT_MAP;

  explicit ImplBattle(ZDScenePlay* scene);
  ~ImplBattle();
  ImplBattle(const ImplBattle&) = delete;
  ImplBattle& operator=(const ImplBattle&) = delete;

  ZDScenePlay* getScene() const { return scene; }

  // --- entries the dig forwards to --------------------------------------
  void startBattle(std::function<void()> done);
  void doBattleTouch2(const std::string& phase, const kit::Vec2& point);
  // The battle tutorial: on the tutorial battle field its script runs
  // with the battle's six commands put into the play tutorial's table.
  void doTutorialFieldIfNeeded(const std::string& fieldId);
  void doActionOverload(ZDScenarioManager* manager);
  void doLoadTutorialFile(ZDScenarioManager* manager, const std::string& file);
  void showBattlePetList();
  void drawBattlePetList();
  void doBattleActiveSkill(std::function<void()> done);
  int getUsedSkillPointForActiveSkill() const;

  // --- the grid -----------------------------------------------------------
  // Clears the grid and puts the drop layer into the dig's "field".
  void createBattleField();
  // Empties every cell; allDrops and the exit drops stay.
  void resetField();
  // A drop of the id at (col x 96, row x 96) in the drop layer.
  DropPtr createDrop(int id, int col, int row);
  // The cell (column, row) under a touch in window coordinates.
  kit::Vec2 cellOfTouch(const kit::Vec2& touch) const { return zdbt_touchToCell(touch, fieldOrigin); }

  // --- drops --------------------------------------------------------------
  // The weights of new drops from the boss and the living pets.
  void updateDropsRatioData();
  // A drop of the id in the cell (slot 0 to 9), written into the grid and
  // allDrops whether or not the cell was empty; null outside the grid.
  DropPtr makeDropById(int col, int slot, int id);
  // A drop drawn by the weights; nothing when the draw gives 0.
  DropPtr makeDrop(int col, int slot, const std::map<int, int>& weights);
  // The start fill's drop: never the id of the left or the lower neighbour.
  DropPtr makeInitialDrop(int col, int slot);
  // One new drop in the lowest free supply slot of the column.
  void supplyNewDrop(int col);
  // The column's next scripted drop; made tells whether there was one.
  void supplyNewDropFromStatic(int col, const std::vector<std::vector<std::string>>& rows, bool& made);
  // Takes the drop out of the grid and plays its vanish movement.
  void destroyDrop(int col, int row, bool itemTaken, bool itemVanished, bool inChain);
  // Starts every drop's fall onto what lies below it.
  void checkFall();
  // The scripted drop table "StaticDrops" + field id + ".csv" into
  // staticDropsByField, when the data holds it.
  void readStaticDrops(const std::string& fieldId);

  // --- route tracing --------------------------------------------------------
  void doBattleTouchEnd(const kit::Vec2& point);
  // True when the route ends on the exit row.
  bool isLastCursorObjectOn() const;
  void releaseCursors();
  // Takes the confirmed route's drops one after the other, then next.
  void destroyRouteDrops(std::function<void()> next);

  // --- chains and combos ----------------------------------------------------
  // Removes every chain of the visible grid, then reports how many.
  void checkChainAndDelete(std::function<void(int)> report);
  // Multiplies the colours' points by the combo bonus and sends its balls.
  void doComboBonus(std::function<void()> done);
  // Multiplies the points of the colours whose longest chain earns a bonus;
  // reports whether it showed one.
  void doMaxChainBonus(std::function<void(bool)> done);
  // One ball from the world point to the colour's damage label, which then
  // shows the value.
  void createLightBall(const kit::Vec2& start, int color, double value, float seconds, bool sound);
  // A hidden ball from the front of the pool, or a new one outside it.
  kit::armature::Armature* getLightningBallObject(bool& isNew);
  kit::armature::Armature* createNewLightningArmature();
  // The 30 hidden balls of the pool in "g_battle_effect".
  void createLightBallPool();

  // --- pets ---------------------------------------------------------------
  void setupPets();
  kit::Node* createPetSprites(int petId);
  kit::Node* getPetFrameByPetTurnNumber(int i) const;
  kit::armature::Armature* getPetRealArmatureByPetTurnNumber(int i) const;
  kit::armature::Armature* getPetThumbArmatureByPetTurnNumber(int i) const;
  double getPetBaseHP(int i) const;
  int getPetMaxHP(int i) const;
  double getPetBaseAttack(int i) const;
  double getPetBaseAvoid(int i) const;
  double getPetBaseCritical(int i) const;
  double getPetAttackForStatus(int i) const;
  double getPetAvoidForStatus(int i) const;
  double getPetCriticalForStatus(int i) const;
  bool doStatusOverloadIfNeeded(const std::string& fieldId);
  bool isPetDied(int i) const;
  std::vector<int> getLivingPetKoukaIds() const;
  void increasePetHP(int i, int amount);
  void drawPetHP(int i);
  void doPetAppearanceAnimation(std::function<void()> done);
  void doPetBackToThumb(std::function<void()> done);

  // --- attacks on the boss ------------------------------------------------
  double calcDamagePtByOneDelete(int dropId) const;
  void drawDamegePts(int dropId, double points);
  void doPetAttack(std::function<void()> done);
  ZDBattleHit doDamageToBoss(int i, double points);
  bool tryCritical(int i) const;
  void drawBossDamageObject(int damage, bool critical);
  void drawBossHP();
  void drawDamageToBoss(int damage);

  // --- the boss -----------------------------------------------------------
  void setupBoss();
  kit::Node* getBossFrame() const;
  kit::armature::Armature* getBossArmature() const;
  // The skill row the boss uses on this turn.
  QMStringMap chooseBossSkill();
  void doBossAttack(int hit, const QMStringMap& skill, std::function<void()> done);
  // The hits of one boss attack on every living pet, then done. Each pet
  // is struck through hitPet, which the exchange of pet and boss supplies;
  // without it the hits change nothing.
  void doDamageToPetsAndAnimation(const QMStringMap& skill, std::function<void()> done);
  std::function<void(int pet, const QMStringMap& skill, std::function<void()> done)> hitPet;
  // --- the exchange and the next pet -------------------------------------
  // The pet on turn attacks; the boss answers after the last living pet.
  // Wins the battle when the boss falls (done is then never called).
  void doPetAndBossBattle(std::function<void()> done);
  // The boss hit on one pet with its animations, number and HP gauge; the
  // battle's hitPet. next follows 0.3 s later, at once after the last
  // living pet.
  void hitOnePet(int i, const QMStringMap& skill, std::function<void()> next);
  ZDBattlePetHit doDamageToPet(int i, const QMStringMap& skill);
  void drawPetDamageObject(int i, int damage, bool critical, bool reduced);
  void drawDamageToPets(int damage);
  // Puts the next living pet on turn, or offers the continue when the
  // party has fallen (a declined one loses the battle).
  void doNextPetPrepare(std::function<void()> done);
  void finishBattle(bool won);
  // The highest index of a living pet, 0 when none lives.
  int lastLivingPet() const;

  // --- continue and stamina -------------------------------------------------
  // Offers the continue; answer(true) once the party is back, answer(false)
  // on a give-up or with no continue left.
  void doSelectContinue(std::function<void(bool)> answer);
  // Brings every pet with a maximum HP back and refills the stamina.
  void bringPartyBack();
  void staminaRecoveryIfStaminaZero(std::function<void()> done);

  // --- the start and the turns ------------------------------------------------
  // The guarded tuning values that read 0; the battle cannot begin while
  // any is missing.
  static std::vector<std::string> missingTuningKeys();
  // The boss's entrance, then doStartBattle. done is handed on; the battle
  // ends through finishBattle and never calls it.
  void doStartBattle(std::function<void()> done);
  // Development builds: the per-cell labels of the grid and supply area.
  void showDebugCellLabels();
  // One turn, from the first fall to the route's destruction, then the next.
  void doMainSequence();
  // Falls and chains until the grid is quiet, then the combo and
  // longest-chain bonuses, then onSettled.
  void fallAndChainLoop(std::function<void()> onSettled);
  void drawTurnNumber();
  // Calls next at once, or when the tutorial (or, with the debug switch, a
  // tap) releases the battle.
  void waitIfNeeded(std::function<void()> next);

  // --- members, in order --------------------------------------------------
  ZDScenePlay* scene;
  std::shared_ptr<QMCSVData> mstBoss;
  std::shared_ptr<QMCSVData> mstBossSkill;
  Field field;
  kit::Layer* dropLayer = nullptr;
  int numPets = 0;
  std::vector<DropPtr> allDrops;
  bool isRouteEnabled = false;
  kit::Vec2 fieldOrigin;
  std::vector<ZDCursor*> cursors;  // owned
  bool isRouteStarted = false;
  std::vector<DropPtr> routeDrops;
  std::map<int, int> dropRatios;
  std::map<int, double> dropAttackPoints;
  int petTurnNumber = 0;
  std::vector<QMStringMap> petStatus;
  std::vector<std::vector<int>> petKoukaIds;
  std::vector<std::vector<int>> petBaseKoukaIds;
  std::vector<ZDPetKakuseiData> petKakuseiData;
  QMStringMap bossStatus;
  std::function<void()> afterRouteConfirmed;
  std::map<int, kit::ui::TextBMFont*> damageLabels;
  kit::ui::Widget* debugBossHpLabel = nullptr;
  int comboCount = 0;
  int maxChainCriticalUp = 0;
  int numBossContinued = 0;
  double baseDenominator = 100.0;
  std::map<int, int> maxChainByColor;
  kit::ui::TextBMFont* comboLabel = nullptr;
  kit::armature::Armature* comboArmature = nullptr;
  std::map<std::string, std::map<int, int>> partyKoukaByUnit;
  std::map<std::string, int> partyKoukaTotalByUnit;
  int turnCount = 0;
  std::deque<kit::armature::Armature*> lightBallPool;
  std::map<int, kit::Node*> maxChainNodes;
  std::map<int, kit::armature::Armature*> maxChainArmatures;
  std::map<int, kit::Vec2> damageLabelPositions;
  std::vector<int> staticDropIndices;
  std::map<std::string, std::vector<std::vector<std::string>>> staticDropsByField;
  bool isDTREnabled = false;
  std::vector<kit::Vec2> dtrCells;
  bool isWaitForTutorial = false;
  std::map<int, std::string> bossFixedAttacks;

  // The inclusive integer rolls (the critical roll); from the scene's
  // engine unless a caller puts its own source here.
  ZDBattleRoll roll;

 private:
  // The tuning values of the rules with baseDenominator as the unit.
  ZDBattleTuning rules() const {
    ZDBattleTuning t = zdbt_readTuning();
    t.baseDenominator = baseDenominator;
    return t;
  }
  const ZDMstKouka& kouka() const;
  // The attack doubling of the dig's active skill in force: its "値" and
  // the dig's count of its remaining uses.
  ZDBattleDoubling doublingInForce() const;
  // Plays the movement and runs then once when it completes; at once when
  // the armature or the movement is missing.
  static void playThen(kit::armature::Armature* armature, const std::string& movement, std::function<void()> then);
  kit::ui::Widget* widget(const std::string& name) const;
  void setupPetThumb(int i, int petId, int level);
  // Lights or dims the Tool, Skill and Menu buttons.
  void setHudButtonsLit(bool lit);
  void relinkCursors();
  // Steps of a turn: the start presentation's end, the chain search after
  // the drops have landed, the turn count, and the route opened to the player.
  void beginTurns();
  void removeChains(std::shared_ptr<std::function<void()>> settled);
  void countTurn();
  void openRoute();
  void addRouteDrop(const DropPtr& drop, int k);
  void destroyRouteStep(size_t i, std::function<void()> next);
};
