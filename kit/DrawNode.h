#pragma once
// A node that records drawing primitives (nothing is drawn).
#include <vector>

#include "kit/Node.h"

namespace kit {

class DrawNode : public Node {
 public:
  enum class Kind { Polygon, Segment, Dot };
  struct Primitive {
    Kind kind;
    std::vector<Vec2> points;
    Color4F fill;
    float borderWidth = 0;  // the segment's radius, the dot's radius
    Color4F border;
  };

  static DrawNode* create();
  void drawPolygon(const Vec2* points, int count, const Color4F& fill, float borderWidth,
                   const Color4F& border);
  // An outline of the rectangle between the two corners.
  void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
  void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
  void drawDot(const Vec2& position, float radius, const Color4F& color);
  void clear() { primitives_.clear(); }
  const std::vector<Primitive>& getPrimitives() const { return primitives_; }

 protected:
  DrawNode() = default;

 private:
  std::vector<Primitive> primitives_;
};

}  // namespace kit
