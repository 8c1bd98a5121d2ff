/*
 * Checks the screens that show the player's pets as a grid: paging, order, set marks, taps, the
 * change to the detail screen, the count, redrawing and clean-up, and at the end the loading of
 * pet pictures in advance. The tests find a grid by the name of its page and treat a missing one
 * as not drawn. Pets come from the stored document, which has to be in place before enterHome or
 * an explicit redraw. Tests that tap a page make it visible first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PetScreensFixture.h"
#include "ZDGameCommon.h"
#include "foundation/ui/QMSimplePagerIcon.h"
#include "tests/support/foundation/AnalyticsRecorder.h"

namespace {

using Ids = std::vector<std::string>;
using qmtest::AnalyticsRecorder;

class ZDSceneHomePetListTest : public qmtest::PetScreensTest {
 protected:
  // n pets "1".."n" of species 10000 (none in a set).
  void ownPets(int n) {
    // Builds the JSON by hand, with a comma before every pet but the first: two pets give
    // "1":"10000","2":"10000".
    std::string ids;
    for (int i = 1; i <= n; ++i) ids += std::string(i > 1 ? "," : "") + "\"" + std::to_string(i) + "\":\"10000\"";
    document("{\"petIds\":{" + ids + "},\"petExp\":{},\"petSets\":[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
             "\"\",\"\",\"\",\"\"]}");
  }
  // Null means either that the page does not exist or that no grid is drawn on it. Tests that
  // expect no grid rely on the second meaning.
  static kit::Node* grid(ZDSceneHome* home, const std::string& page) {
    kit::ui::Widget* container = qmtest_page(home, page);
    return container ? container->getChildByName("petlist_texture_layout") : nullptr;
  }
  // Uses find() because [] would add a null entry to the scene's own page map for an unknown name.
  static kit::ui::Widget* qmtest_page(ZDSceneHome* home, const std::string& page) {
    auto found = home->pageMap.find(page);
    return found == home->pageMap.end() ? nullptr : found->second;
  }
  // The dots are a sibling of the marker widget and not its child, so the search goes through the
  // marker's parent. Null means that no dots were made.
  static QMSimplePagerIcon* pager(ZDSceneHome* home, const std::string& marker) {
    kit::ui::Widget* w = widget(home, marker);
    return w && w->getParent() ? w->getParent()->getChildByName<QMSimplePagerIcon>("pager") : nullptr;
  }
};

TEST_F(ZDSceneHomePetListTest, PagesAndPagerDotsAtTheirBounds) {
  const struct {
    int pets;
    int pages;
    int dots;  // 0: no indicator
  } cases[] = {{1, 1, 0}, {25, 1, 0}, {26, 2, 2}, {51, 3, 3}};
  // A page holds 25 pets, so 25 still fit on one and the 26th opens a second. A single page gets
  // no dots.
  for (const auto& c : cases) {
    ownPets(c.pets);
    ZDSceneHome* home = enterHome();
    ASSERT_TRUE(home);
    home->drawPetListPage();
    kit::Node* layout = grid(home, "ペット画面");
    ASSERT_TRUE(layout) << c.pets;
    kit::Node* frame = layout->getChildByName("texFrame");
    ASSERT_TRUE(frame);
    // The frame is as high as its pages together, 500 for each: 51 pets need 3 pages and 1500.
    EXPECT_EQ(frame->getContentSize(), kit::Size(490, 500 * c.pages)) << c.pets;
    // Pages are numbered from 0, so the last is one less than their number. The next line makes
    // sure that no empty page follows.
    EXPECT_TRUE(frame->getChildByName("page" + std::to_string(c.pages - 1))) << c.pets;
    EXPECT_FALSE(frame->getChildByName("page" + std::to_string(c.pages))) << c.pets;
    QMSimplePagerIcon* dots = pager(home, "g_petlist_pager");
    EXPECT_EQ(dots ? dots->getCount() : 0, c.dots) << c.pets;
    EXPECT_FALSE(widget(home, "g_petlist_pager")->isVisible());
  }
}

TEST_F(ZDSceneHomePetListTest, TheGridOrdersMarksAndReportsTaps) {
  ZDSceneHome* home = enterHome();
  ASSERT_TRUE(home);
  kit::ui::Widget* container = qmtest_page(home, "ペット画面");
  container->setVisible(true);
  // The order is read from the settings while the list is drawn, so it is set first. "10" stands
  // in no set and comes after "9", which does.
  QMUserConfig::getInstance()->setString("petlist_list_order", "partyset_asc");
  // drawPetList fills these two: touches maps a pet's id to the widget that takes its taps, and
  // sorted receives the ids in the order shown.
  WidgetNameMap touches;
  Ids sorted;
  std::vector<std::string> tapped;
  home->drawPetList(container, {"9", "10", "11", "12"}, "g_petlist_pager", kit::Vec2(20, 223), touches, sorted,
                    [&tapped](kit::ui::Widget*, const std::string& id) { tapped.push_back(id); });
  EXPECT_EQ(sorted, (Ids{"11", "9", "10", "12"}));
  ASSERT_EQ(touches.size(), 4u);

  // "9" stands in sets 2 and 4: mark 3; "10" in no set: no mark.
  kit::Node* page = grid(home, "ペット画面")->getChildByName("texFrame")->getChildByName("page0");
  kit::Node* nine = page->getChildByName("9")->getChildByName("thumb");
  ASSERT_TRUE(nine->getChildByName("partyMark"));
  EXPECT_EQ(static_cast<kit::Sprite*>(nine->getChildByName("partyMark"))->getTextureRect().origin.x, 4)
      << "the frame img_ic_ptm3.png";
  EXPECT_FALSE(page->getChildByName("10")->getChildByName("thumb")->getChildByName("partyMark"));
  // The second place of the grid holds "9", both its picture and its touch.
  EXPECT_EQ(page->getChildByName("9")->getPosition(), kit::Vec2(145, 455));
  // The picture lies in the page and the touch widget is found separately, so the two positions
  // have to agree or a tap would hit another pet.
  EXPECT_EQ(touches["9"]->getPosition(), kit::Vec2(145, 455));

  // Clears what was recorded earlier, so that the tap has to account for the one event expected.
  events.clear();
  tap(touches["12"]);
  EXPECT_EQ(tapped, Ids{"12"});
  EXPECT_EQ(events, Ids{"GAME_EVENT_BTN_OK"});

  // An empty list removes the grid and leaves the outputs and the dots alone.
  home->drawPetList(container, {}, "g_petlist_pager", kit::Vec2(20, 223), touches, sorted, nullptr);
  EXPECT_FALSE(grid(home, "ペット画面"));
  EXPECT_EQ(sorted, (Ids{"11", "9", "10", "12"}));
  EXPECT_EQ(touches.size(), 4u);
}

// The name of a button in the chooser is "stso_" followed by the order it stores, so
// "stso_rare_desc" sets "rare_desc". The labels show text keys.
TEST_F(ZDSceneHomePetListTest, TheOrderChooserStoresTheOrderAndRedrawsTheScreenDrawnLast) {
  ZDSceneHome* home = enterHome();
  ASSERT_TRUE(home);
  home->drawPetListPage();
  frames(2);  // the chooser is bound on the next frame
  EXPECT_EQ(text(home, "g_stso_petlist_label_order"), "s092");
  EXPECT_EQ(text(home, "g_stso_petlist_num_pet"), "4/99");
  // Shown by hand, because the tap has to land on a visible page.
  qmtest_page(home, "ペット表示順")->setVisible(true);
  tap(widget(home, "g_pet_order_frame")->getChildByName<kit::ui::Widget>("stso_rare_desc"));
  EXPECT_EQ(QMUserConfig::getInstance()->getString("petlist_list_order"), "rare_desc");
  EXPECT_EQ(text(home, "g_stso_petlist_label_order"), "s089");
  // The setting is in the user settings file.
  EXPECT_NE(qmtest::readFile(tempDir() / "UserConfig.json").find("rare_desc"), std::string::npos);
  EXPECT_FALSE(qmtest_page(home, "ペット表示順")->isVisible());
}

TEST_F(ZDSceneHomePetListTest, ATapOnTheListOpensThePetDetailInPlaceOfTheList) {
  ZDSceneHome* home = enterHome();
  ASSERT_TRUE(home);
  home->drawPetListPage();
  kit::ui::Widget* list = qmtest_page(home, "ペット画面");
  list->setVisible(true);
  kit::Node* frame = grid(home, "ペット画面")->getChildByName("texFrame");
  // The touch widget lies inside nested nodes, so a point within it is converted to world
  // coordinates for the tap.
  tapAt(frame->getChildByName<kit::ui::Widget>("11")->convertToWorldSpace(kit::Vec2(45, 45)));
  EXPECT_TRUE(home->isPetDetailShown);
  EXPECT_EQ(text(home, "g_stso_petdetail_petname"), "Bさん");
  // The list stays visible under the detail during the fade, so it is checked after 0.4 seconds
  // and not right after the tap.
  advance(0.4);
  EXPECT_FALSE(list->isVisible()) << "hidden once the detail has faded in";
  tap(widget(home, "g_stso_petdetail_btn_back"));
  EXPECT_TRUE(list->isVisible());
}

TEST_F(ZDSceneHomePetListTest, ThePetScreensReportTheirNamesToTheAnalyticsPlugin) {
  ZDSceneHome* home = enterHome();
  ASSERT_TRUE(home);
  // Created after enterHome, so that screens reported during the entry are not in the list. The
  // comparison at the end is exact and includes the order.
  AnalyticsRecorder analytics;
  home->drawPetListPage();
  // The detail is opened by a real tap, for which the list has to be visible. The other three
  // screens are drawn by direct calls.
  qmtest_page(home, "ペット画面")->setVisible(true);
  kit::Node* frame = grid(home, "ペット画面")->getChildByName("texFrame");
  tapAt(frame->getChildByName<kit::ui::Widget>("11")->convertToWorldSpace(kit::Vec2(45, 45)));
  home->drawPetSellList();
  home->drawPartySet();
  EXPECT_EQ(analytics.screens(), (Ids{"ペット一覧", "ペット詳細", "ペット売却", "パーティセット"}));
}

TEST_F(ZDSceneHomePetListTest, TheCountTurnsRedAtTheLimit) {
  // One pet below the limit and one at it: 98 of 99 stays white, and 99 of 99 turns red.
  for (int n : {98, 99}) {
    ownPets(n);
    ZDSceneHome* home = enterHome();
    ASSERT_TRUE(home);
    auto* label = widget<kit::ui::Text>(home, "g_stso_petlist_num_pet");
    home->drawNumPet(label);
    EXPECT_EQ(label->getString(), std::to_string(n) + "/99");
    EXPECT_EQ(label->getTextColor(),
              n < 99 ? kit::Color4B(255, 255, 255, 255) : ZDGameCommon::COLOR_TEXT_RED_1);
  }
}

TEST_F(ZDSceneHomePetListTest, RedrawAndCleanUpTouchOnlyTheGridsThatAreDrawn) {
  ZDSceneHome* home = enterHome();
  ASSERT_TRUE(home);
  // Draws the grid of the exchange page alone, so that one grid is drawn and the other is not when
  // the redraw comes.
  home->drawPetChange(2);
  EXPECT_TRUE(grid(home, "ペット入れ替え"));
  EXPECT_FALSE(grid(home, "ペット画面"));
  document(R"({"petIds":{"9":"10002"}})");
  home->updatePetListPages();
  EXPECT_FALSE(grid(home, "ペット画面")) << "a grid that is not drawn stays undrawn";
  // The document now holds a single pet, so one child on the page shows that the old pictures were
  // removed and not added to.
  EXPECT_EQ(grid(home, "ペット入れ替え")->getChildByName("texFrame")->getChildByName("page0")->getChildrenCount(), 1u);
  home->deletePetListTextures();
  EXPECT_FALSE(grid(home, "ペット入れ替え"));
}

// Marks are kept by pet id, so a second call for the same id finds the first mark and adds
// nothing. The mark sits in the middle of the widget: 45, 45 for a size of 90 by 90.
TEST_F(ZDSceneHomePetListTest, ACheckMarkIsAddedOncePerPet) {
  ZDSceneHome* home = enterHome();
  ASSERT_TRUE(home);
  kit::ui::Widget* target = kit::ui::Widget::create();
  target->setContentSize(kit::Size(90, 90));
  home->addChild(target);
  home->addCheckMark(target, "9");
  home->addCheckMark(target, "9");
  EXPECT_EQ(target->getChildrenCount(), 1u);
  ASSERT_EQ(home->checkMarks.count("9"), 1u);
  EXPECT_EQ(home->checkMarks["9"]->getPosition(), kit::Vec2(45, 45));
}

}  // namespace

namespace {

// A suite of its own, since it replaces the archive and needs none of the grid helpers above.
class ZDSceneHomePetPreloadTest : public qmtest::PetScreensTest {};

TEST_F(ZDSceneHomePetPreloadTest, TheSetUpKeepsTheFirstHundredSpeciesInTextOrderLoaded) {
  // 150 species with small pictures; one picture is in the texture cache already.
  const std::string png = qmtest::readFile(qmtest::sampleUiDir() / "ui_common.png");
  // This archive takes the place of the fixture's, so it also has to contain the home layout or
  // the scene could not be built from it.
  std::vector<qmtest::ZipEntry> entries = {{"SceneHomeUi_001.ExportJson", homeLayout()}};
  std::string ids;
  for (int i = 0; i < 150; ++i) {
    // The ids run from 10000 to 10149 and have five digits throughout, so their text order is the
    // same as their number order.
    const std::string species = std::to_string(10000 + i);
    entries.push_back({"pet_s_" + species + ".png", png});
    ids += std::string(i ? "," : "") + "\"" + std::to_string(i + 1) + "\":\"" + species + "\"";
  }
  archive = packArchive(entries);
  // The archive, the document and the cached picture all have to be ready before enterHome,
  // because the loading happens during the entry.
  QMCSVData::setZipInfo(archive, password());
  document("{\"petIds\":{" + ids + "}}");
  kit::TextureCache::getInstance()->addImageData(png, "pet_s_10005.png");

  ZDSceneHome* home = enterHome();
  ASSERT_TRUE(home);
  int preloaded = 0;
  for (kit::Node* child : home->getChildren()) {
    // rfind with position 0 looks at the start of the name alone, so this is a test for the
    // prefix.
    if (child->getName().rfind("preload_", 0) != 0) continue;
    ++preloaded;
    // The loaded pictures are children of the scene that are hidden and far off screen. A sprite
    // holds on to its texture, so the texture stays loaded as long as the child does.
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(child->getPosition(), kit::Vec2(-10000, -10000));
  }
  EXPECT_EQ(preloaded, 99) << "100 species, one of them cached before";
  // 10099 is the hundredth species and the last one loaded. 10100 is the first one left out, and
  // 10005 needs no child because it was cached already, although it counts towards the hundred.
  EXPECT_TRUE(home->getChildByName("preload_pet_s_10099.png"));
  EXPECT_FALSE(home->getChildByName("preload_pet_s_10100.png"));
  EXPECT_FALSE(home->getChildByName("preload_pet_s_10005.png"));
}

}  // namespace
