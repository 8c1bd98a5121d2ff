#pragma once
// What one cell of a field holds: its game values (ids, durability, stamina
// per stroke, level, hidden state, grid position) and its display, a drawable
// with the object's picture under a wrapper picture that covers it, a shadow
// sprite that darkens the cell and an effect armature for dig effects.
//
// The id predicates tell the kind of any object id; the ore and jewel ranges
// are those of the data layer's ZDFieldObjectIds, so master data and the dig
// classify ids alike.
//
// The object keeps a reference to each of its nodes, so a pointer it hands
// out stays valid while the object lives; deleting the object drops those
// references and leaves the nodes where they are in the scene graph.
#include <map>
#include <string>

#include "data/ZDFieldObjectIds.h"
#include "kit/Node.h"
#include "kit/Ref.h"
#include "kit/Sprite.h"
#include "kit/armature/Armature.h"
#include "kit/ui/Scale9Sprite.h"

class ZDFieldObject {
 public:
  // An ore, the strengthening stones included: 100 to 199.
  static bool isKouseki(int id) { return ZDFieldObjectIds::isKouseki(id); }
  // A strengthening stone: 190 to 199.
  static bool isKyoukaSeki(int id) { return ZDFieldObjectIds::isKyoukaSeki(id); }
  // A jewel: 200 to 299.
  static bool isJewel(int id) { return ZDFieldObjectIds::isJewel(id); }
  // Ground (300 grass, 301 sand, 302 stone): 300 to 399.
  static bool isGround(int id) { return 300 <= id && id <= 399; }
  static bool isItem(int id) { return 400 <= id && id <= 499; }
  static bool isEnemy(int id) { return 500 <= id && id <= 599; }
  static bool isTrap(int id) { return 600 <= id && id <= 699; }
  // Rocks and the like: 700 to 799.
  static bool isObstacle(int id) { return 700 <= id && id <= 799; }
  // The five chests of the treasure row: 800 to 804.
  static bool isTreasure(int id) { return 800 <= id && id <= 804; }
  // The nine pieces of a 3 x 3 boss, row by row: 810 to 818.
  static bool isBoss(int id) { return 810 <= id && id <= 818; }

  // Ore id text -> overlay picture drawn over the ore's own picture.
  static const std::map<std::string, std::string> KOUSEKI_OVERLAY_MAP;
  // Jewel id text -> overlay picture.
  static const std::map<std::string, std::string> JEWEL_OVERLAY_MAP;

  // A new object (the caller owns it) with its nodes, not yet placed.
  // groundId is the field's ground, underId what lies beneath (0 for
  // nothing), bossId the field's boss for the boss picture.
  static ZDFieldObject* createWithObjectId(int objectId, int groundId, int underId, const std::string& bossId);
  // A new node with the mineral's picture (child "sp") on its base picture.
  static kit::Sprite* createKousekiSprite(int oreId);
  static kit::Sprite* createJewelSprite(int jewelId);
  // The picture of an ore or a jewel; null for any other id.
  static kit::Sprite* createMineralSprite(int id);

  virtual ~ZDFieldObject() = default;
  ZDFieldObject(const ZDFieldObject&) = delete;
  ZDFieldObject& operator=(const ZDFieldObject&) = delete;

  virtual kit::Node* getDrawable() { return drawable.get(); }
  virtual kit::Sprite* getObjectSprite() { return objectSprite.get(); }
  virtual kit::Sprite* getWrapperSprite() { return wrapperSprite.get(); }
  virtual kit::ui::Scale9Sprite* getShadowSprite() { return shadowSprite.get(); }
  virtual kit::armature::Armature* getEffectArmature() { return effectArmature.get(); }

  // Shows the shadow at that opacity; 0 hides it.
  void setShadowLevel(int level);
  // True when the shadow is shown fully opaque.
  bool isInvisibleByShadow();
  // The opacity of the drawable, the object sprite (cascading to its
  // children) and the wrapper sprite; the shadow keeps its own.
  void setOpacityExcludeShadow(uint8_t opacity);
  // Fades the wrapper and its children out over "不可視の敵のフェードイン時間[ms]".
  void fadeoutWrapperSprite();
  // With dent the drawable shrinks to its scale x "マスのタッチ時縮小率[%]" / 100
  // (at once, or over "マスのタッチ時縮小に掛かる時間[ms]"); without, its actions
  // stop and it is back at the field scale.
  void dent(bool dent, bool immediate);
  // The object's disappearance: a trap shakes and bursts, an enemy fades,
  // anything else vanishes at once.
  void leave();
  // Takes the drawable, the shadow and the effect armature off their parents
  // and forgets them.
  void removeDrawables();
  bool isDrawablesRemoved() const;

  int objectId = 0;
  int underId = 0;
  int durability = 1;
  int underDurability = 1;
  int staminaCost = 0;
  int underStaminaCost = 0;
  bool isDugOut = false;
  bool isJustDig = false;
  bool isHighQuality = false;
  bool isPerfectQuality = false;
  int level = 0;
  bool isHidden = false;
  bool isRevealed = false;
  int column = -1;
  int row = -1;

 private:
  ZDFieldObject() = default;

  kit::RefPtr<kit::Node> drawable;
  kit::RefPtr<kit::Sprite> objectSprite;
  kit::RefPtr<kit::Sprite> wrapperSprite;
  kit::RefPtr<kit::ui::Scale9Sprite> shadowSprite;
  kit::RefPtr<kit::armature::Armature> effectArmature;
};
