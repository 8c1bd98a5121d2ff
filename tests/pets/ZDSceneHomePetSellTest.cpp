/*
 * Drives the bulk pet sale page by tapping widgets, then checks the marks, the buttons, the
 * message boxes, the user data and the game events. A test may first store its own pets, then
 * opens the list, and taps on grid cells fill the scene's checkMarks. Confirm reads that selection
 * and opens either the reward box or a refusal, and only OK in the reward box sells. The tests
 * share the fixture's events vector, so they clear it just before the taps whose events they
 * count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PetScreensFixture.h"
#include "data/ZDDataHelperPet.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"

namespace {

using Ids = std::vector<std::string>;

class ZDSceneHomePetSellTest : public qmtest::PetScreensTest {
 protected:
  void SetUp() override {
    PetScreensTest::SetUp();
    std::string texts;
    // Each text is its own id, so a label check such as "s049" tells which message was chosen,
    // whatever the wording.
    for (const char* id : {"s020", "s023", "s026", "s041", "s049", "s110"})
      texts += std::string("<key>") + id + "</key><string>" + id + "</string>";
    qmtest::writeFile(tempDir() / "SellTexts.plist",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key>"
                      "<dict>" + texts + "</dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "SellTexts.plist").string()));
    // The sale event is appended to the same vector in which the tests find the button events.
    QMGameEvent::getInstance()->addListener("GAME_EVENT_SOLD_PET", "PetSellTest",
                                            [this](void*) { events.push_back("GAME_EVENT_SOLD_PET"); });
  }

  // The smallest stored exp of a pet of the level.
  static std::string expOfLevel(int level) {
    // Scans upward from 0, so the first hit is the lowest exp that reaches the level. If no exp
    // below 1000000 does, the result is "0", which a caller can't tell from a real answer of 0.
    for (int exp = 0; exp < 1000000; ++exp)
      if (zddh_getPetLv(exp) >= level) return std::to_string(exp);
    return "0";
  }

  // Draws the list directly instead of going through showMenu, so the current menu name isn't
  // switched here. Returns null when the home scene can't be entered, hence the assertion after
  // each call.
  ZDSceneHome* openSellList() {
    ZDSceneHome* home = enterHome();
    if (!home) return nullptr;
    home->pageMap["ペット一括売却"]->setVisible(true);
    home->drawPetSellList();
    return home;
  }
  // Finds the grid by name on every call, because a sale or an order change draws the list again.
  // Don't hold the returned node across such a step. Null means that no list is drawn.
  static kit::Node* frame(ZDSceneHome* home) {
    kit::Node* layout = home->pageMap["ペット一括売却"]->getChildByName("petlist_texture_layout");
    return layout ? layout->getChildByName("texFrame") : nullptr;
  }
  // Cells are named by pet id. A failed ASSERT leaves only this helper, not the calling test, so
  // the caller's next check on the marks still runs.
  static void tapPet(ZDSceneHome* home, const std::string& id) {
    kit::Node* grid = frame(home);
    ASSERT_TRUE(grid);
    auto* cell = grid->getChildByName<kit::ui::Widget>(id);
    ASSERT_TRUE(cell) << id;
    tap(cell);
  }
  // Sorted as strings, so the result doesn't depend on the container's order and "9" comes after
  // "12" in the expected lists.
  static Ids marked(ZDSceneHome* home) {
    Ids ids;
    for (const auto& entry : home->checkMarks) ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // A missing button counts as disabled, so a false result alone doesn't prove that the button
  // exists.
  static bool enabled(ZDSceneHome* home, const std::string& name) {
    auto* button = widget<kit::ui::Button>(home, name);
    return button && button->isTouchEnabled();
  }
  kit::ui::Widget* largeBox(ZDSceneHome* home) { return widget(home, "g_message_box_large"); }
  kit::ui::Widget* smallBox(ZDSceneHome* home) { return widget(home, "g_message_box"); }
};

TEST_F(ZDSceneHomePetSellTest, TheBoxShowsTheSummedRewardsAndOkSellsThePets) {
  // "1" and "2" pay 1000 twice each, "3" pays 1010, "4" (level 21) pays 1022;
  // "4" is the friend pet and leads set 0.
  document("{\"petIds\":{\"1\":\"10000\",\"2\":\"10000\",\"3\":\"10001\",\"4\":\"10002\",\"5\":\"10003\"},"
           "\"petExp\":{\"1\":\"0\",\"2\":\"0\",\"3\":\"0\",\"4\":\"" + expOfLevel(21) + "\",\"5\":\"0\"},"
           "\"petSets\":[\"4\",\"5\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"],"
           "\"friend_userPetId\":\"4\",\"items\":{}}");
  ZDSceneHome* home = openSellList();
  ASSERT_TRUE(home);
  // With nothing marked there is nothing to confirm or reset; both buttons must come on once cells
  // are tapped.
  EXPECT_FALSE(enabled(home, "g_stso_petsell_btn_confirm"));
  EXPECT_FALSE(enabled(home, "g_stso_petsell_btn_reset"));
  for (const char* id : {"1", "2", "3", "4"}) tapPet(home, id);
  EXPECT_EQ(marked(home), (Ids{"1", "2", "3", "4"}));
  EXPECT_TRUE(enabled(home, "g_stso_petsell_btn_confirm"));
  EXPECT_TRUE(enabled(home, "g_stso_petsell_btn_reset"));

  events.clear();
  tap(widget(home, "g_stso_petsell_btn_confirm"));
  frames(10);
  ASSERT_TRUE(shown(largeBox(home)));
  EXPECT_EQ(childText(largeBox(home), "title"), "s041");
  // Equal rewards are summed across pets: "1" and "2" give 2 + 2 = 4 of the first item, "3" gives
  // 2 and "4" gives 20. Two entries share a line and the third starts a new one.
  EXPECT_EQ(childText(largeBox(home), "label"), "石 x4　　銅 x2\n銀[P] x20");
  EXPECT_TRUE(shown(largeBox(home)->getChildByName("stso_btn_ok_red")));

  tap(largeBox(home)->getChildByName<kit::ui::Widget>("stso_btn_ok_red"));
  ZDUserData* user = ZDUserData::getInstance();
  // No frames run between the tap and these checks, so the sale must change the user data within
  // the tap itself.
  EXPECT_EQ(user->getUserPetIdsAll(), Ids{"5"});
  EXPECT_EQ(user->getNumPlayerItem("1000"), 4);
  EXPECT_EQ(user->getNumPlayerItem("1010"), 2);
  EXPECT_EQ(user->getNumPlayerItem("1022"), 20);
  // A sold pet may not stay referenced: the friend id and the set slot that held "4" both become
  // empty strings, and the slot itself remains.
  EXPECT_EQ(user->getData()->getString("friend_userPetId"), "");
  EXPECT_EQ(user->getData()->getArray("petSets")[0], "");
  EXPECT_TRUE(home->checkMarks.empty());
  EXPECT_FALSE(enabled(home, "g_stso_petsell_btn_confirm"));
  // The list was drawn again without the sold pets.
  ASSERT_TRUE(frame(home));
  EXPECT_FALSE(frame(home)->getChildByName("1"));
  EXPECT_TRUE(frame(home)->getChildByName("5"));

  // The notice box needs some frames to appear. The count of one also shows that selling four pets
  // sends a single event, not one per pet.
  frames(20);
  EXPECT_EQ(std::count(events.begin(), events.end(), "GAME_EVENT_SOLD_PET"), 1);
  EXPECT_TRUE(shown(smallBox(home)));
  EXPECT_EQ(childText(smallBox(home), "label"), "s049");
  // More frames pass before the stored values are compared; the checks above covered only the
  // values in memory.
  frames(30);
  EXPECT_EQ(setsOnDisk()[0], "");
  EXPECT_EQ(store->getString("friend_userPetId"), "");
}

// The fixture's own four pets are used here. Marking all of them is allowed, but confirming must
// leave at least one pet, so the small box appears in place of the reward box and the selection
// survives.
TEST_F(ZDSceneHomePetSellTest, SellingEveryPetIsRefusedAndCancelKeepsTheMarks) {
  ZDSceneHome* home = openSellList();
  ASSERT_TRUE(home);
  tap(widget(home, "g_stso_petsell_btn_all"));
  EXPECT_EQ(marked(home), (Ids{"10", "11", "12", "9"}));
  tap(widget(home, "g_stso_petsell_btn_confirm"));
  frames(10);
  EXPECT_TRUE(shown(smallBox(home)));
  EXPECT_EQ(childText(smallBox(home), "label"), "s110");
  EXPECT_FALSE(shown(largeBox(home)));
  EXPECT_EQ(ZDUserData::getInstance()->getUserPetIdsAll().size(), 4u);
  EXPECT_EQ(marked(home).size(), 4u);
  // The refusal is closed first, so that the next taps reach the grid and the confirm button.
  tap(smallBox(home)->getChildByName<kit::ui::Widget>("stso_btn_ok"));
  frames(10);

  // One pet fewer may go; cancelling the box sells nothing and keeps the marks.
  tapPet(home, "12");
  events.clear();
  tap(widget(home, "g_stso_petsell_btn_confirm"));
  frames(10);
  ASSERT_TRUE(shown(largeBox(home)));
  tap(largeBox(home)->getChildByName<kit::ui::Widget>("stso_btn_cancel"));
  frames(20);
  EXPECT_EQ(ZDUserData::getInstance()->getUserPetIdsAll().size(), 4u);
  EXPECT_EQ(marked(home), (Ids{"10", "11", "9"}));
  EXPECT_EQ(std::count(events.begin(), events.end(), "GAME_EVENT_SOLD_PET"), 0);
}

// Thirty pets make two pages: 25 on the first and 5 on the second. Select all acts on the page in
// view, and marks on the other page must survive both directions of the toggle.
TEST_F(ZDSceneHomePetSellTest, SelectAllTogglesTheShownPageOnly) {
  std::string ids;
  for (int i = 1; i <= 30; ++i) ids += std::string(i > 1 ? "," : "") + "\"" + std::to_string(i) + "\":\"10000\"";
  document("{\"petIds\":{" + ids + "},\"petExp\":{},\"petSets\":[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
           "\"\",\"\",\"\",\"\",\"\",\"\"]}");
  ZDSceneHome* home = openSellList();
  ASSERT_TRUE(home);
  auto* director = frame(home)->getChildByName<QMPositionSwitchingMotionDirector>("psmd");
  ASSERT_TRUE(director);
  tap(widget(home, "g_stso_petsell_btn_all"));
  EXPECT_EQ(home->checkMarks.size(), 25u);
  // Newest first: the first page holds "30" down to "6".
  EXPECT_TRUE(home->checkMarks.count("30"));
  EXPECT_FALSE(home->checkMarks.count("5"));

  // Page indexes start at 0, so this shows the second page, with "5" down to "1".
  director->jumpTo(1);
  events.clear();
  // None of these five is marked yet, so the tap adds them: 25 + 5 = 30. Comparing the whole
  // vector also proves that no other event was recorded.
  tap(widget(home, "g_stso_petsell_btn_all"));
  EXPECT_EQ(home->checkMarks.size(), 30u);
  EXPECT_EQ(events, Ids{"GAME_EVENT_BTN_OK"});
  events.clear();
  // Now the whole page is marked, so the same button takes its five marks away, 30 - 5 = 25, and
  // sends the cancel event instead.
  tap(widget(home, "g_stso_petsell_btn_all"));
  EXPECT_EQ(home->checkMarks.size(), 25u);
  EXPECT_FALSE(home->checkMarks.count("1"));
  EXPECT_EQ(events, Ids{"GAME_EVENT_BTN_CANCEL"});
}

TEST_F(ZDSceneHomePetSellTest, ResetOrderChangeAndBackEmptyTheSelection) {
  ZDSceneHome* home = openSellList();
  ASSERT_TRUE(home);
  EXPECT_FALSE(shown(home->pageMap["ペット一括売却"]->getChildByName("listframe")));
  // Two different actions that must leave the same empty state, run through one set of checks.
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"reset", [&] { tap(widget(home, "g_stso_petsell_btn_reset")); }},
      {"order", [&] {
         frames(2);
         // The chooser lies over the grid, which would take the touch.
         home->pageMap["ペット一括売却"]->setVisible(false);
         home->pageMap["ペット表示順"]->setVisible(true);
         tap(widget(home, "g_pet_order_frame")->getChildByName<kit::ui::Widget>("stso_rare_desc"));
         home->pageMap["ペット一括売却"]->setVisible(true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tapPet(home, "9");
    tapPet(home, "10");
    // Exactly two marks also proves that the previous round left none behind.
    ASSERT_EQ(home->checkMarks.size(), 2u);
    c.act();
    EXPECT_TRUE(home->checkMarks.empty());
    EXPECT_FALSE(enabled(home, "g_stso_petsell_btn_confirm"));
    EXPECT_FALSE(enabled(home, "g_stso_petsell_btn_reset"));
    // No mark is left on a cell.
    for (kit::Node* cell : frame(home)->getChildren())
      for (kit::Node* child : cell->getChildren()) EXPECT_FALSE(dynamic_cast<kit::ui::ImageView*>(child));
  }

  frames(60);
  // Taken before the menu switch, because the back button is expected to return to this menu.
  const std::string before = home->currentMenuName;
  home->showMenu("ペット一括売却");
  frames(60);
  ASSERT_EQ(home->currentMenuName, "ペット一括売却");
  tapPet(home, "11");
  tap(widget(home, "g_stso_petsell_btn_back"));
  // The selection is emptied by the tap itself, while the menu change and the removal of the list
  // layout are checked after the frames that follow.
  EXPECT_TRUE(home->checkMarks.empty());
  frames(60);
  EXPECT_EQ(home->currentMenuName, before);
  EXPECT_FALSE(home->pageMap["ペット一括売却"]->getChildByName("petlist_texture_layout"));
}

}  // namespace
