/*
 * Tests the pet collection at two levels: the counting rules of ZDPetCollection alone, and the
 * pages of the home that show their results. The server clock is fixed, and each page case
 * installs its own pet master and its own record of obtained species before the home is entered.
 * From these the home draws a list of shares per rarity and, for one rarity, a paged grid with
 * coloured pictures and silhouettes. Callers can also open the grid on a newly obtained species,
 * which is revealed after a delay.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "PetCareFixture.h"
#include "PetScreensFixture.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMSimplePagerIcon.h"
#include "kit/ParticleSystem.h"
#include "kit/Sprite.h"
#include "kit/ui/ListView.h"
#include "pets/ZDPetCollection.h"

namespace {

using Ids = std::vector<std::string>;

bool played(const std::vector<std::string>& effects, const std::string& name) {
  return std::find(effects.begin(), effects.end(), name) != effects.end();
}

// 2026-05-01 12:00 local time, the server clock of every case.
time_t serverNow() {
  // struct tm counts years from 1900 and months from 0, so 126 and 4 mean May 2026. The -1 leaves
  // it to mktime() to find out whether daylight saving applies, which keeps noon at noon in any
  // time zone.
  struct tm at = {};
  at.tm_year = 126;
  at.tm_mon = 4;
  at.tm_mday = 1;
  at.tm_hour = 12;
  at.tm_isdst = -1;
  return mktime(&at);
}

// Fixture for the page cases, with helpers that swap the game data and find the parts of the drawn
// pages.
class ZDSceneHomePetCollectionTest : public qmtest::PetScreensTest {
 protected:
  void SetUp() override {
    PetScreensTest::SetUp();
    // The texts carry placeholders that the pages fill in: with n at 100, the text of s296 becomes
    // "全体100%". The expected strings below depend on these entries.
    qmtest::writeFile(tempDir() / "BookTexts.plist",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key><dict>"
                      "<key>s293</key><string>ノーマル</string><key>s294</key><string>レア</string>"
                      "<key>s295</key><string>激レア</string><key>s296</key><string>全体__n__%</string>"
                      "<key>s297</key><string>__n__%</string><key>s298</key><string>__type__図鑑</string>"
                      "<key>s274</key><string>入手__n__</string></dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "BookTexts.plist").string()));
    // The timestamp is static and outlives a case. Setting it here undoes the minute that one case
    // adds.
    ZDSceneHome::serverTimestamp = static_cast<int32_t>(serverNow());
  }

  // The pet master of the case in place of the fixture's.
  void useMaster(const std::string& rows) {
    // Replaces the whole archive, not just the pet table, so the layout and the other tables have
    // to be packed again. Each row needs eleven fields in header order, ending with the release
    // date. The cases call this before openHome().
    archive = packArchive({{"SceneHomeUi_001.ExportJson", homeLayout()},
                           {"MstPet.csv", "id,名前,レア,スタミナ,スキル,スキル_討伐,鉱石_0,イラストレータ,効果1-1,"
                                          "効果2-1,有効日\n" + rows},
                           {"MstKouka.csv", "id,名称\n111,早掘り\n121,探知\n"},
                           {"MstActiveSkill.csv", "id,名称,効果\n1,技A,効果A\n"},
                           {"MstBlock.csv", "id,名前\n100,石\n"}});
    QMCSVData::setZipInfo(archive, password());
  }
  // n species of the rarity, ids from `first` on, all released.
  static std::string species(int first, int n, const std::string& rarity) {
    // For example, species(10000, 2, "1") yields rows for 10000 and 10001, named P10000 and
    // P10001, with equal stamina, skills and effects.
    std::string rows;
    for (int i = 0; i < n; ++i)
      rows += std::to_string(first + i) + ",P" + std::to_string(first + i) + "," + rarity + ",10,1,101,100,,111,0,\n";
    return rows;
  }
  void obtained(const std::string& json) {
    // The argument is the petNumTotal object, which maps a species id to how often it was
    // obtained. No pet is owned, so the collection has to work from these totals alone.
    document(R"({"petIds":{},"petExp":{},"petSets":["","","","","","","","","","","","","","",""],)"
             R"("petSetIdx":0,"petNumTotal":)" + json + "}");
  }

  // The home after its entry's page switch.
  ZDSceneHome* openHome() {
    // May be null; the wait is harmless then, and the callers assert on the result.
    ZDSceneHome* home = enterHome();
    advance(1.0);
    return home;
  }
  static std::vector<std::string> rowShares(ZDSceneHome* home) {
    std::vector<std::string> shares;
    auto* list = widget<kit::ui::ListView>(home, "g_petclclist_list");
    // An empty result can also mean that the list is missing, so it differs from three blank rows.
    if (!list) return shares;
    for (kit::ui::Widget* item : list->getItems()) shares.push_back(childText(item, "stso_per"));
    return shares;
  }
  static kit::Node* frame(ZDSceneHome* home) {
    // Null while no grid is drawn. The cases use this to see that leaving the page has removed it.
    kit::Node* layout = home->pageMap["ペット図鑑"]->getChildByName("petlist_texture_layout");
    return layout ? layout->getChildByName("texFrame") : nullptr;
  }
  static QMSimplePagerIcon* dots(ZDSceneHome* home) {
    // The page dots are added next to the marker widget and not below it, hence the step up to the
    // parent.
    kit::ui::Widget* marker = widget(home, "g_petclc_pager");
    return marker ? marker->getParent()->getChildByName<QMSimplePagerIcon>("pager") : nullptr;
  }
};

// The rules need no home or layout, so these cases run on the lighter fixture.
class ZDPetCollectionTest : public qmtest::PetCareRulesTest {};

TEST_F(ZDPetCollectionTest, ReleaseIsTheTenDigitClockComparedAsText) {
  // Two digits each for year, month, day, hour and minute. The width is fixed, so comparing the
  // texts gives the same order as comparing the times.
  const std::string clock = ZDPetCollection::releaseClock(static_cast<int>(serverNow()));
  EXPECT_EQ(clock, "2605011200");
  // Species 2 is due at exactly the clock's minute and species 3 one minute later, which tests
  // both sides of the limit. Species 4 dates from the year before and 5 from the year after.
  qmtest::writeFile(tempDir() / "Release.csv",
                    "id,レア,有効日\n1,1,\n2,1,2605011200\n3,1,2605011201\n4,2,2512312359\n5,1,2701010000\n");
  QMCSVData pets("Release.csv");
  ASSERT_FALSE(pets.loadFailed);
  EXPECT_EQ(ZDPetCollection::releasedIds(&pets, clock, ""), (Ids{"1", "2", "4"}));
  // The rarity filter applies on top of the date: 4 is released but of rarity 2, so it drops out.
  EXPECT_EQ(ZDPetCollection::releasedIds(&pets, clock, "1"), (Ids{"1", "2"}));
  EXPECT_EQ(ZDPetCollection::releasedIds(&pets, "2605011201", "1"), (Ids{"1", "2", "3"}));
}

TEST_F(ZDPetCollectionTest, SharesAndPages) {
  // Shares are whole percentages, so 1 of 3 gives 33. The two functions part at 4 of 2, where one
  // stops at 100 and the other returns 200, and at 2 of 0, where they return 100 and 0 without
  // dividing.
  struct Case {
    int obtained, released, clamped, plain;
  } cases[] = {{1, 3, 33, 33}, {3, 3, 100, 100}, {4, 2, 100, 200}, {0, 5, 0, 0}, {2, 0, 100, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ZDPetCollection::rarityShare(c.obtained, c.released), c.clamped) << c.obtained << "/" << c.released;
    EXPECT_EQ(ZDPetCollection::share(c.obtained, c.released), c.plain) << c.obtained << "/" << c.released;
  }
  EXPECT_EQ(ZDPetCollection::pageCount(0), 0);
  // A page holds 30 species. The 31st starts a second page, and no species means no page.
  EXPECT_EQ(ZDPetCollection::pageCount(30), 1);
  EXPECT_EQ(ZDPetCollection::pageCount(31), 2);
}

TEST_F(ZDSceneHomePetCollectionTest, RarityListSharesClampedPerRarityAndOverallNot) {
  // Rarity 1: 2 released ("10000", "10003"), one a minute too early; rarity
  // 2: 1 released; rarity 3: none released. Obtained: "10000", the
  // unreleased "10004" and "10009" of rarity 1 (3 of 2, clamped), "12000"
  // of the unreleased rarity 3.
  useMaster("10000,A,1,10,1,101,100,,111,0,\n10003,D,1,10,1,101,100,,111,0,2605011200\n"
            "10004,E,1,10,1,101,100,,111,0,2605011201\n10009,F,1,10,1,101,100,,111,0,2612010000\n"
            "11000,B,2,10,1,101,100,,111,0,\n11001,G,2,10,1,101,100,,111,0,\n"
            "12000,C,3,10,1,101,100,,111,0,2701010000\n");
  // Released at this clock are 10000, 10003, 11000 and 11001. The overall share counts obtained
  // species and not their totals: four entries make 4 of 4, although the counts add up to 5.
  obtained(R"({"10000":"1","10004":"2","10009":"1","12000":"1"})");
  ZDSceneHome* home = openHome();
  ASSERT_TRUE(home);
  home->showPetCollectionTypeList();
  // Opening the list is a page switch, and the menu name and rows are read after it has run.
  frames(30);
  EXPECT_EQ(home->currentMenuName, "ペット図鑑一覧");
  // Rarity 2 has 0 of 2; rarity 3 has nothing released and shows 100.
  EXPECT_EQ(rowShares(home), (std::vector<std::string>{"100%", "0%", "100%"}));
  // 4 obtained of 4 released.
  EXPECT_EQ(text(home, "g_stso_petclclist_pertotal"), "全体100%");
  auto* list = widget<kit::ui::ListView>(home, "g_petclclist_list");
  ASSERT_EQ(list->getItems().size(), 3u);
  EXPECT_EQ(childText(list->getItems()[1], "name"), "レア");
  EXPECT_FLOAT_EQ(list->getItems()[2]->getChildByName("pet")->getScale(), 0.5f);

  // One obtained of two in rarity 2, and the overall share above 100 once
  // fewer are released.
  obtained(R"({"10000":"1","10004":"2","10009":"1","12000":"1","11001":"1","13000":"1"})");
  // Species 13000 is not in the pet master. It changes no rarity row but still counts as obtained
  // overall.
  home->drawPetCollectionTypeListPage();
  EXPECT_EQ(rowShares(home), (std::vector<std::string>{"100%", "50%", "100%"}));
  // Six obtained of four released gives 150, as the overall share has no upper limit.
  EXPECT_EQ(text(home, "g_stso_petclclist_pertotal"), "全体150%");
  // A minute later "10004" is released: rarity 1 has 3 of 3.
  ZDSceneHome::serverTimestamp += 60;
  // The extra minute turns the clock into 2605011201, the date of 10004. Five species are now
  // released, so the overall share drops to 6 of 5, or 120.
  home->drawPetCollectionTypeListPage();
  EXPECT_EQ(text(home, "g_stso_petclclist_pertotal"), "全体120%");

  // The rows are fetched from the list again because it has been redrawn since they were last
  // read.
  tap(list->getItems()[1]->getChildByName<kit::ui::Widget>("bg"));
  frames(30);
  EXPECT_EQ(home->currentMenuName, "ペット図鑑");
  EXPECT_EQ(text(home, "g_stso_petclc_title"), "レア図鑑");
  EXPECT_EQ(text(home, "g_stso_petclc_per"), "50%");
  // An ordinary visit ends with the back button. The OK button belongs to the view of a new pet.
  EXPECT_TRUE(shown(widget(home, "g_stso_petclc_btn_back")));
  EXPECT_FALSE(shown(widget(home, "g_stso_petclc_btn_ok")));
  qmtest::touchDown(centreOf(widget(home, "g_stso_petclc_btn_back")));
  qmtest::touchUp(centreOf(widget(home, "g_stso_petclc_btn_back")));
  frames(30);
  EXPECT_EQ(home->currentMenuName, "ペット図鑑一覧");
  EXPECT_FALSE(frame(home));
}

TEST_F(ZDSceneHomePetCollectionTest, NothingReleasedLeavesTheSharesEmpty) {
  // The one species is due in 2027, so it counts as obtained but not as released.
  useMaster("10000,A,1,10,1,101,100,,111,0,2701010000\n");
  obtained(R"({"10000":"1"})");
  ZDSceneHome* home = openHome();
  ASSERT_TRUE(home);
  home->drawPetCollectionTypeListPage();
  // With nothing released in the whole master the labels stay blank. This differs from a single
  // rarity without releases, which shows 100% as long as others have some.
  EXPECT_EQ(rowShares(home), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(text(home, "g_stso_petclclist_pertotal"), "");
  home->showPetCollection("1");
  frames(30);
  EXPECT_EQ(text(home, "g_stso_petclc_per"), "");
  // The grid's frame is still created, just without pages, so code that looks for it finds it.
  ASSERT_TRUE(frame(home));
  EXPECT_FALSE(frame(home)->getChildByName("page0"));
}

TEST_F(ZDSceneHomePetCollectionTest, ThirtyOneSpeciesMakeTwoPagesWithSilhouettesAndBalloons) {
  useMaster(species(10000, 31, "1"));
  obtained(R"({"10000":"3"})");
  ZDSceneHome* home = openHome();
  ASSERT_TRUE(home);
  home->showPetCollection("1");
  frames(30);
  kit::Node* grid = frame(home);
  ASSERT_TRUE(grid);
  // Each page is 600 high: six rows of 100 with five species in a row. Two pages make 1200.
  EXPECT_FLOAT_EQ(grid->getContentSize().height, 1200.0f);
  ASSERT_TRUE(dots(home));
  EXPECT_EQ(dots(home)->getCount(), 2);
  // The 31st sits alone at the top left of the second page.
  kit::Node* second = grid->getChildByName("page1");
  ASSERT_TRUE(second);
  ASSERT_EQ(second->getChildrenCount(), 1u);
  EXPECT_EQ(second->getChildren()[0]->getName(), "10030");
  EXPECT_EQ(second->getChildren()[0]->getPosition(), kit::Vec2(45, 555));
  // The frame measures from its bottom, where the last page lies, so 1200 - 645 = 555 equals the
  // height inside the page. The frame's own child takes the taps, while the one in the page
  // carries the picture.
  EXPECT_EQ(grid->getChildByName("10030")->getPosition(), kit::Vec2(45, 1200 - 645));
  // One of 31 is about 3.2 percent, shown as a whole number.
  EXPECT_EQ(text(home, "g_stso_petclc_per"), "3%");
  // Obtained in colour, the others as silhouettes.
  kit::Node* first = grid->getChildByName("page0");
  EXPECT_EQ(first->getChildByName("10000")->getChildByName("thumb")->getColor(), kit::Color3B(255, 255, 255));
  // The silhouette is the normal picture tinted almost black, so no second image is involved.
  EXPECT_EQ(first->getChildByName("10001")->getChildByName("thumb")->getColor(), kit::Color3B(0x11, 0x11, 0x11));

  // A silhouette shows its name for 3 s, nothing else.
  events.clear();
  tap(grid->getChildByName<kit::ui::Widget>("10001"));
  kit::ui::Widget* balloon = widget(home, "g_petclc_petname");
  EXPECT_TRUE(shown(balloon));
  EXPECT_EQ(childText(balloon, "stso_name"), "P10001");
  // No event means that neither a button sound nor a detail page was asked for.
  EXPECT_TRUE(events.empty());
  // The checks at 2.9 and 3.1 seconds enclose the moment at which the balloon goes away.
  advance(2.9);
  EXPECT_TRUE(shown(balloon));
  advance(0.2);
  EXPECT_FALSE(shown(balloon));

  // An obtained species opens its plain detail with the obtained count.
  tap(grid->getChildByName<kit::ui::Widget>("10000"));
  advance(0.5);
  EXPECT_EQ(text(home, "g_stso_petdetail_petname"), "P10000");
  // The number comes from petNumTotal, as no pet of this species is owned.
  EXPECT_EQ(text(home, "g_stso_petdetail_total_num"), "入手3");
  EXPECT_EQ(text(home, "g_petdetail_kouka_0"), "早掘り");
  // The second effect id of these rows is 0. In this view such a slot is hidden, whereas the
  // detail of an owned pet shows it without a name.
  EXPECT_FALSE(shown(widget(home, "g_petdetail_kouka_1")));
  EXPECT_FALSE(shown(widget(home, "g_stso_petdetail_btn_feed")));
  EXPECT_TRUE(shown(home->pageMap["ペット詳細"]));
  EXPECT_FALSE(shown(home->pageMap["ペット図鑑"]));
  EXPECT_TRUE(std::count(events.begin(), events.end(), "GAME_EVENT_SHOW_PET_DETAIL"));
  tap(widget(home, "g_stso_petdetail_btn_back"));
  EXPECT_TRUE(shown(home->pageMap["ペット図鑑"]));
}

TEST_F(ZDSceneHomePetCollectionTest, ANewSpeciesOpensOnItsPageAndIsRevealedAfterASecond) {
  useMaster(species(10000, 40, "2"));
  obtained(R"({"10035":"1"})");
  ZDSceneHome* home = openHome();
  ASSERT_TRUE(home);
  int oks = 0;
  home->showPetCollectionWithNewPet("2", "10035", [&oks] { ++oks; });
  // Long enough for the page to be built but well short of the reveal, so the hidden state can be
  // checked.
  frames(2);
  kit::Node* grid = frame(home);
  ASSERT_TRUE(grid);
  // Index 35 divided by 30 puts the species on page 1, so the grid opens there and the dots agree.
  EXPECT_EQ(grid->getChildByName<QMPositionSwitchingMotionDirector>("psmd")->getIndex(), 1);
  ASSERT_TRUE(dots(home));
  EXPECT_EQ(dots(home)->getIndex(), 1);
  EXPECT_FALSE(shown(widget(home, "g_stso_petclc_btn_back")));
  // The species' own cell stays hidden while a separate sprite, added to the frame, stands in for
  // it until the reveal.
  EXPECT_FALSE(shown(grid->getChildByName("page1")->getChildByName("10035")));
  auto* thumb = grid->getChildByName<kit::Sprite>("newPet");
  ASSERT_TRUE(thumb);
  // index 35: column 0, row 7 of a 1200 high frame
  EXPECT_EQ(thumb->getPosition(), kit::Vec2(45, 1200 - 700 - 45));
  // Forgets the sounds played so far, so that a hit below can come from the reveal alone.
  kit::SimpleAudioEngine::getInstance()->reset();
  // The reveal sound is absent before one second and present shortly after it.
  advance(0.9);
  EXPECT_FALSE(played(effects(), "SE_302.aac"));
  advance(0.2);
  EXPECT_TRUE(played(effects(), "SE_302.aac"));
  tap(widget(home, "g_stso_petclc_btn_ok"));
  EXPECT_EQ(oks, 1);

  // A species outside the rarity is not revealed; the page opens at its start.
  home->showPetCollectionWithNewPet("1", "10035", nullptr);
  frames(2);
  EXPECT_FALSE(frame(home)->getChildByName("newPet"));
  EXPECT_EQ(frame(home)->getChildByName<QMPositionSwitchingMotionDirector>("psmd")->getIndex(), 0);
}

}  // namespace
