/*
 * Lays out child widgets in a column or a row and keeps them as an ordered item list beside the
 * ordinary children. The items are plain pointers owned through the child list, so adding and
 * removing must change both together. Each change to the items, size, direction, margin or scroll
 * percent runs the layout again. A retained model can be cloned to make new items.
 */
#include "kit/ui/ListView.h"

#include <algorithm>

namespace kit::ui {

ListView* ListView::create() {
  auto* l = new ListView();
  l->autorelease();
  return l;
}

ListView::~ListView() {
  if (model_) model_->release();
}

std::string ListView::getDescription() const {
  return "<ListView | tag = " + std::to_string(getTag()) + " name = " + getName() + ">";
}

void ListView::setItemModel(Widget* model) {
  // Retaining before releasing lets the current model be set again without being destroyed in
  // between.
  if (model) model->retain();
  if (model_) model_->release();
  model_ = model;
}

void ListView::pushBackDefaultItem() {
  if (model_) pushBackCustomItem(model_->clone());
}

void ListView::insertDefaultItem(size_t index) {
  if (model_) insertCustomItem(model_->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item) { insertCustomItem(item, items_.size()); }

void ListView::insertCustomItem(Widget* item, size_t index) {
  // An item that already has a parent is ignored, so it must be removed from there first.
  if (!item || item->getParent()) return;
  // An index past the end appends.
  index = std::min(index, items_.size());
  items_.insert(items_.begin() + static_cast<long>(index), item);
  addChild(item);
  refreshView();
}

void ListView::removeItem(size_t index) {
  if (index < items_.size()) removeChild(items_[index], true);
}

void ListView::removeLastItem() {
  if (!items_.empty()) removeItem(items_.size() - 1);
}

void ListView::removeAllItems() {
  // Works on a copy because removeChild erases from items_ during the loop.
  std::vector<Widget*> old = items_;
  for (Widget* w : old) removeChild(w, true);
}

Widget* ListView::getItem(size_t index) const { return index < items_.size() ? items_[index] : nullptr; }

long ListView::getIndex(const Widget* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<long>(it - items_.begin());
}

void ListView::setDirection(Direction d) {
  direction_ = d;
  refreshView();
}

void ListView::setItemsMargin(float margin) {
  margin_ = margin;
  refreshView();
}

void ListView::jumpToPercentVertical(float percent) {
  percentVertical_ = std::clamp(percent, 0.0f, 100.0f);
  refreshView();
}

void ListView::setContentSize(const Size& size) {
  Layout::setContentSize(size);
  refreshView();
}

void ListView::refreshView() {
  float scrolled = 0;
  if (direction_ == Direction::VERTICAL) {
    float total = 0;
    for (Widget* w : items_) total += w->getContentSize().height + margin_;
    if (!items_.empty()) total -= margin_;
    // Items of 40 and 40 with margin 10 are 90 high; in a view of 60 they overflow by 30, so 50
    // percent moves them up by 15. Items that fit do not scroll.
    scrolled = std::max(0.0f, total - getContentSize().height) * percentVertical_ / 100;
  }
  float along = 0;
  for (Widget* w : items_) {
    const Size s = w->getContentSize();
    const Vec2 ap = w->getAnchorPointInPoints();
    if (direction_ == Direction::VERTICAL) {
      // Columns fill from the top down while y points up. In that example the first item's top is
      // at 75 and the second's at 25.
      float top = getContentSize().height - along + scrolled;
      w->setPosition(Vec2(ap.x, top - s.height + ap.y));
      along += s.height + margin_;
    } else {
      w->setPosition(Vec2(along + ap.x, ap.y));
      along += s.width + margin_;
    }
  }
}

void ListView::removeChild(Node* child, bool cleanup) {
  auto it = std::find(items_.begin(), items_.end(), child);
  const bool item = it != items_.end();
  // The entry goes before the child is removed, since removal may destroy it and leave a dangling
  // pointer in items_.
  if (item) items_.erase(it);
  Layout::removeChild(child, cleanup);
  if (item) refreshView();
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
  items_.clear();
  Layout::removeAllChildrenWithCleanup(cleanup);
}

Widget* ListView::createCloneInstance() const { return ListView::create(); }

// Answers false for items, because copySpecialProperties clones those itself and enters them in
// the new list's items_.
bool ListView::isClonedWithWidget(const Node* child) const {
  return std::find(items_.begin(), items_.end(), child) == items_.end();
}

void ListView::copySpecialProperties(const Widget* source) {
  Layout::copySpecialProperties(source);
  if (auto* l = dynamic_cast<const ListView*>(source)) {
    // Set directly, without a layout each time; adding the items below lays them out.
    direction_ = l->direction_;
    margin_ = l->margin_;
    percentVertical_ = l->percentVertical_;
    setItemModel(l->model_ ? l->model_->clone() : nullptr);
    for (Widget* item : l->items_) pushBackCustomItem(item->clone());
  }
}

}  // namespace kit::ui
