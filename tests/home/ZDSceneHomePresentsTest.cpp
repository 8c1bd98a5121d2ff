/*
 * Presents, given as JSON objects, are applied to the player through the home scene, and the
 * result is read from the user model. Two further tests drive windows of the same scene: the chain
 * that shows one reward after another, and the confirmation before items are used. Each test
 * starts in a home that is already open. Windows need time between a call, a tap and a check,
 * which is why advance() stands between them, while changes to the model can be read at once.
 */
#include <algorithm>

#include "ZDGameCommon.h"
#include "kit/ui/ListView.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

// picojson::parse returns an error text that is empty on success. A bad text marks the test as
// failed but still yields an empty object, because a fatal assertion cannot be used in a function
// that returns a value.
picojson::object present(const std::string& json) {
  picojson::value value;
  EXPECT_TRUE(picojson::parse(value, json).empty()) << json;
  return value.is<picojson::object>() ? value.get<picojson::object>() : picojson::object();
}

class ZDSceneHomePresentsTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    // Loaded before the home is entered; the title of the reward window is later compared with
    // this id.
    loadIdTexts({"s004"});
    registerPlayer();
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.3);
  }
  // The user pets added by the present.
  std::vector<std::string> apply(const std::string& json) {
    // Plain auto takes a copy, so the list from before the present stays as it was while the
    // present adds pets.
    const auto before = user->getUserPetIdsAll();
    home->appliesRemoteUserItemsByJSON(present(json));
    std::vector<std::string> added;
    for (const std::string& id : user->getUserPetIdsAll())
      if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
    return added;
  }
  kit::ui::Widget* widget(const std::string& name) { return home->widgetNameMap[name]; }
  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomePresentsTest, APetPresentAddsItsPetsAtTheirLevelUnderTheCap) {
  // num comes as text or as a number and both are read. ext_0 is the level, stored as experience:
  // 12 gives 2580 and 5 gives 230, while level 1 and a level beyond the table give 0. ext_4 is a
  // cap.
  struct Case {
    const char* json;
    size_t pets;
    int exp;
    int maxLv;  // 0: the default cap is kept
  } cases[] = {
      {R"({"type":"pet","t_id":"10000","num":"3","ext_0":"12","ext_1":"2","ext_2":"3"})", 3, 2580, 15},
      {R"({"type":"pet","t_id":"10000","num":1,"ext_0":"12","ext_4":"20"})", 1, 2580, 20},
      {R"({"type":"pet","t_id":"10000","num":1,"ext_0":"5","ext_4":"7"})", 1, 230, 0},  // 7: the default cap
      {R"({"type":"pet","t_id":"10000","num":1,"ext_0":"1"})", 1, 0, 0},
      {R"({"type":"pet","t_id":"10000","num":1,"ext_0":"99"})", 1, 0, 0},  // beyond the table
      {R"({"type":"pet","t_id":"99999","num":1})", 0, 0, 0},               // no such pet
      {R"({"type":"pet","t_id":"","num":1})", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> added = apply(c.json);
    // The count must match exactly: 3 for num "3", and 0 for an unknown or empty id, where the
    // loop below has nothing to visit.
    ASSERT_EQ(added.size(), c.pets) << c.json;
    for (const std::string& id : added) {
      EXPECT_EQ(user->getPetIdFromUserPetId(id), "10000");
      EXPECT_EQ(user->getPetExp(id), c.exp) << c.json;
      if (c.maxLv) {
        EXPECT_EQ(user->getPetMaxLv(id), c.maxLv) << c.json;
      }
    }
  }
  const std::vector<std::string> ranked = apply(R"({"type":"pet","t_id":"10000","num":"1","ext_1":"2","ext_2":"3"})");
  ASSERT_EQ(ranked.size(), 1u);
  // ext_1 and ext_2 hold different values, 2 and 3, so a mix-up of the two ranks would show.
  EXPECT_EQ(user->getPetGrowRank(ranked[0]), 2);
  EXPECT_EQ(user->getPetKakuseiRank(ranked[0]), 3);
}

TEST_F(ZDSceneHomePresentsTest, APetPresentKeepsOnlyAwakenedEffectsItsSpeciesHas) {
  // 301 is an effect of the species, 999 is not; a piece without ":" is
  // ignored and every count is 1.
  const std::vector<std::string> added =
      apply(R"({"type":"pet","t_id":"10000","num":"1","ext_3":"301:5,999:0,302,301:2"})");
  ASSERT_EQ(added.size(), 1u);
  // Traced: "301:5" enters 301 with count 1, "999:0" and "302" are dropped, and the second "301:2"
  // neither adds an entry nor raises the count.
  EXPECT_EQ(user->getPetKakuseiData(added[0]), (ZDPetKakuseiData{{"301", 1}}));
}

TEST_F(ZDSceneHomePresentsTest, ItemToolAndCoinPresentsChangeTheirCounts) {
  // The tool must be owned first, with a level, so that the present with num "-1" has something to
  // take away.
  user->addTool("7020");
  user->getData()->setDictionary("toolLv", {{"7020", "4"}});
  struct Case {
    const char* json;
    const char* what;
  } cases[] = {
      {R"({"type":"item","t_id":"5000","num":"7"})", "medals 7"},
      {R"({"type":"item","t_id":"1001","num":"2"})", "mineral 2"},
      {R"({"type":"item","t_id":"4242","num":"2"})", "nothing"},
      {R"({"type":"coin","num":"300"})", "coins 300"},
      {R"({"type":"tool","t_id":"7010","num":"1","ext_0":"3"})", "tool 7010"},
      {R"({"type":"tool","t_id":"7020","num":"-1"})", "tool 7020 away"},
      {R"({"type":"tool","t_id":"9999","num":"1"})", "nothing"},
      {R"({"type":"gem","t_id":"5000","num":"1"})", "nothing"},
      {"{}", "nothing"},
  };
  // The whole list runs on one player before any count is read. A row that should do nothing shows
  // up in the totals: if the "gem" row were taken as an item, 5000 would end at 8, not 7.
  for (const Case& c : cases) home->appliesRemoteUserItemsByJSON(present(c.json));
  EXPECT_EQ(user->getNumPlayerItem("5000"), 7);
  EXPECT_EQ(user->getNumPlayerItem("1001"), 2);
  EXPECT_EQ(user->getNumPlayerItem("4242"), 0);
  EXPECT_EQ(user->getCoin(), 300);
  const auto tools = user->getToolIds();
  EXPECT_TRUE(std::find(tools.begin(), tools.end(), "7010") != tools.end());
  EXPECT_TRUE(std::find(tools.begin(), tools.end(), "7020") == tools.end());
  // Without a tuned top level every level given is 1.
  EXPECT_EQ(user->getToolLv("7010"), 1);

  // A tool given again drops its old level; num 0 only sets the level.
  user->getData()->setDictionary("toolLv", {{"7010", "4"}});
  home->appliesRemoteUserItemsByJSON(present(R"({"type":"tool","t_id":"7010","num":"1"})"));
  EXPECT_EQ(user->getToolLv("7010"), 0);
  // The present before has just removed the level, so it is put back to 4; otherwise the change to
  // 1 would not start from an old level.
  user->getData()->setDictionary("toolLv", {{"7010", "4"}});
  home->appliesRemoteUserItemsByJSON(present(R"({"type":"tool","t_id":"7010","num":"0","ext_0":"3"})"));
  EXPECT_EQ(user->getToolLv("7010"), 1);
  const auto after = user->getToolIds();
  // Given three times in all, once with num 0, the tool still stands in the list once.
  EXPECT_EQ(std::count(after.begin(), after.end(), "7010"), 1);
}

TEST_F(ZDSceneHomePresentsTest, TheRewardChainShowsEachRowThenCallsOnDone) {
  std::vector<std::string> rewardEvents;
  QMGameEvent::getInstance()->addListener("GAME_EVENT_GET_REWARD", "PresentsTest",
                                          [&](void*) { rewardEvents.push_back("reward"); });
  int done = 0;
  // With no rows the callback runs within the call itself, so done is read without letting time
  // pass, and no reward event is sent.
  home->drawRewards({}, 0, [&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(rewardEvents.empty());

  // A row holds picture, name and amount; the optional fourth text "true" turns on the "first"
  // mark, which is checked once the chain is over.
  home->drawRewards({{"img_btn.png", "Coins", "x300"}, {"img_btn.png", "Medal", "x1", "true"}}, 0, [&] { ++done; });
  kit::ui::Widget* window = widget("g_reward_window");
  kit::ui::Widget* panel = widget("g_reward_window_panel");
  for (const char* name : {"Coins", "Medal"}) {
    advance(0.5);
    ASSERT_TRUE(window->isVisible()) << name;
    EXPECT_EQ(panel->getChildByName<kit::ui::Text>("name")->getString(), name);
    EXPECT_EQ(panel->getChildByName<kit::ui::Text>("title")->getString(), "s004");
    // Still 1 from the empty chain: while a row is open, the second too, the new callback has not
    // run.
    EXPECT_EQ(done, 1);
    // The tap closes the row on show, and the half second after it lets the next one open. After
    // the last row the same tap leads to the callback.
    tap(widget("g_reward_window_bg"));
    advance(0.5);
  }
  EXPECT_TRUE(panel->getChildByName("first")->isVisible());
  EXPECT_EQ(done, 2);
  EXPECT_EQ(rewardEvents.size(), 2u);
}

TEST_F(ZDSceneHomePresentsTest, TheItemUseConfirmationMarksAShortageAndDisablesOk) {
  // Five are required. Owning 3 marks the number red and blocks OK unless okAlways is set, which
  // frees the button but keeps the red. Owning exactly 5 is enough.
  struct Case {
    int dia;
    bool okAlways;
    bool okEnabled;
    bool red;
  } cases[] = {{3, false, false, true}, {3, true, true, true}, {5, false, true, false}};
  for (const Case& c : cases) {
    // Item "10" is counted from the dia of the player and "5000" from the items dictionary, hence
    // the two ways of setting them.
    user->setDia(c.dia);
    user->getData()->setDictionary("items", {{"5000", "9"}});
    // Made anew for each case. The callbacks hold references to it, and the window is closed
    // before the round ends.
    std::vector<std::string> calls;
    home->showPlayerItemUseConfirm("Use?", "Use", c.okAlways, "No", {{"10", 5}, {"5000", 2}},
                                   [&] { calls.push_back("ok"); }, [&] { calls.push_back("cancel"); },
                                   [&](bool cancelled) { calls.push_back(cancelled ? "closed:cancel" : "closed:ok"); });
    advance(0.3);
    ASSERT_TRUE(home->pageMap["アイテム使用確認"]->isVisible());
    auto* list = dynamic_cast<kit::ui::ListView*>(widget("g_home_useitem_list"));
    // Still two at the second and third showing: the rows of an earlier showing must not pile up.
    ASSERT_EQ(list->getItems().size(), 2u);
    auto* owned = list->getItems()[0]->getChildByName<kit::ui::Text>("num_user");
    EXPECT_EQ(owned->getString(), std::to_string(c.dia));
    EXPECT_EQ(owned->getTextColor() == ZDGameCommon::COLOR_TEXT_RED_1, c.red) << c.dia;
    EXPECT_EQ(list->getItems()[0]->getChildByName<kit::ui::Text>("num_required")->getString(), "5");
    EXPECT_EQ(list->getItems()[1]->getChildByName<kit::ui::Text>("num_user")->getString(), "9");
    auto* ok = dynamic_cast<kit::ui::Button*>(widget("g_stso_home_useitem_btn_ok"));
    EXPECT_EQ(ok->isTouchEnabled(), c.okEnabled) << c.dia << c.okAlways;
    if (c.okEnabled) {
      tap(ok);
      tap(ok);  // one tap only
    } else {
      tap(widget("g_stso_home_useitem_btn_cancel"));
    }
    advance(0.3);
    EXPECT_FALSE(home->pageMap["アイテム使用確認"]->isVisible());
    // The callback of the chosen button comes first and the closing callback second, with a flag
    // that tells which way it closed. A second "ok" from the double tap would break the
    // comparison.
    const std::vector<std::string> expected =
        c.okEnabled ? std::vector<std::string>{"ok", "closed:ok"} : std::vector<std::string>{"cancel", "closed:cancel"};
    EXPECT_EQ(calls, expected);
  }
}

}  // namespace
}  // namespace qmtest
