// Page switching: one page at a time, a history of at most ten page names
// for the way back, and a touch filter over everything while a switch runs.
// A switch always reaches its end: a page whose "_show" animation or whose
// window is missing ends the switch at once, as hideWidget does for a
// missing "_hide" animation, so no menu stays locked.
#include <algorithm>

#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/ui/QMUIWindow.h"
#include "foundation/utils/QMUtilsPlayback.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"
#include "kit/Texture2D.h"
#include "kit/ui/LayoutAnimation.h"
#include "kit/ui/ListView.h"
#include "shell/ZDSceneHelperResources.h"

namespace {

const size_t MAX_MENU_HISTORY = 10;

// The pages that start a new history.
bool clearsHistory(const std::string& name) {
  // These are the pages the global menu buttons open. showMenu leaves one entry in the history for
  // them, so showPrevMenu has nowhere to go back to from there.
  static const char* const pages[] = {"ホーム", "採掘", "クエスト", "パーティ編成", "採掘具選択", "ガチャ詳細", "ガチャ"};
  return std::any_of(std::begin(pages), std::end(pages), [&](const char* p) { return name == p; });
}

kit::ui::LayoutAnimation* homeAnimation(const std::string& name) {
  return kit::ui::LayoutAnimationManager::getInstance()->getActionByName(ZDSceneHome::UIFILE, name);
}

}  // namespace

// Hides the page at the back of the history, waits a frame, then runs onStart, shows the new page
// and ends in showMenuEndStep, which calls onShown. A refused call returns without running either
// callback.
void ZDSceneHome::showMenu(const std::string& name, bool force, Callback onStart, Callback onShown) {
  if (isMenuSwitching) return;
  if (!force && name == currentMenuName) return;
  if (isPetDetailShown) {
    if (isPetFedInDetail) {
      drawAfterFeed();
      isPetFedInDetail = false;
    }
    qm_safeSetVisible(page("ペット詳細"), false);
    drawPetDetailBg("hide", true);
  }
  // Copied before the history may be cleared, because the hide step at the end still needs the old
  // page's name.
  const std::string previous = menuHistory.empty() ? std::string() : menuHistory.back();
  if (clearsHistory(name)) menuHistory.clear();
  currentMenuName = name;
  menuHistory.push_back(name);
  // The eleventh entry pushes out the oldest one, so the current page stays at the back.
  if (menuHistory.size() > MAX_MENU_HISTORY) menuHistory.erase(menuHistory.begin());
  if (previous == "採掘") drawMineBg("hide", seasonDecoration, true);
  // From here until showMenuEndStep clears the flag, further showMenu and showPrevMenu calls and
  // the global menu buttons are refused.
  isMenuSwitching = true;
  showWidget(page("タッチフィルタ"), "タッチフィルタ出現");

  // The quest page's background picture is given back as soon as another page shows.
  if (name != "クエスト") {
    if (kit::ui::Widget* questBg = page("bgimg_quest")) {
      if (auto* img = dynamic_cast<kit::Sprite*>(questBg->getChildByName("img"))) {
        img->runAction(kit::Sequence::create({kit::FadeOut::create(0.3f), kit::CallFunc::create([img] {
                                                // The texture's name is read before the sprite
                                                // leaves its parent, since that may free the sprite;
                                                // the cache entry goes last, when this sprite no
                                                // longer uses it.
                                                const std::string texture =
                                                    img->getTexture() ? img->getTexture()->getName() : "";
                                                img->removeFromParent();
                                                if (!texture.empty())
                                                  kit::TextureCache::getInstance()->removeTextureForKey(texture);
                                              })}));
      }
    }
  }

  if (previous.empty()) {
    showMenuShowStep(name, std::move(onStart), std::move(onShown));
    return;
  }
  // The extra frame keeps the new page from being built inside the callback that ends the old
  // page's hiding. With nothing to play, hidePage calls back at once, and the frame still passes.
  hidePage(previous, whileAlive([this, name, onStart, onShown] {
             qm_doNextFrame(whileAlive([this, name, onStart, onShown] { showMenuClearAndShow(name, onStart, onShown); }),
                            this);
           }));
}

void ZDSceneHome::showMenu(const std::string& name, Callback onStart, Callback onShown) {
  showMenu(name, false, std::move(onStart), std::move(onShown));
}

void ZDSceneHome::showMenu(const std::string& name) { showMenu(name, false, nullptr, nullptr); }

// Hides a page the way its kind does, then runs `then`; a window page without
// its holder or its window is passed over at once.
void ZDSceneHome::hidePage(const std::string& name, Callback then) {
  if (windowPageStyles.count(name)) {
    kit::Node* holder = rootChild(name);
    std::shared_ptr<QMUIWindow> window = getUi(name);
    if (!holder || !window) {
      if (then) then();
      return;
    }
    // Added before hide() so that a hide which ends at once is still heard, and for one time
    // because the same window is hidden again on later switches.
    window->addOnceListener(QMUIWindow::DID_HIDE, whileAlive([holder, then] {
                              holder->setVisible(false);
                              if (then) then();
                            }),
                            0);
    window->hide();
    return;
  }
  hideWidget(page(name), name + "_hide", std::move(then));
}

void ZDSceneHome::showMenuClearAndShow(const std::string& name, Callback onStart, Callback onShown) {
  if (auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_list_mine")) list->removeAllItems();
  showMenuShowStep(name, std::move(onStart), std::move(onShown));
}

void ZDSceneHome::showMenuShowStep(const std::string& name, Callback onStart, Callback onShown) {
  if (name != "ホーム") removeHomeBg(true);
  // onStart fills the page before it is made visible, so the player does not see the old content
  // change.
  if (onStart) onStart();
  Callback end = [this, name, onShown] { showMenuEndStep(name, onShown); };
  if (windowPageStyles.count(name)) {
    showWindowPage(name, end);
    return;
  }
  if (kit::Node* child = rootChild(name)) child->setVisible(true);
  if (kit::ui::LayoutAnimation* show = homeAnimation(name + "_show")) {
    qm_playAndSafeStop(show, whileAlive(end));
  } else {
    end();
  }
}

// Shows a window page; onEnd runs once the window has appeared, or at once
// when the holder or the window is missing.
void ZDSceneHome::showWindowPage(const std::string& name, Callback onEnd) {
  kit::Node* holder = rootChild(name);
  std::shared_ptr<QMUIWindow> window = holder ? getUi(name) : nullptr;
  if (holder) holder->setVisible(true);
  if (!window) {
    onEnd();
    return;
  }
  window->addOnceListener(QMUIWindow::DID_SHOW, whileAlive(onEnd), 0);
  window->show();
}

void ZDSceneHome::showMenuEndStep(const std::string& name, Callback onShown) {
  // Cleared before onShown so that the callback may start another switch.
  isMenuSwitching = false;
  hideWidget(page("タッチフィルタ"), "タッチフィルタ消える");
  if (onShown) onShown();
  // `name` is passed as a bare pointer, good for the duration of the send; a listener that keeps
  // it must copy the text.
  if (QMGameEvent::isInstanceCreated())
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_MENU_FINISHED", const_cast<char*>(name.c_str()));
}

void ZDSceneHome::showPrevMenu(Callback onShown) {
  // Going back takes two entries, the current page and the one before it. Otherwise the call does
  // nothing and onShown is not run.
  if (isMenuSwitching || menuHistory.size() < 2) return;
  showWidget(page("タッチフィルタ"), "タッチフィルタ出現");
  const std::string current = menuHistory.back();
  isMenuSwitching = true;
  hidePage(current, whileAlive([this, onShown] { showPrevMenuContinue(onShown); }));
}

void ZDSceneHome::showPrevMenu() { showPrevMenu(nullptr); }

void ZDSceneHome::showPrevMenuContinue(Callback onShown) {
  // The hidden page is dropped now: a history of three becomes two, and the new last entry is the
  // page to show.
  menuHistory.pop_back();
  currentMenuName = menuHistory.back();
  if (currentMenuName == "ホーム") drawHomeBg();
  // Unlike showMenuEndStep this sends no GAME_EVENT_SHOW_MENU_FINISHED. The way back has no
  // onStart either, so apart from the home background no page content is redrawn here.
  Callback end = [this, onShown] {
    isMenuSwitching = false;
    hideWidget(page("タッチフィルタ"), "タッチフィルタ消える");
    if (onShown) onShown();
  };
  if (windowPageStyles.count(currentMenuName)) {
    showWindowPage(currentMenuName, end);
    return;
  }
  kit::ui::Widget* shown = page(currentMenuName);
  // A page without a show animation is ended by hand, since no animation will come to call `end`
  // and the flag would stay set.
  if (!homeAnimation(currentMenuName + "_show")) {
    qm_safeSetVisible(shown, true);
    end();
    return;
  }
  showWidget(shown, currentMenuName + "_show", whileAlive(end));
}

void ZDSceneHome::showWidget(kit::ui::Widget* widget, const std::string& animation, Callback onShown) {
  if (widget) widget->setVisible(true);
  qm_playAndSafeStop(UIFILE, animation, std::move(onShown));
}

void ZDSceneHome::showWidget(kit::ui::Widget* widget, const std::string& animation) {
  showWidget(widget, animation, nullptr);
}

void ZDSceneHome::hideWidget(kit::ui::Widget* widget, const std::string& animation, Callback onHidden) {
  kit::ui::LayoutAnimation* action = homeAnimation(animation);
  if (!action) {
    if (widget) widget->setVisible(false);
    if (onHidden) onHidden();
    return;
  }
  // Keeps the widget alive until the animation ends, even if it leaves the tree meanwhile; a null
  // widget is allowed.
  kit::RefPtr<kit::ui::Widget> held(widget);
  qm_playAndSafeStop(action, [held, onHidden] {
    if (held) held->setVisible(false);
    if (onHidden) onHidden();
  });
}

void ZDSceneHome::hideWidget(kit::ui::Widget* widget, const std::string& animation) {
  hideWidget(widget, animation, nullptr);
}

std::shared_ptr<QMUIWindow> ZDSceneHome::getUi(const std::string& name) const {
  return windowManager ? windowManager->get(name) : nullptr;
}

void ZDSceneHome::createWindowToNodeIfEmpty(kit::Node* parent, const std::string& name) {
  // The child's name is the mark that the window has been made, so repeated calls load it once.
  // The setName below has to match this test.
  if (!parent || parent->getChildByName(name)) return;
  kit::Node* window = zdsh_v2LoadWidget(name + ".csb");
  if (!window) return;
  window->setName(name);
  parent->addChild(window);
  qm_addGlobalName(windowNodeNameMap, window);
  // Without a manager the node stays in the tree, but getUi returns null for it and the page
  // functions skip the window.
  if (!windowManager) return;
  std::shared_ptr<QMUIWindow> ui = windowManager->create(name, window);
  // A window page slides in and out the way its style names.
  auto style = windowPageStyles.find(name);
  if (ui && style != windowPageStyles.end()) {
    ui->setShowingActionType(style->second);
    ui->setHidingActionType(style->second);
  }
}

void ZDSceneHome::showBlackOverlay() {
  kit::ui::Widget* overlay = page("blackoverlay");
  if (!overlay) return;
  overlay->setPosition(kit::Vec2(270, 480));
  // 100 of 255, about 39 percent opaque. hideBlackOverlay moves the overlay away as well as hiding
  // it, so position and visibility both have to be set here.
  overlay->setOpacity(100);
  overlay->setVisible(true);
}

void ZDSceneHome::hideBlackOverlay() {
  kit::ui::Widget* overlay = page("blackoverlay");
  if (!overlay) return;
  overlay->setPosition(kit::Vec2(0, -1000));
  overlay->setVisible(false);
}

void ZDSceneHome::drawHomeBg() {}

void ZDSceneHome::removeHomeBg(bool) {}
