#pragma once
// The pieces a broken mineral throws, in the dig and in the home's pit:
// nodes kept in pools of a bounded size and reused once hidden (a node that
// finds its pool full is used once and removed), the small effect where a
// piece is collected, and the end of a piece under physics.
#include <cstddef>
#include <vector>

namespace kit {
class Sprite;
struct Vec2;
namespace armature {
class Armature;
}
}  // namespace kit

// The first node of the pool that is hidden, or null.
template <class T>
T* zdsh_hiddenPoolNode(const std::vector<T*>& pool) {
  for (T* node : pool)
    if (!node->isVisible()) return node;
  return nullptr;
}

// Puts a new node into its pool while it holds fewer than `limit`; false when
// the node is to be removed after use instead.
template <class T>
bool zdsh_intoPool(std::vector<T*>& pool, T* node, size_t limit) {
  if (pool.size() >= limit) return false;
  pool.push_back(node);
  return true;
}

// Shows the effect at the point playing "鉱石"; at its end a pooled effect
// hides and any other is removed.
void zdsh_playPieceEffect(kit::armature::Armature* effect, const kit::Vec2& at, bool removeAfterUse);
// The piece's body stops and the piece fades out over 0.5 s; then a piece
// used once is removed, and a pooled one, hidden at full opacity, leaves the
// physics world until it is thrown again.
void zdsh_collectPhysicsPiece(kit::Sprite* piece, bool removeAfterUse);
