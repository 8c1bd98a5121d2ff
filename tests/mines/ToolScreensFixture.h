#pragma once
// Fixture for the tool screens: the home of the sample game data with the
// tool page shown, a player owning four tools and the texts the screens
// show as their ids, and the taps of the two lists.
#include <string>
#include <vector>

#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/services/QMUserConfig.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/ui/ListView.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {

class ToolScreensTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    loadIdTexts({"s013", "s023", "s080", "s081", "s082", "s083", "s084", "s085", "s261", "s262", "s267", "s268", "s269", "s270",
                 "s322", "s323", "s400", "s004"});
    QMGameParameter::createInstance("", (sampleGameDir() / "GameParameter.csv").string(), "");
    QMUserConfig::createInstance((sampleGameDir() / "DefaultUserConfig.json").string(),
                                 (tempDir() / "UserConfig.json").string(), "", "");
    // The marks and icons the rows show.
    kit::Texture2D* texture = kit::Texture2D::create("tool_marks.png", kit::Size(16, 1));
    int x = 0;
    for (const char* name : {"img_ic_helper.png", "img_ic_ts_power2.png", "img_ic_ps_power2.png", "space1x1.png"})
      kit::SpriteFrameCache::getInstance()->addSpriteFrame(
          kit::SpriteFrame::create(texture, kit::Rect(float(x++), 0, 1, 1)), name);
    for (const char* name : {"GAME_EVENT_BTN_OK", "GAME_EVENT_BTN_CANCEL"})
      QMGameEvent::getInstance()->addListener(name, "ToolScreensTest", [this, name](void*) { events.push_back(name); });
    document(R"({"tools":["7010","8010","9010","7020"],"toolSets":["7010","8010","","9010"],"toolLv":{"8010":"2"}})");
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(1);  // the entry's touch filter goes
    home->pageMap["採掘具選択"]->setVisible(true);
  }

  kit::ui::ListView* list(const std::string& name) const {
    return zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, name);
  }
  // Taps the list at its row of the index (or below its last row) through
  // its scroll director, as a tap that is no drag reaches it.
  void tapRow(const std::string& listName, size_t index) {
    kit::ui::ListView* rows = list(listName);
    ASSERT_NE(rows, nullptr);
    auto* director = rows->getChildByName<QMScrollMotionDirector>("smd");
    ASSERT_NE(director, nullptr);
    kit::Vec2 point(-500, -500);
    if (index < rows->getItems().size()) point = rows->getItem(index)->convertToWorldSpace(kit::Vec2(5, 5));
    director->onTap(point);
  }
  // The tool ids of the tool list's rows shown, in order.
  std::vector<std::string> shownToolRows() const {
    std::vector<std::string> names;
    for (kit::ui::Widget* item : list("g_home_toollist_list")->getItems())
      if (item->isVisible()) names.push_back(text(item, "name"));
    return names;
  }
  // The text of the node's first descendant of the name.
  static std::string text(kit::Node* node, const std::string& name) { return descendantText(node, name); }
  static kit::Node* find(kit::Node* node, const std::string& name) { return findDescendant(node, name); }
  std::string widgetText(const std::string& name) const {
    auto* label = zdsh_widgetAs<kit::ui::Text>(home->widgetNameMap, name);
    return label ? label->getString() : "(no text " + name + ")";
  }
  std::vector<std::string> toolSet() { return user->getToolSetIds(0); }

  ZDSceneHome* home = nullptr;
  std::vector<std::string> events;
};

}  // namespace qmtest
