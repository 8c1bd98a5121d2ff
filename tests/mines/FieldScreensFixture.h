#pragma once
// Fixture for the field screen: the tool screens' home with the field and
// planet tables of tests/fixtures/mines/ in place of the sample's (a
// collection planet, a time-attack field, a battle field with its boss, an
// event planet, a beta planet of many minerals and a planet locked by its
// only field), the texts the screens show as their ids, and the helpers that
// read its rows.
#include <string>
#include <vector>

#include "ToolScreensFixture.h"
#include "data/ZDPlayData.h"
#include "foundation/ui/QMValueNode.h"
#include "kit/ui/ListView.h"
#include "platform/HostJavaSide.h"

namespace qmtest {

class FieldScreensTest : public ToolScreensTest {
 protected:
  void SetUp() override {
    for (const char* name : {"MstField.csv", "MstFieldCategory.csv"})
      extraEntries.push_back({name, readFile(fixturesDir() / "mines" / name)});
    ToolScreensTest::SetUp();
    loadIdTexts({"s001", "s013", "s024", "s030", "s035", "s060", "s076", "s077", "s078", "s104", "s105", "s109",
                 "s117", "s118", "s121", "s155", "s234", "s236", "s258", "s288", "s004", "s020"},
                {{"s259", "捕獲__n__"}, {"s286", "名声__n__"}, {"s287", "__n__秒"}});
    ZDSceneHome::termData.clear();
    ZDSceneHome::currentSelectedVisitorHelerData.clear();
    home->pageMap["採掘具選択"]->setVisible(false);
    home->pageMap["採掘"]->setVisible(true);
  }
  void TearDown() override {
    ZDSceneHome::termData.clear();
    ZDSceneHome::currentSelectedVisitorHelerData.clear();
    ToolScreensTest::TearDown();
  }

  kit::ui::ListView* fieldList() const { return list("g_home_list_mine"); }
  std::vector<std::string> fieldRows() const {
    std::vector<std::string> ids;
    for (kit::ui::Widget* row : fieldList()->getItems()) ids.push_back(QMValueNode::getStringFromNode(row, "fieldId"));
    return ids;
  }
  kit::ui::Widget* fieldRow(const std::string& fieldId) const {
    for (kit::ui::Widget* row : fieldList()->getItems())
      if (QMValueNode::getStringFromNode(row, "fieldId") == fieldId) return row;
    return nullptr;
  }
  kit::ui::Widget* widget(const std::string& name) const { return zdsh_widget(home->widgetNameMap, name); }
  bool shown(const std::string& name) const { return widget(name) && widget(name)->isVisible(); }
  // The mineral names of a two-cell list, row by row.
  std::vector<std::string> mineralNames(const std::string& listName) const {
    std::vector<std::string> names;
    for (kit::ui::Widget* line : list(listName)->getItems())
      for (kit::Node* cell : line->getChildren())
        if (auto* name = cell->getChildByName<kit::ui::Text>("name")) names.push_back(name->getString());
    return names;
  }
  static std::vector<std::vector<std::string>> notifications() {
    std::vector<std::vector<std::string>> calls;
    for (const auto& call : qmhost::recordedCalls("QMPlatformUtils", "setNotification")) calls.push_back(call.args);
    return calls;
  }
};

}  // namespace qmtest
