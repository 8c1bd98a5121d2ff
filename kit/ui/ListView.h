#pragma once
#include <vector>

#include "kit/ui/Layout.h"

namespace kit::ui {

// A list of item widgets laid out one after the other (top to bottom, or
// left to right). Items are children of the list; "default items" are copies
// of the item model.
class ListView : public Layout {
 public:
  enum class Direction { VERTICAL, HORIZONTAL };
  static ListView* create();
  ~ListView() override;
  std::string getDescription() const override;

  // The model is retained; null clears it.
  void setItemModel(Widget* model);
  Widget* getItemModel() const { return model_; }
  // Appends a copy of the item model; nothing without a model.
  void pushBackDefaultItem();
  void insertDefaultItem(size_t index);
  void pushBackCustomItem(Widget* item);
  void insertCustomItem(Widget* item, size_t index);
  void removeItem(size_t index);
  void removeLastItem();
  void removeAllItems();
  Widget* getItem(size_t index) const;
  const std::vector<Widget*>& getItems() const { return items_; }
  // The item's index, or -1.
  long getIndex(const Widget* item) const;

  void setDirection(Direction d);
  Direction getDirection() const { return direction_; }
  void setItemsMargin(float margin);
  float getItemsMargin() const { return margin_; }
  // Places the items: from the top down (vertical) or from the left.
  void refreshView();
  // Scrolls a vertical list at once: 0 shows the first item at the top, 100
  // the last at the bottom (clamped); items no taller than the list do not
  // move. The share holds for items added or removed later.
  void jumpToPercentVertical(float percent);
  float getPercentVertical() const { return percentVertical_; }
  // A new size lays the items out again from the new top.
  void setContentSize(const Size& size) override;
  void removeChild(Node* child, bool cleanup = true) override;
  void removeAllChildrenWithCleanup(bool cleanup) override;

 protected:
  ListView() = default;
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* source) override;
  bool isClonedWithWidget(const Node* child) const override;

 private:
  Widget* model_ = nullptr;
  std::vector<Widget*> items_;  // children of the list
  Direction direction_ = Direction::VERTICAL;
  float margin_ = 0;
  float percentVertical_ = 0;
};

}  // namespace kit::ui
