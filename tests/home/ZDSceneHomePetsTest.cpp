/*
 * Pets are put into party sets on the user model, the home scene is entered, and what it drew is
 * read back from the children of the pet frame and from the home's tap handler map. The party has
 * to be filled before enter(), because the frame is drawn from it while the home comes up; a later
 * change needs drawHomePets() again. One test goes round the party and hands a bare node straight
 * to the walking code, so that the area can be made small.
 */
#include <algorithm>

#include "ZDGameCommon.h"
#include "kit/armature/Armature.h"
#include "kit/ui/ImageView.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

class ZDSceneHomePetsTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    registerPlayer();
  }
  // Kept out of SetUp() so that a test can first give the player pets and place them in sets. The
  // 0.3 s lets the opening of the home pass before anything is read.
  void enter() {
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.3);
  }
  kit::Node* frame() { return home->widgetNameMap["g_home_pet_frame"]; }
  // Sorted, so that a comparison does not depend on the order of the children in the frame.
  std::vector<std::string> petNodes() {
    std::vector<std::string> names;
    for (kit::Node* child : frame()->getChildren()) names.push_back(child->getName());
    std::sort(names.begin(), names.end());
    return names;
  }
  // rfind with start 0 can match at the very beginning only, which makes it a prefix test:
  // "pet_old" counts, "pit" does not.
  size_t petHandlers() {
    return std::count_if(home->tapHandlers.begin(), home->tapHandlers.end(),
                         [](const auto& entry) { return entry.first.rfind("pet_", 0) == 0; });
  }
  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomePetsTest, APetInTwoPartySetsWalksOnceAndAnsweringTapsIsRegistered) {
  const std::string mole = user->addPet("10000", "");
  const std::string mouse = user->addPet("10001", "");
  user->setUserPetIdToPetSet(mole, 0, 0);
  // The mole takes two places, (0, 0) and (3, 2), and the mouse one. Three places must still give
  // two nodes and two handlers, since both are keyed by the user pet id.
  user->setUserPetIdToPetSet(mole, 3, 2);
  user->setUserPetIdToPetSet(mouse, 4, 1);
  enter();
  EXPECT_EQ(petNodes(), (std::vector<std::string>{"userPetId_" + mole, "userPetId_" + mouse}));
  EXPECT_EQ(petHandlers(), 2u);
  EXPECT_TRUE(home->tapHandlers.count("pet_" + mole));

  kit::Node* node = frame()->getChildByName("userPetId_" + mole);
  auto* shadow = node->getChildByName<kit::ui::ImageView>("shadow");
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->getTextureFile(), "img_shadow_pet_l.png");  // size "l"
  EXPECT_EQ(frame()->getChildByName("userPetId_" + mouse)->getChildByName<kit::ui::ImageView>("shadow")->getTextureFile(),
            "img_shadow_pet_m.png");
  auto* armature = dynamic_cast<kit::armature::Armature*>(shadow->getChildByName("Armature"));
  ASSERT_NE(armature, nullptr);
  EXPECT_FLOAT_EQ(armature->getScaleX(), 0.5f);
  EXPECT_LE(node->getPositionX(), frame()->getContentSize().width);
  // The cast drops the fraction before the sign is turned: y 30.7 gives -30. A pet with a smaller
  // y thus gets the greater z-order.
  EXPECT_EQ(node->getLocalZOrder(), -static_cast<int>(node->getPositionY()));

  // A walk keeps the pet inside the frame and its z-order follows it.
  advance(14.5);
  EXPECT_GE(node->getPositionX(), 0);
  EXPECT_LE(node->getPositionX(), frame()->getContentSize().width);
  EXPECT_GE(node->getPositionY(), 0);
  EXPECT_LE(node->getPositionY(), frame()->getContentSize().height);
  EXPECT_EQ(node->getLocalZOrder(), -static_cast<int>(node->getPositionY()));
}

// A walk's target is clamped to the area: a pet in a corner of an area much
// smaller than a walk's reach goes to the edges and stops there, never past
// them, and faces the way it walks.
TEST_F(ZDSceneHomePetsTest, AWalkIsClampedAtTheEdgesOfItsArea) {
  enter();
  const kit::Rect area(0, 0, 100, 50);
  kit::Node* pet = kit::Node::create();
  kit::Node* shadow = kit::Node::create();
  // The facing is read from the x scale of the child with this name, so even a bare test node
  // needs one.
  shadow->setName("shadow");
  pet->addChild(shadow);
  pet->setPosition(kit::Vec2(0, 0));
  frame()->addChild(pet);
  home->setHangOutIn(pet, "pet_move1", area);
  bool left = false, right = false, bottom = false, top = false;
  int leftward = 0, rightward = 0;
  kit::Vec2 before = pet->getPosition();
  for (int step = 0; step < 3000; ++step) {  // 300 s: some thirty walks
    advance(0.1);
    const kit::Vec2 at = pet->getPosition();
    ASSERT_GE(at.x, 0) << step;
    ASSERT_LE(at.x, 100) << step;
    ASSERT_GE(at.y, 0) << step;
    ASSERT_LE(at.y, 50) << step;
    // Exact comparison of floats works here because a clamped walk ends on the edge value itself;
    // a walk that stopped at 99.9 would leave the flag false.
    left |= at.x == 0;
    right |= at.x == 100;
    bottom |= at.y == 0;
    top |= at.y == 50;
    // A pet that stands still between two steps falls in neither branch, so its facing is checked
    // only while it moves.
    if (at.x < before.x) {
      ++leftward;
      EXPECT_GT(shadow->getScaleX(), 0) << "walking left faces left";
    } else if (at.x > before.x) {
      ++rightward;
      EXPECT_LT(shadow->getScaleX(), 0) << "walking right faces right";
    }
    before = at;
  }
  EXPECT_TRUE(left && right && bottom && top) << "the walks reach each edge";
  // Without these two counts the facing checks above could pass by not having run at all.
  EXPECT_GT(leftward, 0);
  EXPECT_GT(rightward, 0);
}

TEST_F(ZDSceneHomePetsTest, WithoutPartyPetsTheFrameIsEmptyAndNoPetTapRemains) {
  enter();
  // Entering has already drawn the empty party once. The two handlers are planted afterwards, so
  // the redraw has one stale pet key to drop and one similar key to leave alone.
  home->tapHandlers["pet_old"] = {frame(), [] {}};
  home->tapHandlers["pit"] = {frame(), [] {}};
  home->drawHomePets();
  EXPECT_TRUE(frame()->getChildren().empty());
  EXPECT_EQ(petHandlers(), 0u);
  EXPECT_TRUE(home->tapHandlers.count("pit"));
}

TEST_F(ZDSceneHomePetsTest, TheHungerIconsFollowTheLevelAndTheFeedings) {
  // 1 and 9 feedings used are the two ends of the range for hunger9, with nine and one left. At 10
  // used none is left and both icons hide.
  struct Case {
    int feedsUsed;
    bool atMaxLevel;
    bool hunger10;
    bool hunger9;
  } cases[] = {
      {0, false, true, false},  // all ten feedings waiting
      {1, false, false, true},
      {9, false, false, true},
      {10, false, false, false},
      {0, true, false, false},  // a pet that cannot grow is never hungry
  };
  std::vector<std::string> ids;
  for (const Case& c : cases) {
    const std::string id = user->addPet("10000", "");
    ids.push_back(id);
    user->getPetNumFeed(id);
    for (int i = 0; i < c.feedsUsed; ++i) user->decreaseNumFeed(id);
    // A cap of 1 puts a newly added pet at its highest level without giving it any experience.
    if (c.atMaxLevel) user->setPetMaxLv(id, 1);
  }
  // Each pet goes to another first index, 0 to 4, so a single entry of the home shows all five
  // cases side by side.
  for (size_t i = 0; i < ids.size(); ++i) user->setUserPetIdToPetSet(ids[i], static_cast<int>(i), 0);
  enter();
  for (size_t i = 0; i < ids.size(); ++i) {
    kit::Node* node = frame()->getChildByName("userPetId_" + ids[i]);
    ASSERT_NE(node, nullptr) << i;
    EXPECT_EQ(node->getChildByName("hunger10")->isVisible(), cases[i].hunger10) << i;
    EXPECT_EQ(node->getChildByName("hunger9")->isVisible(), cases[i].hunger9) << i;
  }
}

}  // namespace
}  // namespace qmtest
