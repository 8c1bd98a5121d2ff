#pragma once
// Menus: a node whose items are tapped. The menu listens to touches one at a
// time and swallows a touch that begins on one of its visible, enabled items;
// the item's callback runs when the touch ends on the same item.
#include <functional>
#include <string>

#include "kit/Node.h"

namespace kit {

class EventListenerTouchOneByOne;
class Label;
class Sprite;
class Touch;

class MenuItem : public Node {
 public:
  using Callback = std::function<void(Ref*)>;
  static MenuItem* create(Callback callback);
  void setCallback(Callback callback) { callback_ = std::move(callback); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isSelected() const { return selected_; }
  virtual void selected() { selected_ = true; }
  virtual void unselected() { selected_ = false; }
  // Runs the callback (the item stays alive while it runs).
  virtual void activate();
  // Whether the point in world space lies on the item's content rectangle.
  bool containsWorldPoint(const Vec2& world) const;

 protected:
  MenuItem() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

 private:
  Callback callback_;
  bool enabled_ = true;
  bool selected_ = false;
};

// An item showing a label. Without a renderer a text has no measured size, so
// the item takes one of font size by font size per character.
class MenuItemLabel : public MenuItem {
 public:
  static MenuItemLabel* create(Label* label, Callback callback);
  Label* getLabel() const { return label_; }

 private:
  MenuItemLabel() = default;
  Label* label_ = nullptr;  // child
};

// An item showing one picture normally and another while selected; the item
// takes the normal picture's size.
class MenuItemImage : public MenuItem {
 public:
  static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage, Callback callback);
  const std::string& getNormalImage() const { return normalFile_; }
  const std::string& getSelectedImage() const { return selectedFile_; }
  Sprite* getNormalSprite() const { return normal_; }
  Sprite* getSelectedSprite() const { return selectedSprite_; }
  void selected() override;
  void unselected() override;

 private:
  MenuItemImage() = default;
  std::string normalFile_, selectedFile_;
  Sprite* normal_ = nullptr;          // child, or null
  Sprite* selectedSprite_ = nullptr;  // child, or null
};

class Menu : public Node {
 public:
  // A menu holding the item (or none), at the origin of its parent.
  static Menu* create();
  static Menu* createWithItem(MenuItem* item);
  ~Menu() override;
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  void onEnter() override;
  void onExit() override;

 private:
  Menu() = default;
  bool onTouchBegan(Touch* touch);
  void onTouchMoved(Touch* touch);
  void onTouchEnded(Touch* touch);
  void onTouchCancelled();
  MenuItem* itemAt(const Vec2& world) const;
  bool ancestorsVisible() const;
  void stopListening();

  bool enabled_ = true;
  MenuItem* tracked_ = nullptr;                   // the item under the claimed touch
  EventListenerTouchOneByOne* listener_ = nullptr;  // retained while registered
};

}  // namespace kit
