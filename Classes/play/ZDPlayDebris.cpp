// Debris of a broken ore or jewel: the units it yields burst out of the cell
// on display as physics pieces, bounce between an invisible floor and two
// walls, and each piece is collected two seconds later with a sound event, a
// small effect and a name tag. Pieces (by object and size), effects, name
// backgrounds and labels are pooled on the scene and reused once hidden; a
// node that finds its pool full is shown all the same and removed after use.
//
// Pieces are category 1 and collide with category 2 only, the floor and
// walls category 2 colliding with category 1, so pieces never hit one
// another.
#include <algorithm>
#include <random>
#include <string>

#include "ZDGameCommon.h"
#include "data/ZDPlayerItem.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMUserConfig.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/Label.h"
#include "kit/SpriteFrameCache.h"
#include "kit/physics/PEShapeCache.h"
#include "kit/physics/PhysicsBody.h"
#include "play/ZDScenePlay.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDScenePieces.h"

namespace {

const char* const kShapeFile = "physics01.plist";
constexpr size_t kPoolLimit = 20;
constexpr unsigned kPieceCategory = 1;
constexpr unsigned kBoundaryCategory = 2;

// What the delayed collection of one piece carries.
struct BrokenPiece {
  kit::Sprite* sprite = nullptr;
  int objectId = 0;
  int quality = 0;
  int size = 0;
  bool removeAfterUse = false;
  bool lowEffect = false;
  int units = 0;
};

// A pooled node is hidden for reuse, any other removed.
kit::CallFunc* releaseNode(kit::Node* node, bool remove) {
  return kit::CallFunc::create([node, remove] {
    if (remove) {
      node->removeFromParent();
    } else {
      node->setVisible(false);
    }
  });
}

void riseAndFade(kit::Node* node, bool remove) {
  node->runAction(kit::Sequence::create(kit::EaseOf<kit::EaseKind::CubicOut>::create(kit::MoveBy::create(0.2f, kit::Vec2(0, 30))),
                                        kit::DelayTime::create(0.3f), kit::FadeOut::create(0.1f),
                                        releaseNode(node, remove)));
}

kit::Sprite* spriteOfFrame(const std::string& frame, const std::string& fallback) {
  kit::SpriteFrameCache* frames = kit::SpriteFrameCache::getInstance();
  kit::Sprite* sprite = kit::Sprite::createWithSpriteFrameName(frames->getSpriteFrameByName(frame) ? frame : fallback);
  return sprite ? sprite : kit::Sprite::create();
}

kit::Sprite* makePieceSprite(int objectId, int size) {
  const std::string id = std::to_string(objectId);
  if (ZDFieldObject::isJewel(objectId)) return spriteOfFrame("fobj" + id + ".png", "fp200.png");
  if (ZDFieldObject::isKyoukaSeki(objectId)) return spriteOfFrame("fobj" + id + ".png", "space1x1.png");
  return spriteOfFrame("fp" + id + "_" + std::to_string(size) + ".png", "fp100_1.png");
}

// The body of a piece: ores by size, four jewels of their own, the rest one
// shape; the jewel 205 bounces as a circle. Null when the cache lacks it.
kit::PhysicsBody* makePieceBody(int objectId, int size) {
  if (objectId == 205) return kit::PhysicsBody::createCircle(24, kit::PhysicsMaterial(0, 1.0f, 0.05f));
  std::string name;
  if (ZDFieldObject::isKouseki(objectId)) {
    name = (objectId == 100 ? "fp100_" : "fp101_") + std::to_string(size);
  } else if (objectId >= 204 && objectId <= 207) {
    name = "fobj" + std::to_string(objectId);
  } else {
    name = "fobj200";
  }
  return kit::PEShapeCache::getInstance()->getPhysicsBodyByName(name);
}

// An invisible static body of category 2 at the position, added to the scene.
void addBoundary(kit::Node* scene, const kit::Vec2& at, const kit::Size& box, bool textured) {
  kit::Sprite* sprite = kit::Sprite::create();
  if (textured) sprite->setTextureRect(kit::Rect(0, 0, 720, 100));
  sprite->setOpacity(0);
  sprite->setPosition(at);
  if (kit::PhysicsBody* body = kit::PhysicsBody::createBox(box, kit::PHYSICSBODY_MATERIAL_DEFAULT)) {
    body->setDynamic(false);
    body->setCategoryBitmask(kBoundaryCategory);
    body->setCollisionBitmask(kPieceCategory);
    sprite->setPhysicsBody(body);
  }
  scene->addChild(sprite, 1000);
}

void send(const char* event) {
  if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(event);
}

}  // namespace

void ZDScenePlay::setupPhysics() {
  kit::PEShapeCache::getInstance()->addBodysWithFile(kShapeFile);
  const kit::Size win = kit::Director::getInstance()->getWinSize();
  addBoundary(this, kit::Vec2(win.width / 2, 180), kit::Size(2000, 1100), true);
  addBoundary(this, kit::Vec2(-100, 0), kit::Size(200, 2000), false);
  addBoundary(this, kit::Vec2(win.width + 100, 0), kit::Size(200, 2000), false);
}

void ZDScenePlay::destroyPhysics() { kit::PEShapeCache::getInstance()->removeBodysWithFile(kShapeFile); }

void ZDScenePlay::createBrokenPieces(int objectId, int quality, int count) {
  kit::ui::Widget* parent = widget("g_dispobj_frame_pieces");
  // Pieces live under their frame; without it nothing is thrown.
  if (count <= 0 || !parent) return;
  const bool lowEffect = QMUserConfig::getInstance() && QMUserConfig::getInstance()->getBool("few_broken_pieces");
  int remaining = count;
  for (int i = 0; remaining > 0; ++i) {
    BrokenPiece piece;
    piece.objectId = objectId;
    piece.quality = quality;
    piece.lowEffect = lowEffect;
    if (lowEffect) {
      piece.size = 5;
      piece.units = count;
      remaining = 0;
    } else {
      static const int sizes[] = {1, 3, 5};
      const int choices = remaining >= 5 ? 3 : remaining >= 3 ? 2 : 1;
      piece.size = sizes[std::uniform_int_distribution<int>(0, choices - 1)(rng)];
      piece.units = piece.size;
      remaining -= piece.size;
    }

    std::vector<kit::Sprite*>& pool = brokenPieceSprites[std::to_string(objectId) + "-" + std::to_string(piece.size)];
    piece.sprite = zdsh_hiddenPoolNode(pool);
    if (!piece.sprite) {
      piece.sprite = makePieceSprite(objectId, piece.size);
      piece.sprite->setScale(3.0f);
      parent->addChild(piece.sprite);
      piece.removeAfterUse = !zdsh_intoPool(pool, piece.sprite, kPoolLimit);
    }
    kit::Sprite* sprite = piece.sprite;
    sprite->setPosition(0, 45);
    sprite->setVisible(true);

    // A reused sprite's body is replaced; without a body the piece stays put.
    kit::PhysicsBody* body = makePieceBody(objectId, piece.size);
    if (body) {
      body->setRotationEnable(true);
      body->setCategoryBitmask(kPieceCategory);
      body->setCollisionBitmask(kBoundaryCategory);
    }
    sprite->setPhysicsBody(body);

    const kit::Rect box = sprite->getBoundingBox();
    const float w = box.size.width / 4, h = box.size.height / 4;
    const kit::Vec2 offset(std::uniform_real_distribution<float>(-w, w)(rng),
                           std::uniform_real_distribution<float>(-h, h)(rng));
    const kit::Vec2 impulse(float(std::uniform_int_distribution<int>(-400, 200)(rng)),
                            float(std::uniform_int_distribution<int>(400, 700)(rng)));
    if (body) {
      body->setEnabled(true);
      body->applyImpulse(impulse, offset);
    }
    qm_delay(2.0f + 0.1f * float(i), [this, piece] { collectBrokenPiece(piece.sprite, piece.objectId, piece.quality,
                                                                        piece.units, piece.removeAfterUse,
                                                                        piece.lowEffect); },
             this);
  }
}

void ZDScenePlay::collectBrokenPiece(kit::Sprite* sprite, int objectId, int quality, int units, bool removeAfterUse,
                                     bool lowEffect) {
  const kit::Vec2 p = sprite->getPosition();
  send(ZDFieldObject::isKouseki(objectId) ? "GAME_EVENT_GET_KOUSEKI" : "GAME_EVENT_GET_JEWEL");

  // The effect.
  {
    kit::armature::Armature* effect = zdsh_hiddenPoolNode(pieceEffectArmatures);
    kit::ui::Widget* holder = widget("g_dispobj_frame_effects");
    bool remove = false;
    if (!effect && holder) {
      effect = kit::armature::Armature::create("Effect_Piece");
      holder->addChild(effect);
      remove = !zdsh_intoPool(pieceEffectArmatures, effect, kPoolLimit);
    }
    zdsh_playPieceEffect(effect, p, remove);
  }

  const std::string itemId = zddh_makePlayerItemIdFromMineralId(std::to_string(objectId), quality);
  const std::string name = zddh_getMineralNameByPlayerItemId(fieldMasters ? fieldMasters->blockTable.get() : nullptr,
                                                            itemId);
  // The name background.
  {
    kit::ui::Widget* bg = zdsh_hiddenPoolNode(pieceNameBgs);
    kit::ui::Widget* holder = widget("g_dispobj_frame_namebg");
    bool remove = false;
    if (!bg && holder) {
      bg = qm_copyWidget(widget("g_black_frame_circle"));
      if (bg) {
        holder->addChild(bg);
        remove = !zdsh_intoPool(pieceNameBgs, bg, kPoolLimit);
      }
    }
    if (bg) {
      const float width = name.size() < 10 ? 100.0f : name.size() < 15 ? 140.0f : 180.0f;
      bg->setContentSize(kit::Size(width, bg->getContentSize().height));
      bg->setOpacity(100);
      bg->setPosition(p);
      bg->setVisible(true);
      riseAndFade(bg, remove);
    }
  }

  // The label: pooled by item and units, up to 20 keys; never in the low-effect mode.
  if (kit::ui::Widget* holder = widget("g_dispobj_frame_block_name")) {
    const std::string key = itemId + "-" + std::to_string(units);
    kit::Label* label = nullptr;
    auto pooled = pieceNameLabels.find(key);
    if (!lowEffect && pooled != pieceNameLabels.end()) label = zdsh_hiddenPoolNode(pooled->second);
    bool remove = false;
    if (!label) {
      label = kit::Label::createWithSystemFont(name + "x" + std::to_string(units), ZDGameCommon::FONT_NAME, 18);
      label->enableShadow(kit::Color4B(0, 0, 0, 255), kit::Size(2, -2));
      if (!lowEffect && (pooled != pieceNameLabels.end() || pieceNameLabels.size() < kPoolLimit)) {
        pieceNameLabels[key].push_back(label);
      } else {
        remove = true;
      }
      holder->addChild(label);
    }
    label->setOpacity(255);
    label->setPosition(p);
    label->setVisible(true);
    riseAndFade(label, remove);
  }

  zdsh_collectPhysicsPiece(sprite, removeAfterUse);
}
