#pragma once
// One arrow of a traced route: a node in the field that shows the start
// marker, a straight piece, a corner or the head, chosen from the cursor's
// neighbours in the route. The dig and the boss battle's grid both use it;
// the battle numbers its rows from the bottom (rowsGrowUpward).
#include "kit/Geometry.h"
#include "kit/Node.h"
#include "kit/Ref.h"

class ZDCursor {
 public:
  ZDCursor() = default;
  virtual ~ZDCursor();
  ZDCursor(const ZDCursor&) = delete;
  ZDCursor& operator=(const ZDCursor&) = delete;

  virtual kit::Node* getDrawable() { return drawable.get(); }
  virtual void setDrawable(kit::Node* node) { drawable = node; }

  void setPrevAndNextZDCursor(ZDCursor* prev, ZDCursor* next) {
    prevCursor = prev;
    nextCursor = next;
  }
  void setColorRed(bool red) { isRed = red; }
  // Rebuilds the arrow picture from the neighbours.
  void updateSprite();
  // The picture updateSprite() shows and its rotation in degrees.
  const char* spriteName() const;
  float spriteRotation() const;

  kit::RefPtr<kit::Node> drawable;
  kit::Vec2 position;
  int column = -1;
  int row = -1;
  bool rowsGrowUpward = false;
  ZDCursor* prevCursor = nullptr;
  ZDCursor* nextCursor = nullptr;
  bool isRed = false;

 private:
  // The steps into and out of a cursor that has a next one.
  struct Steps {
    int dcIn, drIn, dcOut, drOut;
  };
  Steps steps() const;
};
