/*
 * Opens the play scene on the fixture's tables and checks what its set-up has built: the field,
 * the completed play record, stamina, labels, node pools and music. Tests put their CSV rows,
 * tuning values, record entries or debug switches in place before open(), since these are the
 * input of the set-up. Tests that act on the running dig first advance 1.2 s to get past the start
 * display, which keeps the dig busy. Scene and tests share singletons such as ZDPlayData,
 * QMGameEvent and the Director, which can still be read once the scene has been replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ScenePlayFixture.h"
#include "tests/support/TexturePurgeProbe.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "jni/NativeBridge.h"
#include "kit/JniHelper.h"
#include "kit/physics/PhysicsWorld.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextBMFont.h"
#include "shell/ZDSceneBridge.h"
#include "tests/support/foundation/AnalyticsRecorder.h"
#include "tests/support/foundation/DebugSwitchSupport.h"

namespace {

using qmtest::AnalyticsRecorder;
using qmtest::writeFile;

// Both helpers go through singletons and not through the fixture's scene pointer, so they still
// work after the play scene has been replaced and destroyed.
class ZDScenePlayTest : public qmtest::ScenePlayTest {
 protected:
  static bool hasTag(const std::string& tag) {
    const auto tags = QMGameEvent::getInstance()->getTagNames();
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
  }
  // The layer of the bridge scene running now, or null.
  static ZDSceneBridge* runningBridge() {
    kit::Scene* running = kit::Director::getInstance()->getRunningScene();
    // The child is found by name and then cast, so null also comes back when a different scene is
    // running or the named child is of another type.
    return running ? dynamic_cast<ZDSceneBridge*>(running->getChildByName("ZDSceneBridge")) : nullptr;
  }
};

TEST_F(ZDScenePlayTest, SetsUpTheFixtureFieldAndOpensAfterTheStartDisplay) {
  // The recorder has to exist before open(), because the load time is reported while the scene is
  // being set up.
  AnalyticsRecorder analytics;
  // The game clock moves 3 ms at each reading: the load time is the set-up's
  // span in those milliseconds (the fixture's clock comes back after).
  static int64_t millis;
  // Assigned on each run, as a static initialiser would take the clock's value just once per
  // process. The source below captures nothing and can reach the variable because it is static.
  millis = clock.millis();
  // Each reading adds 3, so the span between two readings is a positive multiple of 3: readings of
  // 1003 and 1012 give 9. The modulo check below thus shows that the load time was taken from this
  // clock.
  kit::clock::setSource([] { return millis += 3; });
  int starts = 0;
  QMGameEvent::getInstance()->addListener("GAME_EVENT_START_GAME", "Test", [&](void*) { ++starts; });

  ZDScenePlay* dig = open();
  ASSERT_NE(dig, nullptr);
  ASSERT_NE(playScene->getPhysicsWorld(), nullptr);
  EXPECT_EQ(playScene->getPhysicsWorld()->getGravity(), kit::Vec2(0, -980));
  const auto timings = analytics.timings("読み込み", "プレイ");
  ASSERT_EQ(timings.size(), 1u);
  EXPECT_EQ(timings[0].label, "");
  EXPECT_GT(timings[0].value, 0);
  EXPECT_EQ(timings[0].value % 3, 0);
  // The timed steps further down need a clock that does not move merely because it is read.
  kit::clock::setSource([this] { return clock.millis(); });

  ASSERT_NE(dig->field, nullptr);
  // A floor has 5 columns and 5 rows, so two floors make 2 x 25 = 50 objects. The field has ten
  // floors, but the deeper ones are not built yet at this point.
  EXPECT_EQ(dig->field->fieldObjects.size(), 50u) << "floors 0 and 1";
  EXPECT_EQ(dig->lastFloorIndex(), 9);
  // The label counts floors from 1 while the code counts from 0: index 0 reads B1, and the last
  // index 9 reads 10.
  EXPECT_EQ(text("g_label_kaisou"), "B1/10");
  EXPECT_EQ(dig->fieldNode->getPosition(), kit::Vec2(30, 634));
  EXPECT_EQ(dig->fieldNode->getParent(), dig->uiRoots["ScenePlayUi_001"]->getChildByName("field"));
  ASSERT_NE(dig->cursorSprite, nullptr);
  EXPECT_FALSE(dig->cursorSprite->isVisible());
  EXPECT_EQ(dig->cursorSprite->getLocalZOrder(), 6);

  // The record is completed for a dig without tools or party.
  const ZDPlayData* record = ZDPlayData::getInstance();
  // The empty lists are filled in place in the shared record: one default tool id against four
  // tool levels, and four pet slots with id 0 and level 1.
  EXPECT_EQ(record->toolIds, std::vector<int>{7010});
  EXPECT_EQ(record->toolLevels, std::vector<int>(4, 0));
  EXPECT_EQ(record->petIds, std::vector<int>(4, 0));
  EXPECT_EQ(record->petLevels, std::vector<int>(4, 1));
  EXPECT_EQ(qm_mvss(dig->toolRow, "名前", ""), "はじめのピッケル");
  EXPECT_TRUE(dig->petKoukaIds.empty());
  EXPECT_EQ(dig->skillPoints, 0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(visible("g_Anim_pet_" + std::to_string(i))) << i;
  EXPECT_FALSE(visible("g_echodig_info"));
  EXPECT_FALSE(dig->buttonSkill->isBright()) << "no pet, no skill";

  // Stamina starts full: the first level row above the player's experience.
  EXPECT_EQ(dig->getStamina(), 150);
  EXPECT_EQ(dig->getMaxStamina(), 150);
  EXPECT_EQ(text("g_gause_stamina_num"), "150/150");
  EXPECT_FALSE(visible("g_gauge_stamina_red"));
  EXPECT_FALSE(visible("g_gauge_stamina_blue"));
  EXPECT_FALSE(visible("g_label_time")) << "not a timed field";

  // Display nodes of the gains exist before the first stroke.
  EXPECT_EQ(dig->qualityEffects.size(), 3u);
  EXPECT_EQ(dig->qualityEffectsInField.size(), 10u);
  EXPECT_EQ(dig->expPlusIcons.size(), 3u);
  EXPECT_EQ(dig->expPlusIconsInField.size(), 10u);
  // Guards the next loop, which would pass over an empty map without having checked a single pool.
  EXPECT_FALSE(dig->mineralSpritesInField.empty());
  for (const auto& [id, pool] : dig->mineralSpritesInField) EXPECT_EQ(pool.size(), 25u) << id;
  for (const auto& [id, pool] : dig->mineralSpritesAtPlayer) EXPECT_EQ(pool.size(), 20u) << id;

  // Start display, then the dig opens.
  EXPECT_TRUE(dig->isBusy);
  EXPECT_TRUE(dig->uiRoots["ScenePlayUi_002"]->isVisible());
  EXPECT_EQ(starts, 0);
  // The display ends between 0.5 s and 1.1 s after the opening. The start event, the end of the
  // busy state and the music are all checked after that moment, while the event count is still 0
  // before it.
  advance(0.5);
  EXPECT_TRUE(dig->isBusy) << "the start display is still running";
  advance(0.6);
  EXPECT_FALSE(dig->uiRoots["ScenePlayUi_002"]->isVisible());
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(dig->isBusy);
  EXPECT_FALSE(dig->isMining);
  EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
  EXPECT_NE(audio()->currentMusic().find("BGM_102"), std::string::npos) << audio()->currentMusic();
  const auto plays = audio()->calls(kit::SimpleAudioEngine::Call::PlayMusic);
  // The list has to be known as filled before back() is used, which is undefined on an empty
  // vector.
  ASSERT_FALSE(plays.empty());
  EXPECT_TRUE(plays.back().loop);
}

TEST_F(ZDScenePlayTest, ThePurgeSwitchDropsWhatNothingUsesAndThePixelSheetIsNotSmoothed) {
  for (const qmtest::TexturePurgeCase& c : qmtest::scenePurgeCases()) {
    SCOPED_TRACE(c.tuningRows);
    // The dig before is gone first (with the switch its end empties the caches).
    kit::Director::getInstance()->replaceScene(kit::Scene::create());
    frames(2);
    // The tuning changes only once the old dig has gone; otherwise that dig would end under the
    // switch of the next case and not under its own.
    tuning(c.tuningRows);
    // The probe and the sheet are put in place between the end of the old dig and the new opening,
    // so that what is missing afterwards was dropped by the opening.
    qmtest::TexturePurgeProbe probe;
    // The field objects' sheet, probed by its first frame.
    addPictures({"fobj100.png"});
    frames(1);
    ZDScenePlay* dig = open();
    ASSERT_NE(dig, nullptr);
    EXPECT_EQ(qmtest::TexturePurgeProbe::left(), c.left);
    // Purged along with what nothing used, the frame is found only without the switch.
    kit::SpriteFrame* objects = kit::SpriteFrameCache::getInstance()->getSpriteFrameByName("fobj100.png");
    // Both directions are checked at once: empty tuning rows require the frame to be there, and
    // any rows require it to be gone.
    EXPECT_EQ(objects != nullptr, std::string(c.tuningRows).empty());
    if (objects) {
      EXPECT_FALSE(objects->getTexture()->isAntiAliased());
    }
    // In the case that keeps the frame it would stay in the shared cache, so it is taken out
    // before the next case adds its own.
    kit::SpriteFrameCache::getInstance()->removeSpriteFrameByName("fobj100.png");
  }
}

TEST_F(ZDScenePlayTest, GoesHomeThroughTheBridgeAndLeavesNoListener) {
  // A fade of 500 ms places the scene change between the two checks below: at 0.5 s the play scene
  // still runs, at 0.7 s the bridge does. The return flag follows the same order and is still
  // false during the fade.
  tuning("BGMフェードアウト時間_共通,500\n");
  ZDScenePlay* dig = open();
  ASSERT_NE(dig, nullptr);
  advance(1.2);
  ASSERT_TRUE(hasTag("ZDScenePlay"));

  dig->goSceneHome(true);
  advance(0.5);
  EXPECT_EQ(kit::Director::getInstance()->getRunningScene(), playScene) << "the music is still fading";
  EXPECT_FALSE(ZDPlayData::getInstance()->isBackFromPlay);
  advance(0.2);
  ZDSceneBridge* bridge = runningBridge();
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->getNextScene(), ZDSceneBridge::SCENE_TYPE_HOME);
  EXPECT_TRUE(ZDPlayData::getInstance()->isBackFromPlay);
  EXPECT_TRUE(ZDPlayData::getInstance()->playReturnFlag);

  // The replaced scene is gone with its listeners, the battle tutorial's and
  // the play tutorials' included.
  frames(2);
  // The pointer would dangle from here on, as the scene it refers to has been destroyed.
  playScene = nullptr;
  // No listener here waits for this event. It makes the bus go through one dispatch after the
  // scene's end and before the tags are read.
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_NOTHING");
  for (const char* tag : {"ZDScenePlay", "custom_waitGameEventPlay", "BattleTutorialTag"})
    EXPECT_FALSE(hasTag(tag)) << tag;
}

TEST_F(ZDScenePlayTest, PurchaseEventsFromTheJavaThreadReachTheSceneOnTheMainThread) {
  ZDScenePlay* dig = open();
  ASSERT_NE(dig, nullptr);
  advance(1.2);
  kit::ui::Widget* overlay = zdsh_widget(dig->widgetMap, "g_home_con");
  ASSERT_NE(overlay, nullptr);
  ASSERT_FALSE(overlay->isVisible());

  // Stands in for the Java side by calling the exported JNI function directly, from a thread that
  // is not the main one.
  auto postFromJavaThread = [](const char* event) {
    std::thread java([event] {
      // A JNIEnv belongs to one thread, so it has to be fetched inside the new thread and cannot
      // be handed in from the test.
      JNIEnv* env = kit::jni::getEnv();
      jstring e = env->NewStringUTF(event);
      jstring p = env->NewStringUTF("");
      Java_jp_quillmoor_proj7_NativeBridge_postPlatformEvent(env, nullptr, e, p);
      // On a thread attached from native code there is no return to Java that would free local
      // references, so they are deleted by hand.
      env->DeleteLocalRef(e);
      env->DeleteLocalRef(p);
    });
    // Joining ensures that the native call has returned before the checks go on. The overlay still
    // being hidden then means that the event waits for the main thread, not that the other thread
    // was slow.
    java.join();
  };
  postFromJavaThread("GAME_EVENT_START_PURCHASE");
  EXPECT_FALSE(overlay->isVisible()) << "nothing runs on the Java side's thread";
  // One frame on the main thread is enough to deliver the waiting event.
  frames(1);
  EXPECT_TRUE(overlay->isVisible());

  postFromJavaThread("GAME_EVENT_ERROR_PURCHASE");
  frames(1);
  advance(1.0);
  EXPECT_FALSE(overlay->isVisible());
  kit::ui::Widget* box = zdsh_widget(dig->widgetMap, "g_message_box");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible()) << "the error's message box";
}

// One party and tool choice in the play record, together with what the opened scene is expected to
// make of it.
struct PartyCase {
  const char* name;
  std::vector<int> toolIds;
  std::vector<int> petIds;
  // This expectation also selects an input: 100 makes the test write the effect value 300, and any
  // other number makes it write 50. A new case with a third result needs that choice extended.
  int expectedSkillPoints;
  const char* expectedEchoDig;  // "" when the frame stays hidden
  const char* expectedTool;
  bool expectedSkillEnabled;
};

// The parameter interface is added beside the fixture because the fixture is a test class already;
// TestWithParam would bring in a second Test base.
class ZDScenePlayPartyTest : public ZDScenePlayTest, public ::testing::WithParamInterface<PartyCase> {};

TEST_P(ZDScenePlayPartyTest, PartyAndToolsOfTheRecord) {
  const PartyCase& c = GetParam();
  tuning("最大スキルポイント,100\n");
  // Pet 10000 brings the echo-dig effects 351 and 353 and a (4,6) effect.
  writeFile(tempDir() / "MstKouka.csv",
            "id,名称,値\n301,あかり,2\n351,エコー1,1\n353,エコー3,1\n461,スキル充填," +
                std::string(c.expectedSkillPoints == 100 ? "300" : "50") + "\n");
  addPictures({"pet_s_10000.png"});
  ZDPlayData* record = ZDPlayData::getInstance();
  // The record is filled before open(), as the set-up reads the ids from it and completes the
  // lists there.
  record->toolIds = c.toolIds;
  record->petIds = c.petIds;
  ZDScenePlay* dig = open();
  ASSERT_NE(dig, nullptr);
  // By the formula given with the cases, the value 50 gives 50 x 50 / 100 = 25, and 300 gives 50 x
  // 300 / 100 = 150, which is cut to the maximum of 100 set above.
  EXPECT_EQ(dig->skillPoints, c.expectedSkillPoints);
  // Slots with id 0 are passed over: {0, 7020} gives 7020, while {0} and an empty list both fall
  // back to 7010.
  EXPECT_EQ(qm_mvss(dig->toolRow, "id", ""), c.expectedTool);
  // A pet alone does not light the button. With 25 of 100 points it stays dark, and with the full
  // 100 it is lit.
  EXPECT_EQ(dig->buttonSkill->isBright(), c.expectedSkillEnabled);
  EXPECT_EQ(visible("g_Anim_pet_0"), !c.petIds.empty());
  if (std::string(c.expectedEchoDig).empty()) {
    frames(1);
    EXPECT_FALSE(visible("g_echodig_info"));
  } else {
    kit::ui::Widget* frame = zdsh_widget(dig->widgetMap, "g_echodig_info");
    EXPECT_EQ(dynamic_cast<kit::ui::Text*>(frame->getChildByName("label"))->getString(), c.expectedEchoDig);
    // The text is there straight after the opening, but whether the frame shows is checked only
    // after a frame has run; the hidden case waits for the same reason.
    frames(1);
    EXPECT_TRUE(frame->isVisible());
  }
}

// The last argument builds the end of each test's name from the case's name, so names have to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZDScenePlayPartyTest,
    ::testing::Values(PartyCase{"NoParty", {}, {}, 0, "", "7010", false},
                      // (4,6) of 50 on 100 points: min(100, ceil(50 x 50 / 100)).
                      PartyCase{"SkillBoost50", {0, 7020}, {10000}, 25, "2,4", "7020", false},
                      PartyCase{"SkillBoostCapped", {0}, {10000}, 100, "2,4", "7010", true}),
    [](const ::testing::TestParamInfo<PartyCase>& info) { return info.param.name; });

TEST_F(ZDScenePlayTest, MissingFloorRowsAndAnEmptyRatioMasterGiveTheFallback) {
  // Only the first two rows of floor 0, and no ratio rows at all.
  writeFile(tempDir() / "ObjectMap100101.csv", "301,301,301,301,301\n301,301,301,301,301\n");
  writeFile(tempDir() / "MstEmeRatio.csv", "");
  ZDScenePlay* dig = open();
  ASSERT_NE(dig, nullptr);
  // The map supplies 2 x 5 = 10 cells, so the other 40 of the two floors have to come from the
  // fallback. The loop below checks that none of them is left with id 0.
  EXPECT_EQ(dig->field->fieldObjects.size(), 50u);
  for (ZDFieldObject* object : dig->field->fieldObjects) EXPECT_NE(object->objectId, 0);
  advance(1.2);
  EXPECT_FALSE(dig->isBusy);
}

TEST_F(ZDScenePlayTest, TimedFieldShowsTheLimitKeptToTheClock) {
  // A limit above 99:59 shows 99:59 while the limit itself is kept.
  writeFile(tempDir() / "MstField.csv",
            qmtest::readFile(qmtest::fixturesDir() / "play" / "MstField.csv") +
                "100201,時間の坑道,3,タイマー,300,,,BGM_103,,7200,,,,,,,,,,,,,,,,\n"
                "100202,時間の坑道2,3,タイマー,300,,,BGM_103,,,,,,,,,,,,,,,,,,\n");
  // A limit of 7200 s would read 120:00, but the label stops at 99:59, which is 99 x 60 + 59 =
  // 5999 s. The second row leaves its limit empty and gets those 5999 s as the limit itself, so
  // the label matches without being cut.
  for (const auto& [fieldId, limit, label] :
       std::vector<std::tuple<std::string, float, std::string>>{{"100201", 7200.0f, "99:59"}, {"100202", 5999.0f, "99:59"}}) {
    SCOPED_TRACE(fieldId);
    ZDPlayData::getInstance()->fieldId = fieldId;
    ZDScenePlay* dig = open();
    ASSERT_NE(dig, nullptr);
    EXPECT_TRUE(dig->isTimeAttack);
    EXPECT_EQ(dig->timeLimit, limit);
    EXPECT_EQ(text("g_label_time"), label);
    EXPECT_EQ(text("g_label_kaisou"), "B1/3");
  }
}

// The dig's development aids, each turned on through the debug property
// lists; a production build reads the same lists and shows none of them.
class ZDScenePlayDevelopmentTest : public ZDScenePlayTest {
 protected:
  // The switches are dropped before the base class tears down, while its tempDir() can still be
  // used, so that they do not reach into the next test.
  void TearDown() override {
    qmtest::dropDebugSwitches(tempDir());
    ZDScenePlayTest::TearDown();
  }
};

// The state labels follow whether the dig is digging and whether it is busy.
TEST_F(ZDScenePlayDevelopmentTest, TheStateLabelsFollowTheDig) {
  qmtest::useDebugSwitches(tempDir(), {{"内部状態表示", "1"}});
  ZDScenePlay* dig = open();
  ASSERT_NE(dig, nullptr);
  advance(1.2);
  kit::ui::Widget* mining = zdsh_widget(dig->widgetMap, "g_debug_is_mining");
  kit::ui::Widget* busy = zdsh_widget(dig->widgetMap, "g_debug_is_pause");
  ASSERT_NE(mining, nullptr);
  ASSERT_NE(busy, nullptr);
#ifdef QM_DEVELOPMENT_BUILD
  EXPECT_EQ(mining->getPosition(), kit::Vec2(237, 906));
  EXPECT_EQ(busy->getPosition(), kit::Vec2(237, 877));
  // The cases are the four combinations of the two flags, so a label tied to the wrong flag, or to
  // both of them, fails in at least one.
  struct Case {
    bool isMining, isBusy;
  } cases[] = {{true, false}, {false, true}, {false, false}, {true, true}};
  for (const Case& c : cases) {
    dig->isMining = c.isMining;
    dig->isBusy = c.isBusy;
    // The labels are not changed by the assignment; they follow when the scene is next updated.
    advance(0.1);
    EXPECT_EQ(mining->isVisible(), c.isMining);
    EXPECT_EQ(busy->isVisible(), c.isBusy);
  }
  dig->isMining = false;
  dig->isBusy = false;
#else
  // Both flags are on, the state in which a development build shows both labels.
  dig->isMining = true;
  dig->isBusy = true;
  advance(0.1);
  EXPECT_FALSE(mining->isVisible());
  EXPECT_FALSE(busy->isVisible());
  dig->isMining = false;
  dig->isBusy = false;
#endif
}

// With the archive switched off the floors come from the loose object map
// beside the game, not from the archive's copy.
TEST_F(ZDScenePlayDevelopmentTest, TheLooseObjectMapReplacesTheArchivesCopy) {
  // The archive's map puts a rock at cell 17 of the first floor; the loose
  // one a stone.
  std::string loose = qmtest::readFile(qmtest::fixturesDir() / "play" / "ObjectMap100101.csv");
  // The first match is the one replaced, so the fixture map may hold no other 700 before cell 17,
  // which is row 3, column 2 (3 x 5 + 2). Three digits replace three, and the rest of the text
  // keeps its place.
  const size_t rock = loose.find("700");
  ASSERT_NE(rock, std::string::npos);
  loose.replace(rock, 3, "302");
  writeFile(tempDir() / "loose" / "ObjectMap100101.csv", loose);
  kit::FileUtils* files = kit::FileUtils::getInstance();
  std::vector<std::string> paths = files->getSearchPaths();
  // The loose folder goes to the front, so that its copy is found before any other of the same
  // name in the search paths.
  paths.insert(paths.begin(), (tempDir() / "loose").string());
  files->setSearchPaths(paths);
  // The loose file can be found in both cases; the switch alone decides whether it is used, and
  // outside a development build the archive's 700 stays either way.
  struct Case {
    const char* on;
    int cell17;
  } cases[] = {
      {"0", 700},
#ifdef QM_DEVELOPMENT_BUILD
      {"1", 302},
#else
      {"1", 700},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    // The switch is set before the new scene opens, because the object map is read during the
    // set-up.
    qmtest::useDebugSwitches(tempDir(), {{"zipデータを利用しない", c.on}});
    kit::Director::getInstance()->replaceScene(kit::Scene::create());
    frames(2);
    ZDScenePlay* dig = open();
    ASSERT_NE(dig, nullptr);
    ASSERT_NE(dig->field, nullptr);
    ASSERT_GT(dig->field->fieldObjects.size(), 17u);
    EXPECT_EQ(dig->field->fieldObjects[17]->objectId, c.cell17);
  }
}

}  // namespace
