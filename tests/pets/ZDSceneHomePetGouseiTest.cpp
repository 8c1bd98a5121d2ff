/*
 * Checks the window that confirms a fusion, in which a base pet gains experience and a higher
 * level cap and the material pet is used up. drawPetGouseiDetail fills the window for a base and a
 * material, and the confirm button then refuses, asks or fuses depending on the base's experience
 * and cap.
 */
#include <gtest/gtest.h>

#include <string>

#include "PetFeedFixture.h"
#include "data/ZDUserData.h"

namespace {

class ZDSceneHomePetGouseiTest : public qmtest::PetFeedTest {
 protected:
  void SetUp() override {
    PetFeedTest::SetUp();
    // Base "10" (10000); materials "12" (10000) and "11" (10001, another species).
    document(R"({"petIds":{"10":"10000","11":"10001","12":"10000"},"petExp":{"10":"20","11":"0","12":"40"},)"
             R"("petMaxLv":{"10":"27"}})");
    home = enterHome();
    ASSERT_TRUE(home);
    // [] adds a null entry for an unknown page, so the pointer is checked before the next line
    // uses it.
    ASSERT_TRUE(home->pageMap["ペット合成確認"]);
    home->pageMap["ペット合成確認"]->setVisible(true);  // as the material list's tap shows it
  }
  kit::Node* frame(const std::string& name) const { return widget(home, name); }
  kit::ui::Widget* child(kit::ui::Widget* box, const char* name) const {
    return box ? box->getChildByName<kit::ui::Widget>(name) : nullptr;
  }
  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomePetGouseiTest, TheWindowShowsTheBaseTheMaterialAndTheResult) {
  home->drawPetGouseiDetail("10", "12");
  // 20 experience is the start of level 2, and 40 more are needed to reach level 3 at 60.
  EXPECT_EQ(childText(frame("g_gouseiconf_frame_left"), "lv"), "Lv 2/27");
  EXPECT_EQ(childText(frame("g_gouseiconf_frame_left"), "next"), "40");
  EXPECT_EQ(childText(frame("g_gouseiconf_frame_right"), "lv"), "Lv 2/10");
  EXPECT_EQ(childText(frame("g_gouseiconf_frame_right"), "exp"), "40");
  EXPECT_EQ(childText(frame("g_gouseiconf_frame_bottom"), "maxlv"), "27 → 30");
  // The material's 40 experience brings the base 20, which is why the fusion below ends at 20 + 20
  // = 40.
  EXPECT_EQ(childText(frame("g_gouseiconf_frame_bottom"), "exp"), "20");
}

TEST_F(ZDSceneHomePetGouseiTest, AFullBaseIsRefusedAndACappedBaseAsksFirst) {
  document(R"({"petExp":{"10":"37480","12":"40"},"petMaxLv":{"10":"30"}})");
  home->drawPetGouseiDetail("10", "12");
  tap(widget(home, "g_stso_gousei_btn_confirm"));
  frames(1);
  EXPECT_TRUE(shown(widget(home, "g_message_box")));
  EXPECT_EQ(childText(widget(home, "g_message_box"), "label"), "s048");
  // The material's species serves as the sign that it still exists. After a fusion the lookup
  // gives an empty string.
  EXPECT_EQ(ZDUserData::getInstance()->getPetIdFromUserPetId("12"), "10000") << "nothing fused";
  tap(child(widget(home, "g_message_box"), "stso_btn_ok"));
  // Gives the box time to close before the next one is opened.
  frames(30);

  // The same cap of 30 but little experience: the fusion is still worth something, so the player
  // is asked instead of refused.
  document(R"({"petExp":{"10":"20","12":"40"},"petMaxLv":{"10":"30"}})");
  home->drawPetGouseiDetail("10", "12");
  tap(widget(home, "g_stso_gousei_btn_confirm"));
  frames(1);
  kit::ui::Widget* box = widget(home, "g_message_box");  // no title: the small box
  ASSERT_TRUE(shown(box));
  EXPECT_EQ(childText(box, "label"), "s252");
  tap(child(box, "stso_btn_cancel"));
  frames(30);
  EXPECT_EQ(ZDUserData::getInstance()->getPetIdFromUserPetId("12"), "10000") << "declined";

  // Declining leaves the window usable, so the same button asks again without a redraw.
  tap(widget(home, "g_stso_gousei_btn_confirm"));
  frames(1);
  tap(child(box, "stso_btn_ok_red"));
  frames(30);
  EXPECT_EQ(ZDUserData::getInstance()->getPetIdFromUserPetId("12"), "") << "fused";
  EXPECT_EQ(ZDUserData::getInstance()->getPetExp("10"), 40);
  EXPECT_FALSE(widget(home, "g_stso_gousei_btn_confirm")->isTouchEnabled()) << "one window, one fusion";
}

}  // namespace
