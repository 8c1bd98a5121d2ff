/*
 * Loads a small armature from a password-protected archive, plays its movements frame by frame and
 * checks what the bones show and which events are reported. SetUp builds the archive and points
 * the loader settings at it before anything is loaded. Most tests then go through loadMiner(),
 * which registers the file's data, creates the armature from it and logs movement events. Other
 * tests feed in files that cannot be read, or change the bone tree by hand.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "kit/ArchiveSettings.h"
#include "kit/Director.h"
#include "kit/Scene.h"
#include "kit/SpriteFrameCache.h"
#include "kit/armature/Armature.h"
#include "kit/armature/ArmatureDataManager.h"
#include "tests/support/AssetSamples.h"
#include "tests/support/AssetTestFixture.h"

namespace {

using kit::armature::Armature;
using kit::armature::ArmatureDataManager;
using kit::armature::Bone;
using kit::armature::MovementEventType;

const std::string kPassword = "arm-Pass-7";

struct Event {
  MovementEventType type;
  std::string movement;
};

class ArmatureTest : public qmtest::AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    zip_ = makeArchive({{"anim/Miner.ExportJson", qmtest::minerArmatureJson()},
                        {"anim/miner0.plist", qmtest::minerAtlasPlist()},
                        {"anim/miner0.png", qmtest::pngBytes(64, 32)}},
                       kPassword);
    kit::LoaderSettings::shared().armature.setZipInfo(zip_, kPassword);
    scene_ = kit::Scene::create();
    kit::Director::getInstance()->runWithScene(scene_);
  }
  // The data has to be registered before Armature::create can find it by name. The event callback
  // is set before a test calls play, so the START event is logged too. The bone removal test calls
  // this twice, so loading the same file again must also succeed.
  Armature* loadMiner() {
    EXPECT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo("anim/Miner.ExportJson"));
    Armature* a = Armature::create("Miner");
    scene_->addChild(a);
    a->getAnimation()->setMovementEventCallFunc([this, a](Armature* who, MovementEventType t, const std::string& m) {
      EXPECT_EQ(who, a);
      events_.push_back({t, m});
    });
    return a;
  }
  std::string zip_;
  kit::Scene* scene_ = nullptr;
  std::vector<Event> events_;
};

TEST_F(ArmatureTest, ReadsBonesDisplaysAndAtlasesFromTheArchive) {
  Armature* a = loadMiner();
  EXPECT_EQ(kit::SpriteFrameCache::getInstance()->getSpriteFrameCount(), 3u);
  ASSERT_EQ(a->getBones().size(), 3u);
  Bone* body = a->getBone("body");
  Bone* pick = a->getBone("pick");
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->getParentBone(), body);
  EXPECT_EQ(body->getChildBones().size(), 2u);
  auto* skin = dynamic_cast<kit::armature::Skin*>(body->getDisplayRenderNode());
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->getTextureRect(), kit::Rect(0, 0, 20, 30));
  EXPECT_EQ(skin->getPosition(), kit::Vec2(3, 4));
  EXPECT_EQ(body->getDisplayCount(), 2u);
  // This bone has no display node but still exists, and it reports frame events of its own in a
  // later test.
  EXPECT_EQ(a->getBone("SE_step")->getDisplayRenderNode(), nullptr);
  ASSERT_NE(a->getAnimation()->getAnimationData(), nullptr);
  EXPECT_NE(a->getAnimation()->getAnimationData()->getMovement("walk"), nullptr);
}

TEST_F(ArmatureTest, SkipSwitchLeavesTheAtlasesOut) {
  // The switch is set before the load, since it decides what the load does; the armature's data
  // must still arrive without the atlases.
  kit::LoaderSettings::shared().armatureReader.qmIsSkipLoadingTextures = true;
  loadMiner();
  EXPECT_EQ(kit::SpriteFrameCache::getInstance()->getSpriteFrameCount(), 0u);
  EXPECT_NE(ArmatureDataManager::getInstance()->getArmatureData("Miner"), nullptr);
}

TEST_F(ArmatureTest, UnreadableFilesAndUnknownNamesGiveNoData) {
  auto* m = ArmatureDataManager::getInstance();
  EXPECT_FALSE(m->addArmatureFileInfo("anim/miner.ExportJson"));  // case differs
  EXPECT_FALSE(m->addArmatureFileInfo("anim/miner0.plist"));      // not an armature file
  // The path is right this time, so the password is the one thing that makes the load fail.
  kit::LoaderSettings::shared().armature.setZipInfo(zip_, "wrong");
  EXPECT_FALSE(m->addArmatureFileInfo("anim/Miner.ExportJson"));
  // An unknown name still gives an armature with an animation object, only without data or bones.
  // Asking it to play then does nothing, so callers need no null check on getAnimation().
  Armature* a = Armature::create("Nobody");
  ASSERT_NE(a->getAnimation(), nullptr);
  EXPECT_EQ(a->getAnimation()->getAnimationData(), nullptr);
  EXPECT_TRUE(a->getBones().empty());
  a->getAnimation()->play("dig");
  EXPECT_FALSE(a->getAnimation()->isPlaying());
}

TEST_F(ArmatureTest, MalformedFilesGiveNoDataOrClampedNumbers) {
  auto* m = ArmatureDataManager::getInstance();
  kit::LoaderSettings::shared().armature.setZipInfo("", "");
  // A number beyond the double range makes the parser throw.
  qmtest::writeFile(tempDir() / "Huge.ExportJson", R"({"armatures": [{"name": "Huge", "bones": [{"x": 1e400}]}]})");
  EXPECT_FALSE(m->addArmatureFileInfo((tempDir() / "Huge.ExportJson").string()));
  EXPECT_EQ(m->getArmatureData("Huge"), nullptr);

  // 1e300 is a valid double but far outside int, and C++ leaves such a conversion undefined. The
  // loaded numbers must therefore be held at the int limits.
  qmtest::writeFile(tempDir() / "Wide.ExportJson", R"({"animations": [{"name": "Wide", "movements": [
      {"name": "long", "frame_count": 1e300, "duration_to": -1e300,
       "events": [{"bone": "b", "frame": 1e300, "event": "never"}]}]}]})");
  ASSERT_TRUE(m->addArmatureFileInfo((tempDir() / "Wide.ExportJson").string()));
  const auto* movement = m->getAnimationData("Wide")->getMovement("long");
  ASSERT_NE(movement, nullptr);
  EXPECT_EQ(movement->frameCount, INT_MAX);
  EXPECT_EQ(movement->durationTo, INT_MIN);
  EXPECT_EQ(movement->frameEvents.at(0).frame, INT_MAX);
}

TEST_F(ArmatureTest, MovementCompletesAfterItsBlendAndFrames) {
  Armature* a = loadMiner();
  a->getAnimation()->play("dig");  // its own 2 blend frames
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].type, MovementEventType::START);
  // The 2 blend frames come on top of the movement's own 6, so it still plays after frame 7 and
  // completes on frame 8.
  frames(7);
  EXPECT_TRUE(a->getAnimation()->isPlaying());
  frames(1);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].type, MovementEventType::COMPLETE);
  EXPECT_EQ(events_[1].movement, "dig");
  EXPECT_FALSE(a->getAnimation()->isPlaying());
  EXPECT_TRUE(a->getAnimation()->isComplete());
  // Running on shows that COMPLETE is reported once and not on each later frame.
  frames(10);
  EXPECT_EQ(events_.size(), 2u);

  events_.clear();
  // Without the blend a round is 6 frames, so 12 frames give START and two rounds. A looping
  // movement reports LOOP_COMPLETE and never reaches COMPLETE here.
  a->getAnimation()->play("dig", 0, 1);  // no blend, looping on request
  frames(12);
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[1].type, MovementEventType::LOOP_COMPLETE);
  EXPECT_EQ(events_[2].type, MovementEventType::LOOP_COMPLETE);
}

TEST_F(ArmatureTest, FrameEventsReportBoneTextAndFrames) {
  Armature* a = loadMiner();
  struct FrameEvent {
    std::string bone, text;
    int origin, current;
  };
  std::vector<FrameEvent> got;
  a->getAnimation()->setFrameEventCallFunc([&](Bone* b, const std::string& t, int o, int c) {
    got.push_back({b->getName(), t, o, c});
  });
  // No blend and no loop, so 6 frames pass over each frame event once, in the order of their
  // frames.
  a->getAnimation()->play("dig", 0, 0);
  frames(6);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].bone, "pick");
  EXPECT_EQ(got[0].text, "hit");
  EXPECT_EQ(got[0].origin, 2);
  EXPECT_EQ(got[1].bone, "SE_step");
  EXPECT_EQ(got[1].text, "SE_001");
  EXPECT_EQ(got[1].current, 4);
}

TEST_F(ArmatureTest, MovementsChangeDisplaysExceptOnBonesThatIgnoreThem) {
  Armature* a = loadMiner();
  Bone* body = a->getBone("body");
  a->getAnimation()->play("walk");
  frames(1);
  EXPECT_EQ(body->getDisplayIndex(), 0);
  frames(1);
  EXPECT_EQ(body->getDisplayIndex(), 1);
  frames(2);  // the loop comes back to frame 0
  EXPECT_EQ(body->getDisplayIndex(), 0);

  // The movement plays on but no longer drives this bone's display, so the index set by hand
  // stays.
  body->setIgnoreMovementBoneData(true);
  body->changeDisplayWithIndex(1, true);
  frames(6);
  EXPECT_EQ(body->getDisplayIndex(), 1);
}

TEST_F(ArmatureTest, AddedBoneShowsItsNodeUnderItsParent) {
  Armature* a = loadMiner();
  // The bone has no name to look it up by, so the checks below use its pointer and its place at
  // the end of the bone list.
  Bone* extra = Bone::create("");
  kit::Node* gem = kit::Node::create();
  extra->addDisplay(gem, 0);
  extra->changeDisplayWithIndex(0, true);
  a->addBone(extra, "pick");
  EXPECT_EQ(extra->getParentBone(), a->getBone("pick"));
  EXPECT_EQ(extra->getArmature(), a);
  EXPECT_EQ(gem->getParent(), extra);
  EXPECT_EQ(a->getBones().back(), extra);
}

TEST_F(ArmatureTest, BonesAreRemovedWithOrWithoutTheirChildren) {
  // Miner: "body" with its children "pick" and "SE_step"; one more under "pick".
  for (bool recursive : {true, false}) {
    Armature* a = loadMiner();
    Bone* tip = Bone::create("tip");
    a->addBone(tip, "pick");
    Bone* pick = a->getBone("pick");
    Bone* body = a->getBone("body");
    // The armature lets go of the bone when it is removed, and the checks below still read it. The
    // release at the end of the round pairs with this.
    pick->retain();
    // With recursion "tip" goes too, which leaves "body" and "SE_step". Without it "tip" takes the
    // place of "pick" under "body", so "body" keeps two children and the armature three bones.
    a->removeBone(pick, recursive);
    EXPECT_EQ(a->getBone("pick"), nullptr) << recursive;
    EXPECT_EQ(pick->getParent(), nullptr);
    EXPECT_EQ(body->getChildBones().size(), recursive ? 1u : 2u) << recursive;
    if (recursive) {
      EXPECT_EQ(a->getBone("tip"), nullptr);
      EXPECT_EQ(a->getBones().size(), 2u);
    } else {
      EXPECT_EQ(a->getBone("tip"), tip);
      EXPECT_EQ(tip->getParentBone(), body) << "moved up to the removed bone's parent";
      EXPECT_EQ(a->getBones().size(), 3u);
    }
    a->removeBone(pick, recursive);  // no longer its bone: nothing
    EXPECT_EQ(a->getBones().size(), recursive ? 2u : 3u);
    pick->release();
  }
}

TEST_F(ArmatureTest, CallbackMayPlayAnotherMovement) {
  Armature* a = loadMiner();
  int walks = 0;
  a->getAnimation()->setMovementEventCallFunc([&](Armature* who, MovementEventType t, const std::string& m) {
    // play() reports START before it returns, so this callback is entered again while it is still
    // handling the end of "dig". The animation must not carry on ending "dig" afterwards, or
    // "walk" would be cut off.
    if (t == MovementEventType::COMPLETE && m == "dig") who->getAnimation()->play("walk");
    if (t == MovementEventType::START && m == "walk") ++walks;
  });
  a->getAnimation()->play("dig", 0, 0);
  frames(6);
  EXPECT_EQ(walks, 1);
  EXPECT_EQ(a->getAnimation()->getCurrentMovementID(), "walk");
  EXPECT_TRUE(a->getAnimation()->isPlaying());
}

}  // namespace
