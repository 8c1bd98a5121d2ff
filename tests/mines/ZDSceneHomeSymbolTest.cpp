/*
 * Tests the statues of the home scene, from the mined totals that make one available to the page
 * with its details. drawSymbols() turns the player document into a grid of pictures and registers
 * a tap handler for each; the tests find the statues through the names of those handlers. Running
 * the handler of a wrapped statue builds it, which changes the stored symbols, the score and the
 * titles, and may start the title effect. A statue id is the mineral id followed by a two-digit
 * level, so 10003 is mineral 100 at level 3, while an item id is the mineral id followed by one
 * digit for the quality.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "kit/armature/Armature.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Text.h"
#include "mines/ZDSymbolRules.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {
namespace {

// Seven ores (100 to 106), a strengthening stone and a jewel that own no
// place; statues worth 1,200 / 3,000 / 6,000 for copper and 1,500 / 4,000 /
// 8,000 for iron, so that copper's first statue lifts the sample's titles
// (0, 1,000, 5,000) from the first to the second.
class ZDSceneHomeSymbolTest : public HomeSceneTest {
 protected:
  // The tables are added before the base SetUp, and the texts and the player before enterHome(),
  // so that the scene finds them when it starts. Texts given by id alone read as that id, which is
  // why "s066" and "s067" turn up in expected values.
  void SetUp() override {
    extraEntries.push_back({"MstBlock.csv", "id,名前\n100,銅\n101,鉄\n102,銀\n103,金\n104,錫\n105,鉛\n106,白金\n190,強化石\n200,ルビー\n"});
    extraEntries.push_back({"MstSymbol.csv", "id,名前,Score_Lv1,Score_Lv2,Score_Lv3\n100,銅,1200,3000,6000\n101,鉄,1500,4000\n"});
    HomeSceneTest::SetUp();
    loadIdTexts({"s066", "s067", "s004"},
                {{"s233", "__name__（なし）"}, {"s237", "__name__のつるはし"}, {"s238", "__name__のフォーク"},
                 {"s239", "__name__のスプーン"}});
    registerPlayer();
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(1);
  }

  kit::Node* frame() const { return zdsh_widget(home->widgetNameMap, "g_home_symbolframe"); }
  kit::Node* detail() const { return zdsh_widget(home->widgetNameMap, "g_symboldetail_frame"); }
  // Gives "(none)" when the child is missing or is no text, so a wrong name fails a comparison
  // instead of crashing.
  std::string detailText(const std::string& name) const {
    auto* label = dynamic_cast<kit::ui::Text*>(detail()->getChildByName(name));
    return label ? label->getString() : "(none)";
  }
  bool detailShown(const std::string& name) const { return detail()->getChildByName(name)->isVisible(); }
  // The statue handlers by name, sorted.
  std::vector<std::string> statueHandlers() const {
    std::vector<std::string> names;
    for (const auto& entry : home->tapHandlers)
      if (qm_startsWith("constSymbol", entry.first) || qm_startsWith("kouseki", entry.first)) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
  }
  // An entry pairs the tapped node with its callback; the tests use first for the node and call
  // second() to act as the tap.
  kit::Node* handlerNode(const std::string& name) const { return home->tapHandlers.at(name).first; }
  std::string pictureOf(const std::string& handler) const {
    auto* image = dynamic_cast<kit::ui::ImageView*>(handlerNode(handler));
    return image ? image->getTextureFile() : "(none)";
  }
  bool pageShown(const std::string& name) const { return home->pageMap.at(name)->isVisible(); }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeSymbolTest, TheMineralTotalDecidesWhatWaitsWrapped) {
  struct Case {
    const char* total;
    const char* built;
    std::vector<std::string> handlers;
    size_t wrappings;
  } cases[] = {
      {"1999", "{}", {"kouseki100"}, 0},
      {"2000", "{}", {"constSymbol10001"}, 1},
      {"50000", "{}", {"constSymbol10003"}, 1},
      {"12000", R"({"10001":"1"})", {"constSymbol10002"}, 1},
      {"12000", R"({"10002":"1"})", {"kouseki100"}, 0},
  };
  // The highest level the total reaches is offered, unless that level is built: 50000 goes
  // straight to level 3, and 12000 offers level 2 while only level 1 stands. With level 2 built,
  // 12000 is too little for the next, so the plain picture remains. 1999 falls one short of level
  // 1.
  for (const Case& c : cases) {
    document(std::string(R"({"items":{"1000":"5"},"total_num":{"1000":")") + c.total + R"("},"symbols":)" + c.built +
             "}");
    home->drawSymbols();
    EXPECT_EQ(statueHandlers(), c.handlers) << c.total << " " << c.built;
    size_t wrappings = 0;
    for (kit::Node* child : frame()->getChildren())
      if (child->getName() == "Effect_Symbol") ++wrappings;
    EXPECT_EQ(wrappings, c.wrappings) << c.total << " " << c.built;
  }
  // The totals of the three qualities add up.
  document(R"({"items":{},"total_num":{"1000":"1000","1001":"600","1002":"400"},"symbols":{}})");
  // 1000 + 600 + 400 gives exactly the 2000 that level 1 needs. The wrapped picture is already
  // that of the level to be built.
  home->drawSymbols();
  EXPECT_EQ(statueHandlers(), std::vector<std::string>{"constSymbol10001"});
  EXPECT_EQ(pictureOf("constSymbol10001"), "symbol10001.png");
}

TEST_F(ZDSceneHomeSymbolTest, EveryOreKeepsItsPlaceDrawnOrNot) {
  // Only 100 and 105 were ever owned (105 in quality 2); 106 holds a statue.
  document(R"({"items":{"1000":"1","1052":"3"},"total_num":{"1062":"2000"},"symbols":{}})");
  home->drawSymbols();
  EXPECT_EQ(statueHandlers(), (std::vector<std::string>{"constSymbol10601", "kouseki100", "kouseki105"}));
  struct Place {
    const char* handler;
    float x, y;
  } places[] = {{"kouseki100", 0, 0}, {"kouseki105", 0, -104}, {"constSymbol10601", 110, -104}};
  // The place follows from the ore's position in the table, five to a row, 110 apart across and
  // 104 down. 105 has index 5 and starts the second row at (0, -104); 106 has index 6 and stands
  // at (110, -104). Ores without a picture leave their gap.
  for (const Place& p : places) {
    EXPECT_FLOAT_EQ(handlerNode(p.handler)->getPositionX(), p.x) << p.handler;
    EXPECT_FLOAT_EQ(handlerNode(p.handler)->getPositionY(), p.y) << p.handler;
    EXPECT_FLOAT_EQ(handlerNode(p.handler)->getScale(), 0.5f) << p.handler;
  }
  // Level 0 of mineral 105: the quality of the owned item does not enter the picture's name.
  EXPECT_EQ(pictureOf("kouseki105"), "symbol10500.png");
  // A redraw replaces the grid and its handlers and keeps the others.
  home->tapHandlers["pit"] = {frame(), nullptr};
  document(R"({"items":{},"total_num":{},"symbols":{}})");
  home->drawSymbols();
  EXPECT_TRUE(statueHandlers().empty());
  EXPECT_TRUE(frame()->getChildren().empty());
  EXPECT_EQ(home->tapHandlers.count("pit"), 1u);
  // The entry was put in only for this check and has an empty callback, so it is taken out again.
  home->tapHandlers.erase("pit");
}

TEST_F(ZDSceneHomeSymbolTest, BuildingTheThirdLevelBuildsTheMissingOnesAndRaisesTheTitle) {
  document(R"({"items":{"1000":"5"},"total_num":{"1000":"50000"},"symbols":{},"titles":{}})");
  // Starting at 0 puts the player in the first title, so the 10200 points of all three levels
  // cross both later thresholds.
  user->setScore(0);
  home->drawSymbols();
  // Kept to show further down that building swaps the handler but leaves the same node in the
  // grid.
  kit::Node* image = handlerNode("constSymbol10003");
  home->tapHandlers.at("constSymbol10003").second();

  const std::string at = nowText();
  EXPECT_EQ(user->getSymbolData(), (std::unordered_map<std::string, std::string>{
                                       {"10001", at}, {"10002", at}, {"10003", at}}));
  EXPECT_EQ(user->getScore(), 1200 + 3000 + 6000);
  // Reads the store again from disk, so the count proves that building saved the symbols and did
  // not merely change them in memory.
  ASSERT_TRUE(openStore());
  EXPECT_EQ(store->getDictionary("symbols").size(), 3u) << "saved";
  EXPECT_EQ(user->getData()->getDictionary("titles").count("3"), 1u) << "the titles are updated at once";
  EXPECT_TRUE(pageShown("タッチフィルタ"));
  EXPECT_FALSE(pageShown("称号ランクアップ"));

  // From the next frame on the statue answers with its detail.
  frames(2);
  ASSERT_EQ(statueHandlers(), std::vector<std::string>{"constSymbol10003"});
  ASSERT_EQ(handlerNode("constSymbol10003"), image);
  // The same name now leads to the details instead of building a second time. The callback is
  // called directly, so the check does not depend on the touch filter still being shown.
  home->tapHandlers.at("constSymbol10003").second();
  advance(0.3);
  EXPECT_TRUE(pageShown("銅像詳細"));
  EXPECT_EQ(detailText("stso_name"), "大きな銅");

  advance(2.0);
  EXPECT_FALSE(pageShown("タッチフィルタ"));
  // Either page is accepted because the effect may or may not have ended by now; two seconds later
  // only the list will do.
  EXPECT_TRUE(pageShown("称号ランクアップ") || pageShown("称号リスト"));
  advance(2.0);
  EXPECT_TRUE(pageShown("称号リスト"));
  auto* score = dynamic_cast<kit::ui::Text*>(zdsh_widget(home->widgetNameMap, "g_stso_home_score"));
  EXPECT_EQ(score->getString(), "10200");
  // The wrapping may be gone or merely hidden after the effect; both pass.
  for (kit::Node* child : frame()->getChildren())
    if (child->getName() == "Effect_Symbol") {
      EXPECT_FALSE(child->isVisible()) << "unwrapped";
    }

  // The grid now shows the built statue.
  home->drawSymbols();
  EXPECT_EQ(statueHandlers(), std::vector<std::string>{"kouseki100"});
  EXPECT_EQ(pictureOf("kouseki100"), "symbol10003.png");
}

TEST_F(ZDSceneHomeSymbolTest, AStatueWithinTheSameTitleNeedsNoTouchFilter) {
  document(R"({"items":{"1000":"5"},"total_num":{"1000":"2000"},"symbols":{},"titles":{}})");
  user->setScore(1000);
  home->drawSymbols();
  home->tapHandlers.at("constSymbol10001").second();
  // The score is 1200 and not 2200: it is the sum of the built statues and replaces the 1000 set
  // above. Both values lie between 1000 and 5000, so the title stays the same and no effect
  // starts.
  EXPECT_EQ(user->getScore(), 1200);
  EXPECT_FALSE(pageShown("タッチフィルタ"));
  advance(3);
  EXPECT_FALSE(pageShown("称号ランクアップ"));
  EXPECT_FALSE(pageShown("称号リスト"));
}

TEST_F(ZDSceneHomeSymbolTest, TheDetailOfABuiltStatue) {
  // Built on 2023-11-15 in local time (UTC+9).
  document(R"({"total_num":{"1010":"2000","1011":"500"},"symbols":{"10101":")" + nowText() + R"("}})");
  // Both qualities count: 2000 + 500 = 2500, and the next level at 10000 leaves 7500 to mine. The
  // gain shown is the score of level 2. For iron only the first tool has texts; the rows of the
  // other two are blank, not "+0".
  home->drawSymbolDetail("10101");
  struct Text {
    const char* name;
    const char* text;
  } texts[] = {
      {"stso_name", "小さな鉄"}, {"score", "1500"}, {"date", "2023-11-15"}, {"next", "x10000"},
      {"required", "s067 x7500"}, {"score_gained", "4000s066"},
      {"c_tsuruhashi_label", "鉄のつるはし"}, {"c_tsuruhashi_per", "+5"},
      {"c_fork_label", ""}, {"c_fork_per", ""}, {"c_spoon_label", ""}, {"c_spoon_per", ""},
      {"next_tsuruhashi_label", "鉄のつるはし"}, {"next_tsuruhashi_per", "+10"}, {"next_fork_per", ""},
  };
  for (const Text& t : texts) EXPECT_EQ(detailText(t.name), t.text) << t.name;
  EXPECT_TRUE(detailShown("required"));
  EXPECT_FALSE(detailShown("frame_max"));
}

TEST_F(ZDSceneHomeSymbolTest, TheDetailAtTheLowestAndTheHighestLevel) {
  document(R"({"total_num":{"1000":"100"},"symbols":{}})");
  // Level 0 stands for no statue yet: the next level needs 2000, of which 100 are mined, leaving
  // 1900. Copper fills the rows of all three tools.
  home->drawSymbolDetail("10000");
  EXPECT_EQ(detailText("stso_name"), "銅（なし）");
  EXPECT_EQ(detailText("score"), "0");
  EXPECT_EQ(detailText("date"), "-");
  EXPECT_EQ(detailText("next"), "x2000");
  EXPECT_EQ(detailText("required"), "s067 x1900");
  for (const char* row : {"c_tsuruhashi_per", "c_fork_per", "c_spoon_per"}) EXPECT_EQ(detailText(row), "+0") << row;
  EXPECT_EQ(detailText("next_spoon_per"), "+10");
  EXPECT_EQ(detailText("score_gained"), "1200s066");

  // The level comes from the id alone, as the document has no built statue. There is no further
  // level, so the requirement gives way to the frame for the maximum.
  home->drawSymbolDetail("10003");
  EXPECT_EQ(detailText("stso_name"), "大きな銅");
  EXPECT_EQ(detailText("next"), "-");
  EXPECT_FALSE(detailShown("required"));
  EXPECT_TRUE(detailShown("frame_max"));
  EXPECT_EQ(detailText("c_spoon_per"), "+20");
  EXPECT_EQ(detailText("score_gained"), "1200s066") << "left as it was";

  // An id of another length, or a mineral without statue row, fills nothing.
  for (const char* id : {"101", "10501"}) {
    // The name left over from 10003 shows that the call returned without writing.
    home->drawSymbolDetail(id);
    EXPECT_EQ(detailText("stso_name"), "大きな銅") << id;
  }
}

TEST_F(ZDSceneHomeSymbolTest, TheToolsOfAMineralAndTheirBonus) {
  // The tool id adds ten for each mineral, counting 100 as the first: 101 is the second and gives
  // 7000 + 20, 109 is the tenth and gives 7000 + 100.
  EXPECT_EQ(ZDSymbolRules::toolOfMineral("101", "7000"), "7020");
  EXPECT_EQ(ZDSymbolRules::toolOfMineral("101", "8000"), "8020");
  EXPECT_EQ(ZDSymbolRules::toolOfMineral("101", "9000"), "9020");
  EXPECT_EQ(ZDSymbolRules::toolOfMineral("109", "7000"), "7100");
  EXPECT_EQ(ZDSymbolRules::toolOfMineral("", "7000"), "");
  EXPECT_EQ(ZDSymbolRules::bonusPercent("9000", 3), 20);
  EXPECT_EQ(ZDSymbolRules::bonusPercent("9000", 0), 0);
  // 6000 is none of the three tool groups, so it earns no bonus at any level tried here.
  EXPECT_EQ(ZDSymbolRules::bonusPercent("6000", 1), 0);
}

TEST_F(ZDSceneHomeSymbolTest, TheDetailsCloseButton) {
  home->drawSymbolDetail("10000");
  home->showWidget(home->pageMap.at("銅像詳細"), "銅像詳細出現");
  advance(0.3);
  // Drops the events of entering and opening, so that the comparison holds for the closing tap
  // alone.
  sent.clear();
  tap(zdsh_widget(home->widgetNameMap, "g_stso_symboldetail_btn_close"));
  advance(0.3);
  EXPECT_FALSE(pageShown("銅像詳細"));
  EXPECT_EQ(sent, std::vector<std::string>{"GAME_EVENT_BTN_CANCEL"});
}

}  // namespace
}  // namespace qmtest
