/*
 * Ends a piece's life on screen, either by playing an effect where it was or by fading it out.
 * With removeAfterUse the node leaves its parent; otherwise it is only hidden and can be used
 * again.
 */
#include "shell/ZDScenePieces.h"

#include "foundation/QMUtils.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"
#include "kit/armature/Armature.h"
#include "kit/physics/PhysicsBody.h"

void zdsh_playPieceEffect(kit::armature::Armature* effect, const kit::Vec2& at, bool removeAfterUse) {
  if (!effect) return;
  effect->setPosition(at);
  effect->setVisible(true);
  qm_armSafePlay(effect, "鉱石", [effect, removeAfterUse] {
    if (removeAfterUse) {
      effect->removeFromParent();
    } else {
      effect->setVisible(false);
    }
  });
}

void zdsh_collectPhysicsPiece(kit::Sprite* piece, bool removeAfterUse) {
  if (!piece) return;
  // The body is switched off at once, so the piece takes no part in collisions during the
  // half-second fade.
  if (kit::PhysicsBody* body = piece->getPhysicsBody()) body->setEnabled(false);
  piece->runAction(kit::Sequence::create(kit::FadeOut::create(0.5f), kit::CallFunc::create([piece, removeAfterUse] {
                                           if (removeAfterUse) {
                                             piece->removeFromParent();
                                             return;
                                           }
                                           // Undoes the fade for the next use, when making the
                                           // piece visible is enough to show it at full strength.
                                           piece->setOpacity(255);
                                           piece->setVisible(false);
                                           if (kit::PhysicsBody* body = piece->getPhysicsBody()) body->removeFromWorld();
                                         })));
}
