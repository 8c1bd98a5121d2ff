/*
 * Drives the party editing page of the home: paging through the five sets, moving or removing a
 * member, and choosing a pet for a slot. A tap on a filled slot opens the select detail, and a tap
 * on an empty one opens the change list, whose candidates lead to the same detail with other
 * buttons. Each case sets its saved document first, draws through partySets(), then compares the
 * widgets with the sets on disk. Page switches and button slides are animated, so the cases
 * advance the clock before checking their outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PetScreensFixture.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"

namespace {

using Ids = std::vector<std::string>;

class ZDSceneHomePartySetTest : public qmtest::PetScreensTest {
 protected:
  // Returns null when the home cannot be entered, so callers assert on the result. The page is
  // drawn here, which is why a case with its own saved data calls document() beforehand.
  ZDSceneHome* partySets() {
    ZDSceneHome* home = enterHome();
    if (!home) return nullptr;
    home->pageMap["パーティ編成"]->setVisible(true);
    home->drawPartySet();
    return home;
  }
  // Null when the set has no copy under the frame; positions run from 0, the leader, to 2.
  static kit::ui::Widget* panel(ZDSceneHome* home, int set, int position) {
    kit::Node* copy = widget(home, "g_home_partyset_frame")->getChildByName("g_home_partyset_set" + std::to_string(set));
    return copy ? copy->getChildByName<kit::ui::Widget>("panel" + std::to_string(position)) : nullptr;
  }
  static QMPositionSwitchingMotionDirector* director(ZDSceneHome* home, const std::string& frame) {
    return widget(home, frame)->getChildByName<QMPositionSwitchingMotionDirector>("psmd");
  }
  // The candidates drawn on the change page.
  static Ids changeList(ZDSceneHome* home) {
    Ids ids;
    kit::Node* layout = home->pageMap["ペット入れ替え"]->getChildByName("petlist_texture_layout");
    // No layout means that no list is drawn, which reads the same as a list without candidates.
    if (!layout) return ids;
    // Reads the first page of the list, so a case must keep its candidates few enough to fit
    // there.
    for (kit::Node* child : layout->getChildByName("texFrame")->getChildByName("page0")->getChildren())
      ids.push_back(child->getName());
    // The order is that of text, not of numbers: "12" comes before "9". Expected lists have to be
    // written that way.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

TEST_F(ZDSceneHomePartySetTest, TheScreenOpensOnTheCurrentSetAndEachSettledSetBecomesCurrent) {
  // Gives just the set index; the pets and sets are the ones the fixture has saved.
  document(R"({"petSetIdx":2})");
  ZDSceneHome* home = partySets();
  ASSERT_TRUE(home);
  EXPECT_EQ(director(home, "g_home_partyset_frame")->getIndex(), 2);
  EXPECT_EQ(text(home, "g_stso_home_partyset_label_partyname_1"), "3/5");
  EXPECT_EQ(text(home, "g_stso_home_partyset_leaderskill_name"), "") << "skill 3 has no row";
  EXPECT_EQ(text(home, "g_stso_partyset_total_stamina"), "+15");  // "9": base 10 at level 6
  EXPECT_TRUE(shown(widget(home, "g_partyset_arrow_left")));
  EXPECT_TRUE(widget<kit::ui::Button>(home, "g_partyset_btn_kouka_detail")->isBright());
  // Set 2's leader "9" shows its picture level and effects; the empty slots hide theirs.
  kit::ui::Widget* leader = panel(home, 2, 0);
  ASSERT_TRUE(leader);
  EXPECT_TRUE(shown(leader->getChildByName("pet")->getChildByName("lv")));
  EXPECT_EQ(childText(leader, "kouka_0"), "早掘り");
  EXPECT_TRUE(shown(leader->getChildByName("leader")));
  EXPECT_FALSE(shown(panel(home, 2, 1)->getChildByName("kouka_0")));
  EXPECT_FALSE(shown(panel(home, 2, 1)->getChildByName("leader")));

  // The rows take the first set, an empty one and the last. The left arrow disappears on set 0 and
  // the right one on set 4, and an empty set has no effects to open.
  const struct {
    int set;
    const char* label;
    const char* total;
    const char* skill;
    bool left, right, effects;
  } pages[] = {{0, "1/5", "+30", "技B", false, true, true},
               {1, "2/5", "+0", "", true, true, false},
               {4, "5/5", "+15", "", true, false, true}};
  for (const auto& p : pages) {
    // Every jump also stores its set, so the index on disk is checked per row and not just at the
    // end.
    director(home, "g_home_partyset_frame")->jumpTo(p.set);
    EXPECT_EQ(text(home, "g_stso_home_partyset_label_partyname_1"), p.label);
    EXPECT_EQ(text(home, "g_stso_partyset_total_stamina"), p.total) << p.set;
    EXPECT_EQ(text(home, "g_stso_home_partyset_leaderskill_name"), p.skill) << p.set;
    EXPECT_EQ(shown(widget(home, "g_partyset_arrow_left")), p.left) << p.set;
    EXPECT_EQ(shown(widget(home, "g_partyset_arrow_right")), p.right) << p.set;
    EXPECT_EQ(widget<kit::ui::Button>(home, "g_partyset_btn_kouka_detail")->isTouchEnabled(), p.effects) << p.set;
    EXPECT_EQ(currentSetOnDisk(), p.set);
  }
}

TEST_F(ZDSceneHomePartySetTest, TheSelectDetailMovesAPetToLeaderAndRemovesIt) {
  document(R"({"petSets":["11","12","","","","","9","","","","","","9","",""]})");
  ZDSceneHome* home = partySets();
  ASSERT_TRUE(home);
  home->pageMap["ペット選択詳細"]->setVisible(true);
  // Drops the events of entering the home, so the comparison below sees those of this tap alone.
  events.clear();
  // Position 1 of set 0 holds "12". The slot number is remembered in petChangeSlot, which tells
  // the later buttons which entry to change.
  tap(panel(home, 0, 1));
  EXPECT_EQ(home->petChangeSlot, 1);
  EXPECT_EQ(events, Ids{"GAME_EVENT_BTN_OK"});
  EXPECT_TRUE(shown(widget(home, "g_selectdetail_buttons_a")));
  kit::Node* frame = widget(home, "g_selectdetail_frame");
  EXPECT_EQ(childText(frame, "stso_name"), "Dさん");
  EXPECT_EQ(childText(frame, "stamina"), "+44");
  EXPECT_FALSE(shown(frame->getChildByName("leader")));
  EXPECT_TRUE(shown(frame->getChildByName("kouka1"))) << "an empty slot's id \"0\" still names a slot";
  EXPECT_EQ(childText(frame, "stso_leaderskill_name"), "技D");

  // The leader button sits among the buttons the expand arrow reveals.
  EXPECT_FALSE(shown(widget(home, "g_stso_selectdetail_btn_leader")));
  tap(widget(home, "g_selectdetail_btn_ext"));
  // The arrow's buttons slide out over time, and the leader button is not tapped before they have
  // arrived.
  advance(0.5);
  EXPECT_TRUE(shown(widget(home, "g_stso_selectdetail_btn_leader")));
  EXPECT_EQ(widget(home, "g_selectdetail_bg_b")->getContentSize().height, 450);
  tap(widget(home, "g_stso_selectdetail_btn_leader"));
  // Making "12" the leader swaps it with "11" instead of overwriting it. The other sets keep their
  // entries.
  EXPECT_EQ(setsOnDisk(), (Ids{"12", "11", "", "", "", "", "9", "", "", "", "", "", "9", "", ""}));
  EXPECT_FALSE(shown(home->pageMap["ペット選択詳細"]));

  // Removing the leader leaves position 0 empty, still marked as leader.
  home->pageMap["ペット選択詳細"]->setVisible(true);
  // After the swap this is "12". Removing it leaves a gap at index 0, and "11" does not move up to
  // become leader.
  tap(panel(home, 0, 0));
  tap(widget(home, "g_selectdetail_btn_ext"));
  advance(0.5);
  tap(widget(home, "g_stso_selectdetail_btn_remove"));
  EXPECT_EQ(setsOnDisk(), (Ids{"", "11", "", "", "", "", "9", "", "", "", "", "", "9", "", ""}));
  EXPECT_TRUE(shown(panel(home, 0, 0)->getChildByName("leader")));
  EXPECT_FALSE(shown(panel(home, 0, 0)->getChildByName("pet")->getChildByName("lv")));
  // The leader skill comes from position 0 alone: "11" is still in the set, yet no skill name is
  // shown.
  EXPECT_EQ(text(home, "g_stso_home_partyset_leaderskill_name"), "");
}

TEST_F(ZDSceneHomePartySetTest, AnEmptySlotOpensTheChangeListWhoseChoiceIsWrittenToTheSlot) {
  // Pets "10" and "13" share species 10000. With "10" in the set, "13" may not join it, although
  // it is a different pet.
  document(R"({"petIds":{"9":"10002","10":"10000","11":"10001","12":"10003","13":"10000"},)"
           R"("petSets":["10","11","","","","","","","","","","","","",""],"petSetIdx":0})");
  ZDSceneHome* home = partySets();
  ASSERT_TRUE(home);
  // Kept so that opening the list can be seen to add one entry to the history, and confirming to
  // take it off again.
  const size_t history = home->menuHistory.size();
  tap(panel(home, 0, 2));
  EXPECT_EQ(home->petChangeSlot, 2);
  EXPECT_EQ(home->petChangeMode, "drawPetChange");
  // Of five pets, "10" and "11" are members and "13" repeats the species of "10", which leaves
  // "12" and "9".
  EXPECT_EQ(changeList(home), (Ids{"12", "9"})) << "no pet of the species of the set's other members";
  EXPECT_FALSE(shown(widget(home, "g_petchange_message")));
  EXPECT_EQ(home->menuHistory.size(), history + 1);
  EXPECT_EQ(home->menuHistory.back(), "ペット入れ替え");
  // The two pages change places during a transition, so their visibility is read after it.
  advance(0.3);
  EXPECT_FALSE(shown(home->pageMap["パーティ編成"]));
  EXPECT_TRUE(shown(home->pageMap["ペット入れ替え"]));

  // Tapping a candidate opens the select detail B; its confirm writes the slot.
  home->pageMap["ペット選択詳細"]->setVisible(true);
  kit::Node* frame = home->pageMap["ペット入れ替え"]->getChildByName("petlist_texture_layout")->getChildByName("texFrame");
  // The tap goes to a point 45 in and 45 up from the candidate's lower left corner, converted to
  // screen coordinates.
  tapAt(frame->getChildByName<kit::ui::Widget>("12")->convertToWorldSpace(kit::Vec2(45, 45)));
  EXPECT_TRUE(shown(widget(home, "g_selectdetail_buttons_b")));
  tap(widget(home, "g_stso_selectdetail_btn_confirm"));
  // The pet goes into index 2, the slot tapped at the start, and the members before it stay where
  // they are.
  EXPECT_EQ(setsOnDisk(), (Ids{"10", "11", "12", "", "", "", "", "", "", "", "", "", "", "", ""}));
  advance(0.3);
  EXPECT_EQ(home->menuHistory.size(), history);
  EXPECT_TRUE(shown(home->pageMap["パーティ編成"]));
  // Returning also takes the drawn list away, so the next opening builds a fresh one.
  EXPECT_FALSE(home->pageMap["ペット入れ替え"]->getChildByName("petlist_texture_layout"));

  // The change list of the leader offers the other pet of its species, not itself.
  home->drawPetChange(0);
  EXPECT_EQ(changeList(home), (Ids{"13", "9"}));
}

TEST_F(ZDSceneHomePartySetTest, HidingTheSelectDetailWithNeitherGroupShownCallsNothing) {
  ZDSceneHome* home = partySets();
  ASSERT_TRUE(home);
  // A name other than those of the two button groups leaves both hidden, which is the state the
  // first hide call below starts from.
  home->showPetSelectDetail("other");
  EXPECT_FALSE(shown(widget(home, "g_selectdetail_buttons_a")));
  EXPECT_FALSE(shown(widget(home, "g_selectdetail_buttons_b")));
  bool hidden = false;
  // The callback belongs to the hiding of a shown group. With none shown it is dropped, so a
  // caller cannot rely on it in that state.
  home->hidePetSelectDetail([&hidden] { hidden = true; });
  advance(0.5);
  EXPECT_FALSE(hidden);
  // With group B up, the same call does reach its callback, which shows that the missing group
  // made the difference.
  home->showPetSelectDetail("B");
  home->hidePetSelectDetail([&hidden] { hidden = true; });
  advance(0.5);
  EXPECT_TRUE(hidden);
}

TEST_F(ZDSceneHomePartySetTest, WhenEveryPetIsExcludedTheChangeListSaysSo) {
  document(R"({"petIds":{"10":"10000","11":"10001","13":"10000"},)"
           R"("petSets":["10","11","","","","","","","","","","","","",""]})");
  ZDSceneHome* home = partySets();
  ASSERT_TRUE(home);
  // Slot 0 gives up "10", so species 10000 is free again and "13" can take its place.
  home->drawPetChange(0);
  EXPECT_EQ(changeList(home), Ids{"13"});
  EXPECT_FALSE(shown(widget(home, "g_petchange_message")));
  // Slot 2 is empty and frees no species. Both 10000 and 10001 are taken by members, which rules
  // out all three pets.
  home->drawPetChange(2);
  EXPECT_EQ(changeList(home), Ids{});
  EXPECT_TRUE(shown(widget(home, "g_petchange_message")));
  // The five sets of three end at slot 14.
  home->drawPetChange(15);  // beyond the sets: nothing happens
  EXPECT_TRUE(shown(widget(home, "g_petchange_message")));
}

}  // namespace
