// The play HUD: the input-blocking touch filters.
#include "foundation/QMUtils.h"
#include "play/ZDScenePlay.h"

namespace {

kit::Node* touchFilterOf(const std::map<std::string, kit::ui::Widget*>& roots, const char* root) {
  auto found = roots.find(root);
  return found == roots.end() || !found->second ? nullptr : found->second->getChildByName("タッチフィルタ");
}

void showFilter(kit::Node* filter) {
  if (!filter) return;
  filter->setPosition(270, 0);
  filter->setVisible(true);
}

}  // namespace

void ZDScenePlay::showPlayTouchFilter() { showFilter(touchFilterOf(uiRoots, "ScenePlayUi_015")); }
void ZDScenePlay::hidePlayTouchFilter() { qm_safeSetVisible(touchFilterOf(uiRoots, "ScenePlayUi_015"), false); }
void ZDScenePlay::showMenuTouchFilter() { showFilter(touchFilterOf(uiRoots, "ScenePlayUi_013")); }
void ZDScenePlay::hideMenuTouchFilter() { qm_safeSetVisible(touchFilterOf(uiRoots, "ScenePlayUi_013"), false); }
