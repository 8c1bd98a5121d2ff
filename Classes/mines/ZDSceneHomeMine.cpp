// The mine page's planet screen: the set-up at scene entry, the planet list
// of one kind with its badges, locks, "new" marks and unlock fades, the kind
// tabs with the battle tab's check, the planet detail and its confirmation,
// the player figure on the planets, and the mine background.
#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperField.h"
#include "data/ZDMstField.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/bridges/QMAnalytics.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "foundation/ui/QMValueNode.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionEase.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Director.h"
#include "kit/ParticleSystem.h"
#include "kit/Sprite.h"
#include "kit/armature/Armature.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Text.h"
#include "mines/ZDFieldScreens.h"
#include "mines/ZDToolScreens.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneNodes.h"

namespace {

const char* const kPlanetFrame = "g_mine_planetframe";
const char* const kTouchFilter = "タッチフィルタ";
const char* const kUnlockPlanet = "299";  // never locked on screen, never tapped
// Level needed for the battle tab as long as its tutorial is not finished.
const int kBattleQuestLevel = 70;
// Stands in for an event field without a QLv. It lies far above the levels in use, so such a field
// does not raise the event badge.
const int kEventMissingQuestLevel = 99999;

std::string rowValue(const QMCSVData::Row& row, const std::string& column) {
  auto it = row.find(column);
  return it == row.end() ? std::string() : it->second;
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

void blinkForever(kit::Node* node, float seconds) {
  if (!node) return;
  // Running actions are not stopped here; drawPlanet does that on the fresh clone first. The
  // seconds are for each half, so 1 gives a blink of two seconds.
  node->setVisible(true);
  node->setOpacity(255);
  node->runAction(kit::RepeatForever::create(
      kit::Sequence::create(kit::FadeOut::create(seconds), kit::FadeIn::create(seconds))));
}

void addLockOverlay(kit::ui::Widget* planet, kit::Sprite** made) {
  // The picture is first sought in the loaded sprite frames and then as a file. If neither is
  // found, the planet goes without a lock picture, and taps are still judged by the unlocked set
  // in drawPlanet.
  kit::Sprite* lock = kit::Sprite::createWithSpriteFrameName("planet_disable.png");
  if (!lock) lock = kit::Sprite::create("planet_disable.png");
  if (!lock) return;
  const kit::Size size = planet->getContentSize();
  lock->setPosition(kit::Vec2(size.width / 2, size.height / 2));
  lock->setScale(3.0f);
  lock->setName("lock");
  planet->addChild(lock);
  // Written only on success, so the caller must start with null.
  if (made) *made = lock;
}

std::string lastFieldKey(const std::string& kind) {
  // Every kind without a key of its own shares the normal one.
  if (kind == "battle" || kind == "event" || kind == "beta") return "field_id_last_went_" + kind;
  return "field_id_last_went_normal";
}

}  // namespace

void ZDSceneHome::onEnterMine() {
  QMGameEvent::getInstance()->addListener("GAME_EVENT_NEWS_DATA_RECEIVED", "ZDSceneHome", [this](void*) {
    // Without a server time the former set is kept, as the open fields cannot be worked out.
    if (serverTimestamp == 0) return;
    availableYoubiFieldIdSets.clear();
    if (!mstField) return;
    for (const std::string& id : zddh_getAvailableMineAll(mstField.get(), time_t(serverTimestamp))) {
      // Only fields bound to a weekday enter the set. Other open fields reach the event list
      // through the term of their planet.
      if (!mstField->getFieldData()->getVal(id, "曜日").empty()) availableYoubiFieldIdSets.insert(id);
    }
  });
  // Cleared first, or entering the scene again would list every field twice. getEventPlanetIds and
  // the event badge both read this index.
  fieldIdsByCategory.clear();
  if (mstField && mstField->getFieldData()) {
    for (const QMCSVData::Row& row : mstField->getFieldData()->getDataAll())
      fieldIdsByCategory[rowValue(row, "カテゴリID")].push_back(rowValue(row, "id"));
  }
  drawGMenuMineBadge();
}

std::vector<std::string> ZDSceneHome::getEventPlanetIds() {
  std::vector<std::string> ids;
  if (!mstField) return ids;
  // A planet open by term and by weekday must appear once, because the position in this list
  // becomes the place on the screen.
  auto add = [&ids](const std::string& id) {
    if (!contains(ids, id)) ids.push_back(id);
  };
  const std::vector<QMCSVData::Row>& events = mstField->getCategories("event");
  for (const QMCSVData::Row& row : events) {
    const std::string id = rowValue(row, "id");
    auto kind = termData.find("planet");
    // A missing term, or one without both ends, does not close the planet. The weekday pass below
    // can still add it.
    if (kind == termData.end()) continue;
    auto term = kind->second.find(id);
    if (term == kind->second.end()) continue;
    auto start = term->second.find("start_time");
    auto end = term->second.find("end_time");
    if (start == term->second.end() || end == term->second.end() || start->second.empty() || end->second.empty())
      continue;
    // Open from the moment the start has passed until the end has passed.
    if (qm_isOlderThanNow(zdsh_datetimeToYYYYMMDDHHMISS(start->second)) &&
        !qm_isOlderThanNow(zdsh_datetimeToYYYYMMDDHHMISS(end->second)))
      add(id);
  }
  // Second pass, so planets open only by weekday stand behind those open by term. One open field
  // is enough.
  for (const QMCSVData::Row& row : events) {
    const std::string id = rowValue(row, "id");
    // A category without fields gets an empty entry from this lookup, and the loop simply finds
    // nothing.
    for (const std::string& fieldId : fieldIdsByCategory[id]) {
      if (availableYoubiFieldIdSets.count(fieldId)) {
        add(id);
        break;
      }
    }
  }
  return ids;
}

void ZDSceneHome::drawPlanet(const std::string& kind) {
  QMAnalytics::logScreen("惑星選択");
  kit::ui::Widget* frame = zdsh_widget(widgetNameMap, kPlanetFrame);
  if (!frame || !mstField) return;
  ZDUserData* user = ZDUserData::getInstance();
  const int questLevel = user->getUserQuestLevel();
  const std::vector<std::string> shown = user->getData()->getArray("category_shown");
  auto wasShown = [&shown](const std::string& id) { return contains(shown, id); };
  QMCSVData* fields = mstField->getFieldData();
  auto fieldQuestLevel = [fields](const std::string& fieldId) {
    const std::string text = fields->getVal(fieldId, "QLv");
    return text.empty() ? kEventMissingQuestLevel : qm_stoir(text, kEventMissingQuestLevel);
  };

  // The event planets, and the badge counting each open one once.
  const std::vector<std::string> eventIds = getEventPlanetIds();
  // A set, because one planet may have several open fields: two open fields on one planet still
  // count as 1. A planet counts only with a field within the player's quest level.
  std::set<std::string> badgeIds;
  for (const std::string& id : eventIds) {
    for (const std::string& fieldId : fieldIdsByCategory[id]) {
      if (fieldQuestLevel(fieldId) <= questLevel) {
        badgeIds.insert(id);
        break;
      }
    }
  }
  for (const std::string& fieldId : availableYoubiFieldIdSets) {
    if (fieldQuestLevel(fieldId) <= questLevel) badgeIds.insert(fields->getVal(fieldId, "カテゴリID"));
  }
  if (kit::Node* badge = zdsh_widget(widgetNameMap, "g_planetselect_num_event")) {
    // Planets the player has already been shown drop out of the count.
    const int count = int(std::count_if(badgeIds.begin(), badgeIds.end(),
                                        [&wasShown](const std::string& id) { return !wasShown(id); }));
    zdsh_setupBadgeIcon(badge, count, false, badge->getPosition());
  }
  std::vector<std::string> battleIds;
  for (const QMCSVData::Row& row : mstField->getCategories("battle")) battleIds.push_back(rowValue(row, "id"));
  drawBattleBadge(battleIds);

  // The models and the list.
  kit::ui::Widget* even = zdsh_widget(widgetNameMap, "g_mine_planet_model_even");
  kit::ui::Widget* odd = zdsh_widget(widgetNameMap, "g_mine_planet_model_odd");
  // The positions of the two models give the start and the spacing of the planets. The models
  // themselves are only hidden and serve as templates for later drawings.
  const kit::Vec2 e = even ? even->getPosition() : kit::Vec2();
  const kit::Vec2 o = odd ? odd->getPosition() : kit::Vec2();
  qm_safeSetVisible(even, false);
  qm_safeSetVisible(odd, false);
  // Collected first, because removing a child while walking through the children would change the
  // list under the loop. The prefix spares the models and the other children of the frame.
  std::vector<kit::Node*> old;
  for (kit::Node* child : frame->getChildren())
    if (child->getName().rfind("elm_", 0) == 0) old.push_back(child);
  for (kit::Node* child : old) child->removeFromParent();

  std::vector<std::string> list;
  if (kind == "event") {
    // Only planets open right now. The other kinds list all their categories and show closed ones
    // with a lock.
    list = eventIds;
  } else {
    for (const QMCSVData::Row& row : mstField->getCategories(kind)) list.push_back(rowValue(row, "id"));
  }
  const char* const detailWidgets[] = {"g_planet_arrow_left", "g_planet_arrow_right", "g_mine_detailframe",
                                       "g_stso_mine_btn_ok"};
  for (const char* name : detailWidgets) qm_safeSetVisible(zdsh_widget(widgetNameMap, name), !list.empty());
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_mine_message"), list.empty());

  if (!list.empty() && even) {
    std::unordered_map<std::string, kit::ui::Widget*> planets;
    std::unordered_set<std::string> unlocked;
    std::unordered_map<std::string, int> positions;
    bool unlockFaded = false;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string& id = list[i];
      // The planet has a quest level of its own, apart from those of its fields. A missing value
      // counts as 0.
      const bool isOpen = questLevel >= qm_stoir(mstField->getCategoryData()->getVal(id, "QLv"), 0);
      kit::ui::Widget* planet = even->clone();
      if (!planet) continue;
      planet->setName("elm_" + qm_itos(int(i)));
      zdsh_setPlanetImage(planet, id);
      const float step = o.x - e.x;
      // Planets alternate between the heights of the two models and advance by one step each. With
      // e.x = 100 and o.x = 250 the step is 150, and the first four stand at 100, 250, 400 and
      // 550.
      planet->setPosition(i % 2 ? kit::Vec2(o.x + 2 * step * float(i / 2), o.y)
                                : kit::Vec2(e.x + 2 * step * float(i / 2), e.y));
      if (!isOpen && id != kUnlockPlanet) addLockOverlay(planet, nullptr);
      if (kit::Node* mark = planet->getChildByName("new")) {
        mark->stopAllActions();
        mark->setVisible(false);
        // These kinds mark whatever the player has not been shown yet. Normal planets are marked
        // only after a rise in level, when newQuestLevel is set.
        if (kind == "beta" || kind == "event" || kind == "battle") {
          if (!wasShown(id)) blinkForever(mark, 1);
        } else if (kind == "normal" && !newQuestLevel.empty()) {
          const std::vector<QMCSVData::Row>& planetFields = mstField->getListByCategoryId(id);
          bool anyMatch = false;
          for (const QMCSVData::Row& row : planetFields)
            anyMatch = anyMatch || rowValue(row, "QLv") == newQuestLevel;
          // The first field tells whether the whole planet has just opened, any other match only
          // that it gained a field. At level "12", fields of 12 and 15 fade the lock and blink the
          // mark, while 8 and 12 only blink it.
          const bool firstMatches =
              planetFields.empty() || rowValue(planetFields.front(), "QLv") == newQuestLevel;
          if (firstMatches && !unlockAnimatedCategoryIds.count(id)) {
            // This lock is put on just to be seen fading: it waits 0.7 seconds and then fades
            // within one second.
            kit::Sprite* lock = nullptr;
            addLockOverlay(planet, &lock);
            if (lock)
              lock->runAction(kit::Sequence::create(kit::DelayTime::create(0.7f), kit::FadeOut::create(1)));
            // Remembered so that the fade plays once for each planet and not at every redraw.
            unlockAnimatedCategoryIds.insert(id);
            unlockFaded = true;
          }
          if (anyMatch) blinkForever(mark, 1);
        }
      }
      // The node name only carries the index, so setPlayerPositionOnPlanet finds the planet by
      // this value.
      planet->addChild(QMValueNode::create("categoryId", id));
      planet->setVisible(true);
      frame->addChild(planet);
      // Leaving it out of the map is what makes this planet ignore taps.
      if (id != kUnlockPlanet) planets[id] = planet;
      if (isOpen) unlocked.insert(id);
      positions[id] = int(i);
    }
    // Timed to the start of the fade, and played once however many planets open together.
    if (unlockFaded) qm_delay(0.7f, whileAlive([] { zdsh_playSE("SE_302"); }), this);

    const float winWidth = kit::Director::getInstance()->getWinSize().width;
    // The last planet gets the same margin as the first: e.x = 100, a step of 150 and four planets
    // give 200 + 450 = 650. The width never falls below the window, and the list is not empty
    // here, so size() - 1 is sound.
    const float contentWidth =
        std::max(2 * e.x + (o.x - e.x) * float(list.size() - 1), winWidth);
    frame->setContentSize(kit::Size(contentWidth, frame->getContentSize().height));
    // Half of what the window has beyond 540 goes to the left: a window of 640 gives -50.
    frame->setPositionX((540 - winWidth) / 2);

    // The former director must go, because its onTap still holds the planets removed above. The
    // new one is set up only after the frame has its final size.
    frame->removeChildByName("smd");
    QMScrollMotionDirector* director = QMScrollMotionDirector::create();
    director->setup(frame, QMScrollMotionDirector::HORIZONTAL, kit::Size(winWidth, frame->getContentSize().height));
    director->setName("smd");
    frame->addChild(director);
    kit::ui::Widget* left = zdsh_widget(widgetNameMap, "g_planet_arrow_left");
    kit::ui::Widget* right = zdsh_widget(widgetNameMap, "g_planet_arrow_right");
    // The maps are copied into the callback, since the locals end with this drawing. Their planet
    // pointers stay valid until the next drawing replaces planets and director together.
    director->onTap = [this, planets, unlocked](const kit::Vec2& point) {
      for (const auto& [id, planet] : planets) {
        if (!qm_hitTestWithScreenPos(planet, point)) continue;
        QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
        if (unlocked.count(id)) {
          drawPlanetDetail(id);
          setPlayerPositionOnPlanet(id);
        } else {
          // A locked planet answers with a message and leaves the selection alone.
          zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s146"), std::function<void()>());
        }
      }
    };
    director->onMove = [director, left, right] {
      qm_safeSetVisible(left, !director->isLeftEnd());
      qm_safeSetVisible(right, !director->isRightEnd());
    };
    // The arrows follow the real window edges: with a window of 640 the left one stands at -20 and
    // the right one at 560.
    const float overhang = (winWidth - 540) / 2;
    if (left) left->setPositionX(30 - overhang);
    if (right) right->setPositionX(winWidth - overhang - 30);
    for (kit::ui::Widget* arrow : {left, right}) {
      if (!arrow) continue;
      arrow->stopAllActions();
      arrow->setOpacity(255);
      arrow->runAction(kit::RepeatForever::create(
          kit::Sequence::create(kit::FadeOut::create(2), kit::FadeIn::create(2))));
    }
    qm_safeSetVisible(left, !director->isLeftEnd());
    qm_safeSetVisible(right, !director->isRightEnd());

    // "101" is the start for the normal kind; the other kinds start with their first planet.
    std::string selected = "101";
    if (kind == "beta" || kind == "event" || kind == "battle") selected = list.front();
    const std::string lastField = QMUserConfig::getInstance()->getString(lastFieldKey(kind));
    const std::string lastPlanet = lastField.empty() ? std::string() : fields->getVal(lastField, "カテゴリID");
    // The planet of the field last visited wins, but only while it is in the list. An event planet
    // that has closed falls back to the default.
    if (!lastPlanet.empty() && contains(list, lastPlanet)) selected = lastPlanet;
    drawPlanetDetail(selected);
    qm_safeSetVisible(playerArmature, false);
    // Must precede the placing, which computes the position in the coordinates of the figure's
    // parent.
    zdmine_moveFigureInto(playerArmature, frame);
    setPlayerPositionOnPlanet(selected);
    auto at = positions.find(selected);
    // Scrolls the chosen planet towards x = 270 without passing either end. With window 640,
    // content 1550 and step 150, planet 4 gives 270 - 600 = -330, planet 9 would give -1080 and is
    // held at -910, and planet 0 stays at 0.
    const float position = at == positions.end() ? 0 : float(at->second);
    frame->setPositionX(frame->getPositionX() +
                        std::min(0.0f, std::max(winWidth - contentWidth, 270 - position * (o.x - e.x))));
  } else {
    qm_safeSetVisible(playerArmature, false);
  }

  // The kind tabs.
  const std::pair<const char*, const char*> tabs[] = {{"g_stso_home_mine_btn_normal", "normal"},
                                                      {"g_stso_home_mine_btn_beta", "beta"},
                                                      {"g_stso_home_mine_btn_boss", "battle"},
                                                      {"g_stso_home_mine_btn_event", "event"}};
  for (const auto& [name, tabKind] : tabs) {
    kit::ui::Widget* tab = zdsh_widget(widgetNameMap, name);
    if (!tab) continue;
    const bool current = kind == tabKind;
    tab->setHighlighted(current);
    // The current tab takes no touch, so it cannot start a switch to itself.
    tab->setTouchEnabled(!current);
    // A structured binding cannot be captured by a lambda before C++20, hence the named copy.
    const std::string next = tabKind;
    qm_setTouchBeganCallback(tab, [this, next] {
      // The check plays its own sound and shows the reason, so a refusal needs nothing more here.
      if (next == "battle" && !battleTabAllowed()) return;
      switchPlanetKind(next);
    });
  }
}

bool ZDSceneHome::battleTabAllowed() {
  ZDUserData* user = ZDUserData::getInstance();
  const int questLevel = user->getUserQuestLevel();
  bool fullParty = true;
  // A slot counts as empty when its id is blank or "0", and one empty slot spoils the party.
  for (const std::string& id : user->getCurrentPetSetIds()) fullParty = fullParty && !id.empty() && id != "0";
  // Once the tutorial is finished, neither level nor party is asked again.
  if (user->isFlag("tutorial_home_battle_finished") || (questLevel >= kBattleQuestLevel && fullParty)) {
    zdsh_playSE("SE_001");
    return true;
  }
  zdsh_playSE("SE_002");
  // The second box is only for players who have the level and enough pets, and so lack nothing but
  // a filled party.
  const bool advise = questLevel >= kBattleQuestLevel &&
                      int(user->getUserPetIdsAll().size()) >= ZDGameCommon::MAX_NUM_FOR_FIELD_PET - 1;
  // The advice follows once the first box has gone.
  zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s167"), zdsh_MessageBoxCloseCallback([this, advise](bool) {
                        if (advise)
                          zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s168"), std::function<void()>());
                      }));
  return false;
}

void ZDSceneHome::switchPlanetKind(const std::string& kind) {
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
  // Touches stay blocked through both motions, and the filter goes when the new list has arrived.
  // The list is redrawn between leaving and arriving, so the exchange is not seen.
  showWidget(zdtool_page(this, kTouchFilter), "タッチフィルタ出現");
  // Stored before the motions start, so the choice is kept even if the scene is left during them.
  QMUserConfig::getInstance()->setString("last_field_type", kind);
  qm_playAndSafeStop(UIFILE, "惑星リスト消える", whileAlive([this, kind] {
                       drawPlanet(kind);
                       qm_playAndSafeStop(UIFILE, "惑星リスト出現", whileAlive([this, kind] {
                                            hideWidget(zdtool_page(this, kTouchFilter), "タッチフィルタ消える");
                                            if (kind == "event") doTutorialEventPlanetIfNeeded();
                                          }));
                     }));
}

void ZDSceneHome::drawBattleBadge(const std::vector<std::string>& categoryIds) {
  kit::Node* badge = zdsh_widget(widgetNameMap, "g_planetselect_num_boss");
  if (!badge) return;
  ZDUserData* user = ZDUserData::getInstance();
  int count = 0;
  // Players with too few pets get a count of 0, however many battle planets are new to them.
  if (int(user->getUserPetIdsAll().size()) >= ZDGameCommon::MAX_NUM_FOR_FIELD_PET - 1) {
    const std::vector<std::string> shown = user->getData()->getArray("category_shown");
    for (const std::string& id : categoryIds) count += contains(shown, id) ? 0 : 1;
  }
  zdsh_setupBadgeIcon(badge, count, false, badge->getPosition());
}

void ZDSceneHome::drawPlanetDetail(const std::string& categoryId) {
  const std::string name = mstField ? mstField->getCategoryData()->getVal(categoryId, "名前") : std::string();
  kit::Node* label = zdsh_widget(widgetNameMap, "g_stso_planet_planetname");
  // The name may sit on a button or on a plain text node, and each takes its text in a different
  // way.
  if (auto* button = dynamic_cast<kit::ui::Button*>(label))
    button->setTitleText(name);
  else
    zdsh_setNodeText(label, name);
  drawFoundedOfPlanet(categoryId);
  // Bound again at each selection, so the button confirms the planet whose detail was drawn last.
  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_mine_btn_ok"), [this, categoryId] {
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_PLANET_CONFIRMED");
    showWidget(zdtool_page(this, kTouchFilter), "タッチフィルタ出現");
    // The fields are drawn before their frame becomes visible, so the fields of another planet are
    // not seen.
    drawField(categoryId, {}, false);
    // Both motions run side by side. The planet frame is hidden when its own motion ends, and
    // touches return when the field list has arrived.
    qm_playAndSafeStop(UIFILE, "惑星リスト消える", whileAlive([this] {
                         qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_planetselect_frame"), false);
                       }));
    qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_mineselect_frame"), true);
    qm_playAndSafeStop(UIFILE, "鉱山リスト出現", whileAlive([this] {
                         hideWidget(zdtool_page(this, kTouchFilter), "タッチフィルタ消える");
                         QMGameEvent::getInstance()->sendEvent("GAME_EVENT_SHOW_FIELDS_FINISHED");
                       }));
  });
}

void ZDSceneHome::setPlayerPositionOnPlanet(const std::string& categoryId) {
  // Hidden first, so an id without a planet on the screen leaves no figure standing at the former
  // one.
  qm_safeSetVisible(playerArmature, false);
  kit::Node* frame = zdsh_widget(widgetNameMap, kPlanetFrame);
  if (!frame || !playerArmature) return;
  for (kit::Node* child : frame->getChildren()) {
    if (child->getName().rfind("elm_", 0) != 0) continue;
    if (QMValueNode::getStringFromNode(child, "categoryId") != categoryId) continue;
    // Planet and figure may have different parents, so the position goes through world
    // coordinates. The figure then stands 35 below the planet's position.
    const kit::Vec2 world = child->getParent()->convertToWorldSpace(child->getPosition());
    const kit::Vec2 local = playerArmature->getParent()->convertToNodeSpace(world);
    playerArmature->setPosition(kit::Vec2(local.x, local.y - 35));
    playerArmature->setVisible(true);
    return;
  }
}

void ZDSceneHome::drawMineBg(const std::string& mode, const std::string& variant, bool animate) {
  kit::ui::Widget* skyPage = zdtool_page(this, "bgimg_mine");
  kit::ui::Widget* landPage = zdtool_page(this, "bgimg_land");
  kit::Node* land = landPage ? landPage->getChildByName("land") : nullptr;
  kit::Node* effectHolder = zdsh_widget(widgetNameMap, "g_planetselect_effect");
  // The variant becomes part of the file name: "a" gives img_bg_sky_a.png, an empty variant gives
  // img_bg_sky.png.
  const std::string suffix = variant.empty() ? std::string() : "_" + variant;
  auto setPicture = [](kit::Node* node, const std::string& name) {
    // Nodes that are no image views keep their picture. A null node fails this test as well.
    if (dynamic_cast<kit::ui::ImageView*>(node))
      zdsh_setImage(node, name + ".png", kit::ui::ImageView::TextureResType::LOCAL, false);
  };
  auto showEffect = [&] {
    if (variant.empty() || !effectHolder) return;
    // The former effect goes first, so two variants never run on top of each other.
    effectHolder->removeChildByName("effect");
    if (kit::ParticleSystem* effect = zdsh_createParticle("mine_effect_" + variant + ".plist")) {
      effect->setPosition(kit::Vec2(320, 960));
      effect->setName("effect");
      effectHolder->addChild(effect);
    }
  };
  if (mode == "show") {
    // Both pointers are cast to one type because the braced list needs a single element type.
    for (kit::Node* node : {static_cast<kit::Node*>(skyPage), land}) {
      if (!node) continue;
      // A fade-out started by "hide" ends by hiding the node. Left running, it would blank the
      // background that is being shown here.
      node->stopAllActions();
      setPicture(node, node == land ? "img_bg_land" + suffix : "img_bg_sky" + suffix);
      node->setVisible(true);
      node->setPosition(node == land ? kit::Vec2(270, 163) : kit::Vec2(270, 480));
      // Lets the children of the land fade together with it.
      if (node == land) node->setCascadeOpacityEnabled(true);
      node->setOpacity(animate ? 0 : 255);
      if (animate) node->runAction(kit::FadeIn::create(0.3f));
    }
    showEffect();
  } else if (mode == "hide") {
    for (kit::Node* node : {static_cast<kit::Node*>(skyPage), land}) {
      if (!node) continue;
      node->setCascadeOpacityEnabled(true);
      node->stopAllActions();
      // The node is hidden only after the fade has finished, so the picture does not vanish at
      // once.
      node->runAction(kit::Sequence::create(kit::FadeOut::create(0.3f), kit::Hide::create()));
    }
    if (effectHolder) effectHolder->removeChildByName("effect");
  } else if (mode == "detail") {
    // In the detail the sky stays where "show" puts it and only the land moves.
    if (skyPage) {
      skyPage->stopAllActions();
      setPicture(skyPage, "img_bg_sky" + suffix);
      skyPage->setVisible(true);
      skyPage->setOpacity(255);
      skyPage->setPosition(kit::Vec2(270, 480));
    }
    if (land) {
      land->stopAllActions();
      setPicture(land, "img_bg_land" + suffix);
      land->setVisible(true);
      land->setOpacity(255);
      land->setCascadeOpacityEnabled(true);
      // The move is relative, so it expects the land at its "show" height: from 163 it rises by
      // 514 to 677, next to the 678 set without animation.
      if (animate)
        land->runAction(kit::EaseCubicActionOut::create(kit::MoveBy::create(0.3f, kit::Vec2(0, 514))));
      else
        land->setPosition(kit::Vec2(270, 678));
    }
    showEffect();
  }
}
