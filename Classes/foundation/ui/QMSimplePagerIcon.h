#pragma once
// A row of page dots with a highlight on the current page.
#include <vector>

#include "kit/Node.h"

namespace kit {
class Sprite;
}

class QMSimplePagerIcon : public kit::Node {
 public:
  enum DIRECTION { HORIZONTAL = 0, VERTICAL = 1 };

  // The sprites serve only as picture sources. Null when either is null or
  // the count is below 1.
  static QMSimplePagerIcon* create(kit::Sprite* on, kit::Sprite* off, int count, float spacing,
                                   DIRECTION direction);
  // Clamps the index to the dots; the highlight glides there in 0.3 s when
  // animated.
  void setIndex(int index, bool animate);
  int getIndex() const { return index; }
  int getCount() const { return count; }
  kit::Sprite* getHighlight() const { return highlight; }
  const std::vector<kit::Sprite*>& getIcons() const { return icons; }

 protected:
  QMSimplePagerIcon() = default;

 private:
  kit::Sprite* highlight = nullptr;
  std::vector<kit::Sprite*> icons;  // children
  int index = 0;
  int count = 0;
};
