/*
 * Checks effects, music and fade-outs against an audio engine that records its calls. Effects are
 * queued and played a frame later by a node that setScene adds to the bound scene, and a fade runs
 * on a second node there, so both need a running scene and frames to pass. Music starts at once
 * and needs no scene. Switches and volumes come from the user configuration, which the fixture
 * therefore creates before the manager.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/services/QMSoundManager.h"
#include "foundation/services/QMUserConfig.h"
#include "kit/Director.h"
#include "kit/Scene.h"
#include "kit/SimpleAudioEngine.h"
#include "tests/support/KitTestFixture.h"

namespace {

using Call = kit::SimpleAudioEngine::Call;

class QMSoundManagerTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // Volumes are percentages: 100 reaches the engine as 1.0 and 50 as 0.5.
    qmtest::writeFile(tempDir() / "DefaultUserConfig.json",
                      "{\"bgm\":true,\"bgm_volume\":100,\"se\":true,\"se_volume\":50}");
    QMUserConfig::createInstance((tempDir() / "DefaultUserConfig.json").string(),
                                 (tempDir() / "UserConfig.json").string(), "", "");
    // The engine is shared between tests, so its recorded calls are cleared for the counts to
    // start at zero.
    audio()->reset();
    QMSoundManager::createInstance();
    sound = QMSoundManager::getInstance();
    scene = kit::Scene::create();
    // The scene runs but is not bound to the manager; tests that need a binding call setScene
    // themselves.
    kit::Director::getInstance()->runWithScene(scene);
  }
  void TearDown() override {
    // A new manager takes the old one's nodes out of the scene while the scene still exists, and
    // with them any fade whose callback refers to variables of the finished test.
    QMSoundManager::createInstance();
    KitTest::TearDown();
  }
  kit::SimpleAudioEngine* audio() { return kit::SimpleAudioEngine::getInstance(); }
  std::vector<std::string> playedEffects() {
    std::vector<std::string> files;
    for (const auto& c : audio()->calls(Call::PlayEffect)) files.push_back(c.file);
    return files;
  }
  size_t countChildren(kit::Node* node, const std::string& name) {
    size_t n = 0;
    for (auto* c : node->getChildren()) n += c->getName() == name;
    return n;
  }
  // Frames until the music has stopped; -1 when it did not within the limit.
  int framesUntilMusicStops(int limit) {
    for (int i = 1; i <= limit; ++i) {
      frames(1);
      if (!audio()->isBackgroundMusicPlaying()) return i;
    }
    return -1;
  }
  QMSoundManager* sound = nullptr;
  kit::Scene* scene = nullptr;
};

TEST_F(QMSoundManagerTest, EffectsRequestedInOneFramePlayOnceEachInTheNext) {
  sound->setScene(scene);
  sound->preLoadSE({"SE_002"});
  // Three requests in one frame must merge into a single play. SE_001 was not preloaded and SE_002
  // was; both play.
  for (int i = 0; i < 3; ++i) sound->playSE("SE_001");
  sound->playSE("SE_002");
  EXPECT_TRUE(playedEffects().empty());
  frames(1);
  EXPECT_EQ(playedEffects(), (std::vector<std::string>{"SE_001.aac", "SE_002.aac"}));
  auto volumes = audio()->calls(Call::EffectsVolume);
  // The volume is set once for the frame, not once for each effect.
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_FLOAT_EQ(volumes[0].value, 0.5f);
  auto plays = audio()->calls(Call::PlayEffect);
  EXPECT_FALSE(plays[0].loop);
  EXPECT_FLOAT_EQ(plays[0].pitch, 1.0f);
  EXPECT_FLOAT_EQ(plays[0].pan, 0.0f);
  // The effect's own volume stays at 1 because the setting already acts through the shared effects
  // volume; applied in both places, 0.5 would become 0.25.
  EXPECT_FLOAT_EQ(plays[0].value, 1.0f);
  // Further frames play nothing more, so the queue was emptied when it was played.
  frames(2);
  EXPECT_EQ(playedEffects().size(), 2u);
}

TEST_F(QMSoundManagerTest, SwitchedOffEffectsAreNotQueued) {
  sound->setScene(scene);
  QMUserConfig::getInstance()->setBool("se", false);
  sound->playSE("SE_001");
  // Effects are on again before a frame passes, so the silence shows that the switch is read when
  // the effect is requested, not when it would play.
  QMUserConfig::getInstance()->setBool("se", true);
  frames(2);
  EXPECT_TRUE(playedEffects().empty());
}

TEST_F(QMSoundManagerTest, MusicFollowsTheSettings) {
  QMUserConfig::getInstance()->setInt("bgm_volume", 40);
  sound->playBGM("BGM_001", true);
  auto plays = audio()->calls(Call::PlayMusic);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].file, "BGM_001.aac");
  EXPECT_TRUE(plays[0].loop);
  EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.4f);

  QMUserConfig::getInstance()->setBool("bgm", false);
  // A request while music is off starts nothing, but it does stop the music that is playing.
  sound->playBGM("BGM_002", false);
  EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
  EXPECT_EQ(audio()->calls(Call::PlayMusic).size(), 1u);
  auto stops = audio()->calls(Call::StopMusic);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_FALSE(stops[0].releaseData);
}

TEST_F(QMSoundManagerTest, FadeFromFullVolumeStopsAfterTheDurationAndCallsBack) {
  sound->setScene(scene);
  sound->playBGM("BGM_001", true);
  int called = 0;
  sound->fadeOutBGM(1.0f, [&] { ++called; });
  frames(1);
  // At 60 frames a second and a duration of one second, each frame takes 1/60 off the volume.
  EXPECT_NEAR(audio()->getBackgroundMusicVolume(), 1.0f - 1.0f / 60, 1e-4);
  int stopped = framesUntilMusicStops(120);
  // Sums of 1/60 do not land exactly on the end, hence the margin of two frames.
  EXPECT_NEAR(stopped, 60, 2);
  // The music stops first and the callback follows within the next few frames, after which the
  // fade's node is gone.
  EXPECT_EQ(called, 0);
  frames(3);
  EXPECT_EQ(called, 1);
  EXPECT_EQ(countChildren(scene, "QMSoundManager_Scheduler_fadeout"), 0u);
  frames(60);
  EXPECT_EQ(called, 1);
}

TEST_F(QMSoundManagerTest, FadeFromHalfVolumeStopsEarlyButCallsBackOnTime) {
  sound->setScene(scene);
  QMUserConfig::getInstance()->setInt("bgm_volume", 50);
  sound->playBGM("BGM_001", true);
  int called = 0;
  sound->fadeOutBGM(1.0f, [&] { ++called; });
  int stopped = framesUntilMusicStops(120);
  // The step depends on the duration, not on the starting volume, so 0.5 is used up after about 30
  // of the 60 frames.
  EXPECT_NEAR(stopped, 30, 2);
  // Between 28 and 32 frames have passed. With 25 more the count is 57 at most, still short of 60;
  // the 8 after that bring it to at least 61, when the callback is due.
  frames(25);
  EXPECT_EQ(called, 0);
  frames(8);
  EXPECT_EQ(called, 1);
}

TEST_F(QMSoundManagerTest, MusicDuringAFadeCancelsIt) {
  sound->setScene(scene);
  sound->playBGM("BGM_001", true);
  int called = 0;
  sound->fadeOutBGM(0.5f, [&] { ++called; });
  frames(10);
  // Ten of the fade's 30 frames have run. New music removes the fade's node at once, drops its
  // callback and brings the volume back to full.
  sound->playBGM("BGM_002", true);
  EXPECT_EQ(countChildren(scene, "QMSoundManager_Scheduler_fadeout"), 0u);
  frames(120);
  EXPECT_EQ(called, 0);
  EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
  EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 1.0f);
}

TEST_F(QMSoundManagerTest, ASecondFadeKeepsTheFirstOnesPendingCallback) {
  sound->setScene(scene);
  QMUserConfig::getInstance()->setInt("bgm_volume", 50);
  sound->playBGM("BGM_001", true);
  int first = 0, second = 0;
  sound->fadeOutBGM(1.0f, [&] { ++first; });
  ASSERT_NEAR(framesUntilMusicStops(120), 30, 2);
  // The music has stopped after about 30 frames, but the first callback is not due until about 60.
  // The second fade lasts 12 frames and must not replace it: 40 more frames pass both ends.
  sound->fadeOutBGM(0.2f, [&] { ++second; });
  frames(40);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(QMSoundManagerTest, BindingTwiceLeavesOnePlayer) {
  sound->setScene(scene);
  sound->setScene(scene);
  EXPECT_EQ(countChildren(scene, "QMSoundManager_Scheduler"), 1u);
  // Unbinding does not take the player node out of the scene.
  sound->setScene(nullptr);
  EXPECT_EQ(countChildren(scene, "QMSoundManager_Scheduler"), 1u);
}

TEST_F(QMSoundManagerTest, WithoutASceneRequestsWaitAndBindingDropsThem) {
  int called = 0;
  sound->playSE("SE_001");
  sound->fadeOutBGM(0.1f, [&] { ++called; });
  frames(30);
  EXPECT_TRUE(playedEffects().empty());
  // The effect is still waiting in the queue, while the fade had no scene to run in.
  EXPECT_EQ(sound->pendingEffects().size(), 1u);
  EXPECT_EQ(called, 0);
  // Binding empties the queue, so requests made long before do not all sound when a scene appears.
  sound->setScene(scene);
  frames(1);
  EXPECT_TRUE(playedEffects().empty());
}

TEST_F(QMSoundManagerTest, FreedOrDepartedSceneCountsAsNoScene) {
  // A scene that is bound, run and then replaced and freed.
  kit::Scene* first = kit::Scene::create();
  kit::Director::getInstance()->replaceScene(first);
  // A scene change takes effect as frames run, so the scene is bound only after some have passed.
  frames(2);
  sound->setScene(first);
  sound->playSE("SE_001");
  frames(1);
  ASSERT_EQ(playedEffects().size(), 1u);
  kit::Director::getInstance()->replaceScene(kit::Scene::create());
  frames(3);  // the first scene is gone now
  int called = 0;
  sound->playSE("SE_002");
  sound->fadeOutBGM(0.1f, [&] { ++called; });
  frames(30);
  EXPECT_EQ(playedEffects().size(), 1u);
  EXPECT_EQ(called, 0);
  EXPECT_EQ(sound->boundScene(), nullptr);
  // Both calls come after the bound scene was freed, when its nodes no longer exist, and must
  // manage without them.
  sound->cancelFadeOut();
  sound->stopBGM();

  // A scene kept alive by its owner after it left the scene graph.
  kit::RefPtr<kit::Scene> kept(kit::Scene::create());
  kit::Director::getInstance()->replaceScene(kept.get());
  frames(2);
  sound->setScene(kept.get());
  frames(1);
  kit::Director::getInstance()->replaceScene(kit::Scene::create());
  frames(2);
  // The scene's memory is still valid here, so noticing freed scenes is not enough: one that has
  // left the scene graph must count as unbound too.
  EXPECT_EQ(sound->boundScene(), nullptr);
  sound->fadeOutBGM(0.1f, [&] { ++called; });
  EXPECT_EQ(countChildren(kept.get(), "QMSoundManager_Scheduler_fadeout"), 0u);
}

TEST_F(QMSoundManagerTest, FadeWhoseSceneIsFreedNeverCallsBack) {
  kit::Scene* first = kit::Scene::create();
  kit::Director::getInstance()->replaceScene(first);
  frames(2);
  sound->setScene(first);
  sound->playBGM("BGM_001", true);
  int called = 0;
  sound->fadeOutBGM(1.0f, [&] { ++called; });
  frames(5);
  kit::Director::getInstance()->replaceScene(kit::Scene::create());
  // The fade would have ended after 60 frames, so 90 leave ample time for a callback that must not
  // come.
  frames(90);
  EXPECT_EQ(called, 0);
  sound->cancelFadeOut();
  // A fade that died with its scene must not keep later music from starting.
  sound->playBGM("BGM_002", false);
  EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
}

TEST_F(QMSoundManagerTest, PreloadedFilesAreUnloadedTogether) {
  sound->preLoadSE({"SE_001", "SE_001", "SE_002"});
  sound->preLoadBGM({"BGM_001"});
  // The repeated SE_001 is loaded once.
  EXPECT_EQ(audio()->calls(Call::PreloadEffect).size(), 2u);
  ASSERT_EQ(audio()->calls(Call::PreloadMusic).size(), 1u);
  EXPECT_EQ(audio()->calls(Call::PreloadMusic)[0].file, "BGM_001.aac");
  sound->playSE("SE_001");
  sound->unloadAll();
  // Three files are unloaded, the two effects and BGM_001: preloaded music is let go through the
  // same engine call as effects.
  EXPECT_EQ(audio()->calls(Call::UnloadEffect).size(), 3u);
  EXPECT_TRUE(sound->pendingEffects().empty());
  sound->preLoadSE({"SE_001"});
  // After unloadAll the manager no longer counts SE_001 as loaded, so it is preloaded again and
  // the total goes from two to three.
  EXPECT_EQ(audio()->calls(Call::PreloadEffect).size(), 3u);
}

TEST_F(QMSoundManagerTest, ANewManagerTakesTheOldOnesNodesAway) {
  sound->setScene(scene);
  sound->playBGM("BGM_001", true);
  // A fade may be started without a callback.
  sound->fadeOutBGM(1.0f, nullptr);
  QMSoundManager::createInstance();
  EXPECT_EQ(countChildren(scene, "QMSoundManager_Scheduler"), 0u);
  EXPECT_EQ(countChildren(scene, "QMSoundManager_Scheduler_fadeout"), 0u);
  // Runs on with the old manager gone, so anything it had left in the scene would get its turn
  // now.
  frames(5);
  EXPECT_EQ(QMSoundManager::getRealSoundFilename("SE_009"), "SE_009.aac");
}

}  // namespace
