#pragma once
// Fixture for the quest screens: the home of the sample game data (its quest
// tables, daily table and quest pages) entered with the texts the screens
// show as their ids, the events they send recorded, and lookups of the
// rows they draw.
#include <string>
#include <vector>

#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {

class QuestScreensTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    loadIdTexts({"s013", "s003", "s151", "s024", "s025", "s004", "s012", "s106", "s022", "s023", "s060", "s119", "s120", "s125", "s035", "s044", "s032", "s037",
                 "s107", "s065"});
    QMGameParameter::createInstance("", (sampleGameDir() / "GameParameter.csv").string(), "");
    QMUserConfig::createInstance((sampleGameDir() / "DefaultUserConfig.json").string(),
                                 (tempDir() / "UserConfig.json").string(), "", "");
    for (const char* name :
         {"GAME_EVENT_BTN_OK", "GAME_EVENT_BTN_CANCEL", "GAME_EVENT_QUEST_SELECTED", "GAME_EVENT_DID_DELIVERY",
          "GAME_EVENT_DELIVERY_FINISHED", "GAME_EVENT_HIDE_QUEST_LIST", "GAME_EVENT_NEW_UNLOCK_QUEST",
          "GAME_EVENT_QUEST_CLEAR_ICON", "GAME_EVENT_GET_REWARD", "GAME_EVENT_EXTEND_DAILY_QUEST",
          "GAME_EVENT_DAILY_GET_REWARD_FINISHED"}) {
      QMGameEvent::getInstance()->addListener(name, "QuestScreensTest", [this, name](void* data) {
        std::string event = name;
        if (data) event += std::string(":") + static_cast<const char*>(data);
        events.push_back(event);
      });
    }
  }

  // Enters the home after the document's members were set, on a server
  // time of now.
  void enter(const std::string& json) {
    ZDSceneHome::serverTimestamp = now();
    document(json);
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(1);  // the entry's touch filter goes
    home->pageMap["クエスト"]->setVisible(true);
  }

  kit::ui::Widget* widget(const std::string& name) const { return zdsh_widget(home->widgetNameMap, name); }
  kit::ui::ListView* list(const std::string& name) const {
    return zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, name);
  }
  static std::string text(kit::Node* node, const std::string& name) { return descendantText(node, name); }
  static bool shown(kit::Node* node, const std::string& name) {
    kit::Node* child = findDescendant(node, name);
    return child && child->isVisible();
  }
  // Taps the list's row of the index through its scroll director.
  void tapRow(const std::string& listName, size_t index) {
    kit::ui::ListView* rows = list(listName);
    ASSERT_NE(rows, nullptr);
    auto* director = rows->getChildByName<QMScrollMotionDirector>("smd");
    ASSERT_NE(director, nullptr);
    ASSERT_LT(index, rows->getItems().size());
    director->onTap(rows->getItem(index)->convertToWorldSpace(kit::Vec2(5, 5)));
  }
  // Taps the named child of the list's row through the list's director.
  void tapRowChild(const std::string& listName, size_t index, const std::string& child) {
    kit::ui::ListView* rows = list(listName);
    ASSERT_NE(rows, nullptr);
    auto* director = rows->getChildByName<QMScrollMotionDirector>("smd");
    ASSERT_NE(director, nullptr);
    ASSERT_LT(index, rows->getItems().size());
    kit::Node* target = rows->getItem(index)->getChildByName(child);
    ASSERT_NE(target, nullptr) << child;
    director->onTap(target->convertToWorldSpace(kit::Vec2(5, 5)));
  }
  // Taps the reward windows away; their names and counts.
  std::vector<std::string> takeRewards() {
    std::vector<std::string> names;
    advance(0.3);  // the window's opening
    for (int i = 0; i < 10 && widget("g_reward_window")->isVisible(); ++i) {
      names.push_back(text(widget("g_reward_window_panel"), "name") + "|" +
                      text(widget("g_reward_window_panel"), "num"));
      tap(widget("g_reward_window_bg"));
      advance(0.5);
    }
    return names;
  }
  void confirmUse(bool ok = true) {
    tap(widget(ok ? "g_stso_home_useitem_btn_ok" : "g_stso_home_useitem_btn_cancel"));
    advance(0.3);
  }
  bool sent(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }

  ZDSceneHome* home = nullptr;
  std::vector<std::string> events;
};

}  // namespace qmtest
