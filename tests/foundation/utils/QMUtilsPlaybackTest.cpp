/*
 * Checks the playback helpers for layout animations, armature movements, bone displays and
 * armature sounds against small sample assets. The fixture writes the assets to a temporary
 * folder, loads them and puts the layout and the miner into a running scene, so that frames()
 * moves their animations on. Callbacks are counted rather than just noticed, because the tests are
 * about when and how often they fire and when they do not fire at all. The last test joins two
 * parts: the sound callback is first called directly, then fired by a real armature movement.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/utils/QMUtilsPlayback.h"
#include "kit/ArchiveSettings.h"
#include "kit/Director.h"
#include "kit/Scene.h"
#include "kit/SimpleAudioEngine.h"
#include "kit/Sprite.h"
#include "kit/Texture2D.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/GUIReader.h"
#include "tests/support/AssetSamples.h"
#include "tests/support/AssetTestFixture.h"
#include "tests/support/foundation/SoundSupport.h"

namespace {

using kit::armature::Armature;
using kit::armature::Bone;

class PlaybackTest : public qmtest::AssetTest {
 protected:
  // The order matters: the files must exist before they are read, and the armature data must be
  // registered before an armature named "Miner" can be built from it.
  void SetUp() override {
    AssetTest::SetUp();
    scene_ = kit::Scene::create();
    kit::Director::getInstance()->runWithScene(scene_);
    qmtest::writeFile(tempDir() / "Home.ExportJson", qmtest::homeLayoutJson());
    qmtest::writeFile(tempDir() / "Miner.ExportJson", qmtest::minerArmatureJson());
    qmtest::writeFile(tempDir() / "miner0.plist", qmtest::minerAtlasPlist());
    qmtest::writeFile(tempDir() / "miner0.png", qmtest::pngBytes(64, 32));
    root_ = kit::ui::GUIReader::getInstance()->widgetFromJsonFile((tempDir() / "Home.ExportJson").string());
    ASSERT_NE(root_, nullptr);
    scene_->addChild(root_);
    ASSERT_TRUE(kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo(
        (tempDir() / "Miner.ExportJson").string()));
    miner_ = Armature::create("Miner");
    scene_->addChild(miner_);
  }
  kit::Scene* scene_ = nullptr;
  // The scene keeps this layout and the miner alive as its children, so plain pointers are enough
  // here.
  kit::ui::Widget* root_ = nullptr;
  Armature* miner_ = nullptr;
};

TEST_F(PlaybackTest, LayoutAnimationPlaysStopsAndCallsBackOnce) {
  int ended = 0;
  // The animation must already count as stopped when the callback runs, so that the callback may
  // start it again or check its state. The second run of 30 frames shows that the callback does
  // not repeat.
  qm_playAndSafeStop("Home.ExportJson", "出現", [&] {
    EXPECT_FALSE(qm_isUIPlaying("Home.ExportJson", "出現"));  // stopped before the callback
    ++ended;
  });
  EXPECT_TRUE(qm_isUIPlaying("Home.ExportJson", "出現"));
  frames(30);
  EXPECT_EQ(ended, 1);
  frames(30);
  EXPECT_EQ(ended, 1);

  qm_playAndSafeStop("Home.ExportJson", "出現");
  qm_actionSafeStop("Home.ExportJson", "出現");
  EXPECT_FALSE(qm_isUIPlaying("Home.ExportJson", "出現"));

  // With an unknown animation name or a null animation the callback is dropped, not called at
  // once. Code that waits for it to go on would wait forever.
  qm_playAndSafeStop("Home.ExportJson", "ない", [&] { ++ended; });
  qm_playAndSafeStop(static_cast<kit::ui::LayoutAnimation*>(nullptr), [&] { ++ended; });
  frames(60);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(qm_isUIPlaying("Home.ExportJson", "ない"));
  qm_actionSafeStop("Nothing.ExportJson", "出現");
}

TEST_F(PlaybackTest, ArmaturePlaysOnlyMovementsItHas) {
  int done = 0;
  // A movement the armature lacks, a null armature and an armature without data are three ways to
  // have nothing to play; in each, the callback stays silent.
  qm_armSafePlay(miner_, "fly", [&] { ++done; });
  qm_armSafePlay(nullptr, "dig", [&] { ++done; });
  qm_armSafePlay(Armature::create("Nobody"), "dig", [&] { ++done; });
  frames(20);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(miner_->getAnimation()->isPlaying());

  qm_armSafePlay(miner_, "dig", 0, 0, [&] { ++done; });
  frames(6);
  EXPECT_EQ(done, 1);  // on complete, not on start

  qm_armSafePlay(miner_, "walk", [&] { ++done; });  // loops by its own setting
  // The count goes from 1 to 4 in 9 frames: a looping movement calls back at the end of each
  // round, here every 3 frames.
  frames(9);
  EXPECT_EQ(done, 4);
  // A null callback does not clear the one set before, so the callback given for "walk" also fires
  // when "dig" completes. A caller that wants silence has to pass an empty function, as the next
  // call does.
  qm_armSafePlay(miner_, "dig", 0, 0, nullptr);  // keeps the earlier callback
  frames(6);
  EXPECT_EQ(done, 5);
  qm_armSafePlay(miner_, "walk", [] {});
  qm_armSafeStop(miner_);
  EXPECT_FALSE(miner_->getAnimation()->isPlaying());
  qm_armSafeStop(nullptr);
}

TEST_F(PlaybackTest, ChangedBoneDisplayKeepsWhereTheOldPictureWas) {
  Bone* pick = miner_->getBone("pick");
  auto* skin = dynamic_cast<kit::armature::Skin*>(pick->getDisplayRenderNode());
  ASSERT_NE(skin, nullptr);
  // The data is copied before the change, as the same skin object is compared with it afterwards.
  const kit::armature::TransformData before = skin->getSkinData();
  // A rotation other than zero makes the later comparison meaningful; a skin reset to defaults
  // would fail it.
  EXPECT_EQ(before.rotation, 30);
  kit::Texture2D* gold = kit::TextureCache::getInstance()->addImageData(qmtest::pngBytes(16, 16), "gold.png");
  // The rectangle is smaller than the 16 by 16 texture, so taking over the texture without the
  // sprite's rectangle would be noticed.
  kit::Sprite* sprite = kit::Sprite::createWithTexture(gold, kit::Rect(0, 0, 12, 14));
  qm_changeBoneDisplay(pick, sprite);
  EXPECT_EQ(skin->getTexture(), gold);
  EXPECT_EQ(skin->getTextureRect(), kit::Rect(0, 0, 12, 14));
  EXPECT_EQ(skin->getSkinData(), before);
  EXPECT_EQ(skin->getRotation(), 30);

  qm_changeBoneDisplay(miner_->getBone("SE_step"), sprite);  // no display: nothing
  qm_changeBoneDisplay(nullptr, sprite);
  qm_changeBoneDisplay(pick, nullptr);
  EXPECT_EQ(miner_->getBone("SE_step")->getDisplayRenderNode(), nullptr);
}

TEST_F(PlaybackTest, AddedBoneCarriesTheNodeAndIgnoresMovements) {
  kit::Node* gem = kit::Node::create();
  // The new bone has an empty name and hangs under "pick", so it moves along with that bone.
  // Ignoring movement data keeps the armature's own animations from driving it separately.
  Bone* bone = qm_addBoneChild(miner_, "pick", gem);
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(bone->getName(), "");
  EXPECT_EQ(bone->getDisplayRenderNode(), gem);
  EXPECT_TRUE(bone->isIgnoreMovementBoneData());
  EXPECT_EQ(bone->getParentBone(), miner_->getBone("pick"));
  EXPECT_EQ(qm_addBoneChild(nullptr, "pick", gem), nullptr);
}

TEST_F(PlaybackTest, SoundCallbackPlaysEffectsOfSoundBonesOnly) {
  QMSoundManager* sound = qmtest::startSoundWithEffectsOn(tempDir());
  sound->setScene(scene_);
  auto play = qm_getSoundFuncForArmature();
  // The prefix "SE_" on the bone decides, in upper case: "se_step" stays silent. The event gives
  // the file name, so "SE_001" becomes "SE_001.aac".
  struct Case {
    const char* bone;
    const char* event;
    bool plays;
  } cases[] = {{"SE_step", "SE_001", true}, {"pick", "SE_002", false}, {"se_step", "SE_003", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bone);
    kit::RefPtr<Bone> bone(Bone::create(c.bone));
    play(bone.get(), c.event, 0, 0);
    // The effect is looked up among the pending ones, because the call only queues it and no frame
    // has passed yet.
    EXPECT_EQ(sound->pendingEffects().count(std::string(c.event) + ".aac"), c.plays ? 1u : 0u);
  }

  // Wired to the miner, whose "dig" reports "SE_001" on the bone SE_step.
  frames(1);
  auto* audio = kit::SimpleAudioEngine::getInstance();
  // The frame and this reset come before the movement starts, so that the "SE_001" queued in the
  // loop is not counted in the single call expected below.
  audio->reset();
  miner_->getAnimation()->setFrameEventCallFunc(play);
  miner_->getAnimation()->play("dig", 0, 0);
  frames(7);
  const auto calls = audio->calls(kit::SimpleAudioEngine::Call::PlayEffect);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "SE_001.aac");
}

}  // namespace
