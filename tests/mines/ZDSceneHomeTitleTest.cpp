/*
 * Tests the titles a player earns by score: finding the title for a score, recording when it was
 * reached, and showing the list and the rank-up effect. The score is looked up in the title table,
 * and the resulting index decides the next threshold, the entries to store and the place of the
 * figure in the list. The effect leads into the list, and must do so as well when its animation
 * cannot be played. Two derived fixtures swap one data file each, for an effect without the needed
 * movement and for a table long enough to scroll.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "kit/armature/Armature.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "mines/ZDTitleRules.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {
namespace {

// Three titles from 0, 1,000 and 5,000 points, and the texts of the days.
class ZDSceneHomeTitleTest : public HomeSceneTest {
 protected:
  // The table comes from a virtual method called here and not in a constructor, so a derived
  // fixture can supply its own. It has to be added before the base SetUp runs.
  void SetUp() override {
    extraEntries.push_back({"MstTitle.csv", titleTable()});
    HomeSceneTest::SetUp();
    loadIdTexts({"s233"}, {{"s230", "登録日"}, {"s231", "__days__日目"}});
    registerPlayer();
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(1);
  }
  virtual std::string titleTable() const {
    return "id,名前,スコア\n1,見習い,0\n2,一人前,1000\n3,ベテラン,5000\n";
  }

  kit::ui::ListView* list() const { return zdsh_widgetAs<kit::ui::ListView>(home->widgetNameMap, "g_titlelist_list"); }
  // The list runs from the highest title down, so back() is the row of the first title. The figure
  // hangs there, and its y is measured from that row: 0 for the first title and 50 more for each
  // one above. The list must have been drawn.
  kit::Node* figure() const {
    kit::Node* chara = list()->getItems().back()->getChildByName("chara");
    return chara->getChildByName("title_figure");
  }
  static std::string text(kit::Node* item, const std::string& name) {
    auto* label = dynamic_cast<kit::ui::Text*>(item->getChildByName("Panel")->getChildByName(name));
    return label ? label->getString() : "(none)";
  }
  static bool shown(kit::Node* item, const std::string& name) {
    return item->getChildByName("Panel")->getChildByName(name)->isVisible();
  }
  bool pageShown(const std::string& name) const { return home->pageMap.at(name)->isVisible(); }
  // The titles stored on disk.
  IQMUserData::StringMap storedTitles() {
    EXPECT_TRUE(openStore());
    return store->getDictionary("titles");
  }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeTitleTest, TheTitleIndexAndTheNextThreshold) {
  struct Case {
    int64_t score;
    int index;
    int64_t next;
  } cases[] = {
      {-1, -1, 0}, {0, 0, 1000}, {999, 0, 1000}, {1000, 1, 5000}, {1200, 1, 5000}, {5000, 2, 9999999999LL},
      {6000, 2, 9999999999LL},
  };
  // A threshold belongs to its own title: 999 is still index 0 and 1000 is index 1. Below the
  // first title the index is -1 and the next threshold is that of the first title, 0. After the
  // last title a very large number stands in, so no score tried here reaches it.
  for (const Case& c : cases) {
    EXPECT_EQ(ZDTitleRules::titleIndex(home->mstTitle.get(), c.score), c.index) << c.score;
    user->setScore(c.score);
    EXPECT_EQ(home->getNextTitleRankupScore(), c.next) << c.score;
  }
  // Without a table there is no title, the same answer as for a score below the first.
  EXPECT_EQ(ZDTitleRules::titleIndex(nullptr, 5000), -1);
}

TEST_F(ZDSceneHomeTitleTest, ReachedTitlesAreRecordedOnceAndSavedOnlyThen) {
  user->setScore(1200);
  // 1200 passes the thresholds 0 and 1000, so both titles are recorded at once with the same time.
  home->updateUserTitleData();
  const std::string first = nowText();
  EXPECT_EQ(storedTitles(), (IQMUserData::StringMap{{"1", first}, {"2", first}}));

  // Nothing new: nothing is written, so an unsaved change stays unsaved.
  clock.advanceSeconds(100);
  // This change acts as a probe: it lives only in memory, and any save made by the next call would
  // carry it to disk.
  user->getData()->setString("name", "not saved");
  home->updateUserTitleData();
  EXPECT_TRUE(openStore());
  EXPECT_NE(store->getString("name"), "not saved");

  // A higher score adds its title; the first times stay, and a lower score
  // takes nothing away.
  user->setScore(6000);
  home->updateUserTitleData();
  // The clock has moved on 100 seconds since the first call, so a title stamped anew would show a
  // different time.
  EXPECT_EQ(storedTitles(), (IQMUserData::StringMap{{"1", first}, {"2", first}, {"3", nowText()}}));
  user->setScore(0);
  home->updateUserTitleData();
  EXPECT_EQ(storedTitles().size(), 3u);
}

TEST_F(ZDSceneHomeTitleTest, TheListShowsTheHighestTitleFirstWithTheDaysItWasReached) {
  const int64_t registered = now();
  // The second title comes three days and five seconds after registration and reads as day 4,
  // since the day of registration is day 1. The first, ten minutes after it, gets the text for
  // that day instead of a number.
  document(R"({"created_ts":")" + std::to_string(registered) + R"(","titles":{"1":")" +
           std::to_string(registered + 600) + R"(","2":")" + std::to_string(registered + 3 * 86400 + 5) +
           R"("}})");
  home->drawTitleList(1200, 1200);
  const auto& items = list()->getItems();
  ASSERT_EQ(items.size(), 3u);
  struct Row {
    const char* title;
    const char* score;
    bool reached;
    const char* days;
    bool bg;
  } rows[] = {{"ベテラン", "5000", false, "", true}, {"一人前", "1000", true, "4日目", false},
              {"見習い", "0", true, "登録日", true}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(text(items[i], "title"), rows[i].title) << i;
    EXPECT_EQ(text(items[i], "score"), rows[i].score) << i;
    EXPECT_EQ(shown(items[i], "days"), rows[i].reached) << i;
    // A title not reached hides its days label, so the text inside it is not compared.
    if (rows[i].reached) {
      EXPECT_EQ(text(items[i], "days"), rows[i].days) << i;
    }
    EXPECT_EQ(items[i]->getChildByName("bg")->isVisible(), rows[i].bg) << i;
    EXPECT_FLOAT_EQ(items[i]->getContentSize().height, 50) << i;
  }

  // A title entry that is no number counts as reached at time 0.
  document(R"({"titles":{"1":"later"}})");
  home->drawTitleList(0, 0);
  EXPECT_EQ(text(list()->getItems().back(), "days"), "登録日");
}

TEST_F(ZDSceneHomeTitleTest, TheFigureClimbsFromTheOldTitleToTheNewOne) {
  struct Case {
    const char* what;
    int64_t oldScore, newScore;
    float from, to;
  } cases[] = {
      {"a rise over two titles", 0, 6000, 0, 100},
      {"the same title", 1200, 1200, 50, 50},
      {"below the first title", -5, -5, -50, -50},
  };
  // The heights follow the index times 50: scores 0 and 6000 are indexes 0 and 2, so the figure
  // goes from 0 to 100. A score below the first title has index -1 and stands at -50, under the
  // lowest row.
  for (const Case& c : cases) {
    home->drawTitleList(c.oldScore, c.newScore);
    ASSERT_NE(figure(), nullptr) << c.what;
    EXPECT_FLOAT_EQ(figure()->getScale(), 0.5f) << c.what;
    EXPECT_FLOAT_EQ(figure()->getPositionY(), c.from) << c.what;
    advance(0.4);
    EXPECT_FLOAT_EQ(figure()->getPositionY(), c.from) << c.what << ": it waits half a second";
    // 1.4 seconds have passed by now, enough for the half second of waiting and the climb.
    advance(1.0);
    EXPECT_FLOAT_EQ(figure()->getPositionY(), c.to) << c.what;
    EXPECT_FLOAT_EQ(figure()->getPositionX(), 0) << c.what;
  }
}

TEST_F(ZDSceneHomeTitleTest, TheLastTitleReachedMakesItsRowTaller) {
  // The new score decides: at the last title the top row grows from 50 to 85, whether or not the
  // player has just risen. At 1200 the top title is not reached and the row stays at 50.
  home->drawTitleList(1200, 5000);
  EXPECT_FLOAT_EQ(list()->getItems().front()->getContentSize().height, 85);
  home->drawTitleList(5000, 5000);
  EXPECT_FLOAT_EQ(list()->getItems().front()->getContentSize().height, 85);
  home->drawTitleList(0, 1200);
  EXPECT_FLOAT_EQ(list()->getItems().front()->getContentSize().height, 50);
}

TEST_F(ZDSceneHomeTitleTest, TheCloseButtonHidesTheList) {
  home->drawTitleList(0, 0);
  home->showWidget(home->pageMap.at("称号リスト"), "称号リスト出現");
  advance(0.3);
  ASSERT_TRUE(pageShown("称号リスト"));
  // Clears the events sent so far, so that only the one from the close button is compared.
  sent.clear();
  tap(zdsh_widget(home->widgetNameMap, "g_stso_titlelist_btn_close"));
  advance(0.3);
  EXPECT_FALSE(pageShown("称号リスト"));
  EXPECT_EQ(sent, std::vector<std::string>{"GAME_EVENT_BTN_CANCEL"});
}

TEST_F(ZDSceneHomeTitleTest, TheRankUpEffectEndsInTheTitleList) {
  user->setScore(1200);
  home->doTitleRankUPEffect(0, 1200);
  EXPECT_TRUE(pageShown("称号ランクアップ"));
  EXPECT_FALSE(pageShown("称号リスト"));
  kit::Node* holder = zdsh_widget(home->widgetNameMap, "g_titlerankup_effect");
  // The effect sits in its holder while it plays and must be gone afterwards; otherwise each
  // rank-up would leave one more behind.
  EXPECT_EQ(holder->getChildrenCount(), 1u);
  const std::vector<std::string> sounds = effects();
  EXPECT_TRUE(std::any_of(sounds.begin(), sounds.end(), [](const std::string& s) { return qm_startsWith("SE_805", s); }));
  advance(2.0);
  EXPECT_FALSE(pageShown("称号ランクアップ"));
  EXPECT_TRUE(pageShown("称号リスト"));
  EXPECT_EQ(holder->getChildrenCount(), 0u);
  // The title shown on the home screen is brought up to date as well: 1200 points make it the
  // second title.
  auto* title = zdsh_widgetAs<kit::ui::Text>(home->widgetNameMap, "g_home_title_of_honor");
  EXPECT_EQ(title->getString(), "一人前");
  EXPECT_EQ(list()->getItems().size(), 3u);
}

TEST_F(ZDSceneHomeTitleTest, WithoutTheEffectFileTheListOpensAtOnce) {
  // With its data removed the effect cannot be created, so the list has to open without waiting
  // for an animation to end.
  kit::armature::ArmatureDataManager::getInstance()->removeArmatureFileInfo("Effect_Home.ExportJson");
  home->doTitleRankUPEffect(0, 1200);
  EXPECT_TRUE(pageShown("称号リスト"));
  advance(0.5);
  EXPECT_FALSE(pageShown("称号ランクアップ"));
}

// An effect armature that lacks the rank-up movement.
class ZDSceneHomeTitleNoMovementTest : public ZDSceneHomeTitleTest {
 protected:
  // Replaces the effect file with one that loads properly but knows only a different movement. It
  // is added before the parent's SetUp so that the scene starts with it.
  void SetUp() override {
    extraEntries.push_back({"Effect_Home.ExportJson",
                            R"({"armatures":[{"name":"Effect_Home","bones":[{"name":"body","parent":"","displays":[]}]}],)"
                            R"("animations":[{"name":"Effect_Home","movements":[{"name":"ペット覚醒","frame_count":10,)"
                            R"("duration_to":0,"loop":false,"bones":{}}]}],"config_file_path":[]})"});
    ZDSceneHomeTitleTest::SetUp();
  }
};

TEST_F(ZDSceneHomeTitleNoMovementTest, AMissingMovementEndsTheEffectAtOnce) {
  // Makes sure that the effect itself can be created, so the test covers the missing movement and
  // not the missing file of the test above.
  ASSERT_NE(kit::armature::Armature::create("Effect_Home"), nullptr);
  home->doTitleRankUPEffect(0, 1200);
  EXPECT_TRUE(pageShown("称号リスト"));
  EXPECT_EQ(zdsh_widget(home->widgetNameMap, "g_titlerankup_effect")->getChildrenCount(), 0u);
  advance(0.5);
  EXPECT_FALSE(pageShown("称号ランクアップ"));
  EXPECT_TRUE(pageShown("称号リスト"));
}

// Twenty titles of 50 points each: the list is taller than its view.
class ZDSceneHomeTitleScrollTest : public ZDSceneHomeTitleTest {
 protected:
  // Scores run from 0 to 1900 in steps of 100, so a score divided by 100 is the index of its
  // title.
  std::string titleTable() const override {
    std::string csv = "id,名前,スコア\n";
    for (int i = 0; i < 20; ++i) csv += std::to_string(i + 1) + ",称号" + std::to_string(i) + "," + std::to_string(i * 100) + "\n";
    return csv;
  }
  // The figure's position is relative to its parent, which moves with the list; only the world
  // position tells how high it stands on the screen.
  float figureWorldY() { return figure()->getParent()->convertToWorldSpace(figure()->getPosition()).y; }
};

TEST_F(ZDSceneHomeTitleScrollTest, TheListScrollsUntilTheFigureStandsHalfwayUp) {
  struct Case {
    int64_t score;
    bool scrolls;
  } cases[] = {{1000, true}, {1900, false}, {0, true}};
  for (const Case& c : cases) {
    // Old and new score are equal, so the figure does not climb and only scrolling can change its
    // height.
    home->drawTitleList(c.score, c.score);
    frames(2);
    const float percent = list()->getPercentVertical();
    // Zero percent shows the top of the list. With 1900 points the figure is at the highest title
    // and already stands high enough there.
    if (!c.scrolls) {
      EXPECT_FLOAT_EQ(percent, 0) << c.score;
      EXPECT_GE(figureWorldY(), 480) << c.score;
      continue;
    }
    EXPECT_GT(percent, 0) << c.score;
    if (percent < 100) {
      EXPECT_GE(figureWorldY(), 480) << c.score;
      // Scrolling down lifts the figure. One percent less must leave it under 480, which shows
      // that the list went no further than needed.
      list()->jumpToPercentVertical(percent - 1);
      EXPECT_LT(figureWorldY(), 480) << c.score << ": the first share that lifts it so far";
    } else {
      EXPECT_LT(figureWorldY(), 480) << c.score << ": the figure stays low at the end of the list";
    }
  }
}

}  // namespace
}  // namespace qmtest
