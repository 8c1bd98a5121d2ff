#pragma once
// A small modal layer of the dig: two text buttons, "獲得済み鉱石&宝石" (the
// minerals and jewels gained so far) and "キャンセル", over a dimming
// background that swallows touches, and a block of status text about the dig.
// Its buttons are reported only as events ("GAME_EVENT_BTN_GAINED_KOUSEKI_AND_HOUSEKI",
// and "GAME_EVENT_OTHER_MENU_CANCELED" for the cancel item and any touch on
// the background). Whoever adds the layer owns it through the node tree.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/XTLayer.h"

namespace kit {
class Menu;
}  // namespace kit

class ZDModalLayer;

class ZDOtherMenuLayer : public XTLayer {
 public:
  // The tag of the status text's node on the modal layer.
  static constexpr int STATUS_TAG = 1;

  // A set-up layer, or null when the set-up fails.
  static ZDOtherMenuLayer* create();
  ~ZDOtherMenuLayer() override;

  // Touch handling of the layer, its menu and its modal background.
  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return touchEnabled; }

  // Replaces the status text: the figures on one line, then the lines as
  // they are, a line break, and one "key:value" line per pair.
  void showStatus(const std::string& name, int pow, int spd, int atk, int sta, int maxSta, int skillPt, int lv,
                  int64_t exp, int gainedExp, const std::vector<std::string>& lines,
                  const std::vector<std::vector<std::string>>& pairs);
  // The status text as showStatus builds it.
  static std::string makeStatusText(const std::string& name, int pow, int spd, int atk, int sta, int maxSta,
                                    int skillPt, int lv, int64_t exp, int gainedExp,
                                    const std::vector<std::string>& lines,
                                    const std::vector<std::vector<std::string>>& pairs);

  void onTouchesBegan(const TouchSet& touches, kit::Event* event) override;
  void onTouchesMoved(const TouchSet& touches, kit::Event* event) override;
  void onTouchesEnded(const TouchSet& touches, kit::Event* event) override;
  void onTouchesCancelled(const TouchSet& touches, kit::Event* event) override;

  ZDModalLayer* modalLayer = nullptr;  // child
  kit::Menu* menu = nullptr;           // child

 protected:
  ZDOtherMenuLayer() = default;
  bool init() override;

 private:
  bool touchEnabled = true;
};
