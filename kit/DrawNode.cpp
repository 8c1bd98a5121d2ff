/*
 * Each draw call appends one Primitive, so the list keeps call order and grows until clear().
 * Points are copied in; the caller's array isn't needed afterwards.
 */
#include "kit/DrawNode.h"

namespace kit {

DrawNode* DrawNode::create() {
  auto* d = new DrawNode();
  d->autorelease();
  return d;
}

void DrawNode::drawPolygon(const Vec2* points, int count, const Color4F& fill, float borderWidth,
                           const Color4F& border) {
  if (!points || count <= 0) return;
  primitives_.push_back(Primitive{Kind::Polygon, std::vector<Vec2>(points, points + count), fill, borderWidth, border});
}

void DrawNode::drawRect(const Vec2& o, const Vec2& d, const Color4F& color) {
  // Goes round the outline: (0, 0) and (4, 2) give (0, 0), (4, 0), (4, 2), (0, 2). The fill is
  // fully transparent.
  const Vec2 corners[4] = {o, Vec2(d.x, o.y), d, Vec2(o.x, d.y)};
  drawPolygon(corners, 4, Color4F(0, 0, 0, 0), 1, color);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
  primitives_.push_back(Primitive{Kind::Segment, {from, to}, color, radius, color});
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
  primitives_.push_back(Primitive{Kind::Dot, {position}, color, radius, color});
}

}  // namespace kit
