/*
 * Checks the helpers that turn ids into picture names and that load pictures, sheets, layouts and
 * particles out of an archive opened with a password. SetUp packs some names and leaves others
 * out, so that both the direct answer and the fallback can be seen. Sprite frames are separate
 * state: they come from addSampleSpriteFrames(), which a test calls when it needs them, and the
 * mineral test first relies on their absence. The later tests check what is assembled from the
 * chosen pictures: tool sprites, armature bones and pet thumbnails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/QMGameParameter.h"
#include "kit/ArchiveSettings.h"
#include "kit/FileUtils.h"
#include "kit/Label.h"
#include "kit/Log.h"
#include "kit/ParticleSystem.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/armature/Armature.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperResources.h"
#include "tests/support/AssetTestFixture.h"
#include "tests/support/shell/SceneUiFixture.h"

using namespace kit;
using kit::ui::ImageView;

namespace {

// The particle test reads back the 30 of maxParticles and the texture name. SetUp packs this plist
// without a spark.png beside it, so the name is checked as text from the plist, not through a
// loaded picture.
const std::string kParticle = R"(<plist version="1.0"><dict><key>duration</key><real>0.5</real>
<key>maxParticles</key><integer>30</integer><key>textureFileName</key><string>spark.png</string></dict></plist>)";

// An armature with the six tool bones, each showing a picture of its own.
const std::string kPlayerArmature = R"({
  "armatures": [{"name": "Player", "bones": [
    {"name": "body", "displays": [{"name": "img_heart.png"}]},
    {"name": "tool_handle7", "parent": "body", "displays": [{"name": "img_heart.png"}]},
    {"name": "tool7", "parent": "body", "displays": [{"name": "img_heart.png"}]},
    {"name": "tool_handle8", "parent": "body", "displays": [{"name": "img_heart.png"}]},
    {"name": "tool8", "parent": "body", "displays": [{"name": "img_heart.png"}]},
    {"name": "tool_handle9", "parent": "body", "displays": [{"name": "img_heart.png"}]},
    {"name": "tool9", "parent": "body", "displays": [{"name": "img_heart.png"}]}]}],
  "animations": [{"name": "Player", "movements": [{"name": "stand", "frame_count": 2}]}]
})";

// The pet and tool pictures packed here differ in size, so a size read back tells which one was
// loaded: 24 by 20 is pet_10001.png, 31 by 41 is tool8020.png.
class ResourcesTest : public qmtest::SceneUiTest {
 protected:
  void SetUp() override {
    SceneUiTest::SetUp();
    // Two entries are there to make lookups fail: ui/pet_1.png sits in a folder, so its bare name
    // must not match, and broken.png is plain text, so it is found but cannot be decoded.
    archive = packArchive({
        {"ui/pet_1.png", qmtest::pngBytes(4, 4)},
        {"pet_10001.png", qmtest::pngBytes(24, 20)},
        {"pet_s_10001.png", qmtest::pngBytes(12, 10)},
        {"tool7010.png", qmtest::pngBytes(30, 40)},
        {"tool8020.png", qmtest::pngBytes(31, 41)},
        {"tool_handle7010.png", qmtest::pngBytes(10, 50)},
        {"tool_handle7020.png", qmtest::pngBytes(11, 51)},
        {"tool_handle9900.png", qmtest::pngBytes(12, 52)},
        {"broken.png", "not a picture"},
        {"spark.plist", kParticle},
        {"GameParameter.csv", "キー,value0\ngval8,20\ngval9,4\ngval11,0.5\ngval12,6\n"},
    });
    // The start-up hands the archive to the engine's loaders.
    auto& loaders = LoaderSettings::shared();
    // The image, sprite and armature loaders each take the archive path and password separately,
    // so one left out here would not know the archive.
    loaders.image.setZipInfo(archive, password());
    loaders.sprite.setZipInfo(archive, password());
    loaders.armature.setZipInfo(archive, password());
  }
};

// Handles have the least obvious rule: 8020 and 9020 both answer tool_handle7020.png, which is
// packed, while 8030 has no such picture and ends at tool_handle7010.png. Feed icons change at 3
// and 6: 1 and 2 give hun01, 3 and 5 give hun02, 6 gives hun04, and 0 or -1 gives an empty name.
TEST_F(ResourcesTest, PictureNamesFallBackWhenTheArchiveLacksThem) {
  // Has to come before the table: the helpers run while its rows are initialised, not in the loop
  // below.
  addSampleSpriteFrames();
  // A row holds a finished answer. Existence is turned into yes or no, so one string comparison
  // serves both kinds of helper.
  struct Case {
    const char* rule;
    std::string name, expected;
  } cases[] = {
      {"exact entry name in a folder", zdsh_isFileExists("ui/pet_1.png") ? "yes" : "no", "yes"},
      {"bare name of an entry in a folder", zdsh_isFileExists("pet_1.png") ? "yes" : "no", "no"},
      {"name differing in case", zdsh_isFileExists("Pet_10001.png") ? "yes" : "no", "no"},
      {"pet, normal", zdsh_getImgNamePetThumb("10001", "normal"), "pet_10001.png"},
      {"pet, normal, missing", zdsh_getImgNamePetThumb("10002", "normal"), "pet10000.png"},
      {"pet, small", zdsh_getImgNamePetThumb("10001", "small"), "pet_s_10001.png"},
      {"pet, small, missing", zdsh_getImgNamePetThumb("10002", "small"), "pet_s_10000.png"},
      {"pet, other size", zdsh_getImgNamePetThumb("10001", "large"), "space1x1.png"},
      {"tool", zdsh_getImgNameToolThumb("8020"), "tool8020.png"},
      {"tool, missing", zdsh_getImgNameToolThumb("8030"), "tool7010.png"},
      {"handle, no id", zdsh_getImgNameToolHandleThumb(""), "tool_handle7010.png"},
      {"handle, first pickaxes", zdsh_getImgNameToolHandleThumb("7030"), "tool_handle7010.png"},
      {"handle, fork", zdsh_getImgNameToolHandleThumb("8020"), "tool_handle7020.png"},
      {"handle, spoon", zdsh_getImgNameToolHandleThumb("9020"), "tool_handle7020.png"},
      {"handle, fork without picture", zdsh_getImgNameToolHandleThumb("8030"), "tool_handle7010.png"},
      {"handle, pickaxe without picture", zdsh_getImgNameToolHandleThumb("7050"), "tool_handle7010.png"},
      {"handle, special", zdsh_getImgNameToolHandleThumb("9900"), "tool_handle9900.png"},
      {"field object", zdsh_getImgNameFieldObject("100", "x.png"), "fobj100.png"},
      {"field object, no frame", zdsh_getImgNameFieldObject("101", "x.png"), "x.png"},
      {"drop, no frame", zdsh_getImgNameDrop("101"), "fobj840.png"},
      {"boss, no file", zdsh_getImgNameBoss("20001"), "boss_10001.png"},
      {"feeds 0", zdsh_getImgNameByNumFeed(0), ""},
      {"feeds -1", zdsh_getImgNameByNumFeed(-1), ""},
      {"feeds 1", zdsh_getImgNameByNumFeed(1), "home_icon_hun01.png"},
      {"feeds 2", zdsh_getImgNameByNumFeed(2), "home_icon_hun01.png"},
      {"feeds 3", zdsh_getImgNameByNumFeed(3), "home_icon_hun02.png"},
      {"feeds 5", zdsh_getImgNameByNumFeed(5), "home_icon_hun02.png"},
      {"feeds 6", zdsh_getImgNameByNumFeed(6), "home_icon_hun04.png"},
      {"mineral", zdsh_getImgNameMineralIcon("101"), "icon_def_kouseki.png"},
      {"mineral unknown", zdsh_getImgNameMineralIconUnknown("101"), "icon_kouseki_unknown.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, c.expected) << c.rule;

  // Boss pictures are found through the FileUtils search paths, not in the archive. In the table
  // 20001 fell back to boss_10001.png; the same call finds its own file once the folder is a
  // search path.
  qmtest::writeFile(tempDir() / "boss_20001.png", qmtest::pngBytes(2, 2));
  FileUtils::getInstance()->addSearchPath(tempDir().string());
  EXPECT_EQ(zdsh_getImgNameBoss("20001"), "boss_20001.png");
}

TEST_F(ResourcesTest, SetImageHidesTheViewOnEveryFailure) {
  addSampleSpriteFrames();
  struct Case {
    const char* what;
    std::string name;
    ImageView::TextureResType kind;
    bool adapt, loaded;
    Size size;
  } cases[] = {
      {"empty name", "", ImageView::TextureResType::LOCAL, false, false, Size(7, 7)},
      {"frame not cached", "planet999.png", ImageView::TextureResType::PLIST, false, false, Size(7, 7)},
      {"file not in the archive", "pet_1.png", ImageView::TextureResType::LOCAL, true, false, Size(7, 7)},
      {"frame", "planet101.png", ImageView::TextureResType::PLIST, false, true, Size(7, 7)},
      {"frame, adapted", "planet101.png", ImageView::TextureResType::PLIST, true, true, Size(32, 32)},
      {"file, adapted", "pet_10001.png", ImageView::TextureResType::LOCAL, true, true, Size(24, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageView* view = ImageView::create();
    // No picture here measures 7 by 7, which makes the effect of adapt visible: planet101.png
    // leaves the view at 7 by 7 without it and makes it 32 by 32 with it. A failed load leaves the
    // size alone even when adapt is set.
    view->setContentSize(Size(7, 7));
    EXPECT_EQ(zdsh_setImage(view, c.name, c.kind, c.adapt), c.loaded);
    EXPECT_EQ(view->isVisible(), c.loaded);
    EXPECT_EQ(view->getContentSize(), c.size);
    if (c.loaded) {
      EXPECT_EQ(view->getTextureFile(), c.name);
    }
  }
  // A null view is refused with false, and so is a widget that is no ImageView. The text stays
  // visible: hiding is for an image view whose picture failed, not for a widget of the wrong type.
  EXPECT_FALSE(zdsh_setImage(nullptr, "planet101.png", ImageView::TextureResType::PLIST, false));
  ui::Text* text = ui::Text::create();
  EXPECT_FALSE(zdsh_setImage(text, "planet101.png", ImageView::TextureResType::PLIST, false));
  EXPECT_TRUE(text->isVisible());
}

TEST_F(ResourcesTest, ReplacedArchiveIsReadAgainOnceItsContentsAreDropped) {
  // This lookup also makes sure that the list of the archive's contents has been read and kept.
  // Without it the replacement below could be read fresh, and the old answer would not show up.
  EXPECT_FALSE(zdsh_isFileExists("new.png"));
  const std::string path = (tempDir() / "arc" / "arc01.zip").string();
  // The new zip takes the same path, since the list is kept and dropped by path.
  std::filesystem::remove(path);
  ASSERT_TRUE(qmtest::makeZip(path, {{"new.png", qmtest::pngBytes(1, 1)}}, qmtest::ZipOptions(password())));
  EXPECT_FALSE(zdsh_isFileExists("new.png"));  // the kept list is the old one
  zdsh_dropZipTableOfContents(path);
  EXPECT_TRUE(zdsh_isFileExists("new.png"));
  // The list is read anew, not merged: an entry of the former archive is gone.
  EXPECT_FALSE(zdsh_isFileExists("pet_10001.png"));

  // An empty path and a zip that is not on disk both answer false, just like a missing entry.
  EXPECT_FALSE(zdsh_isFileExistInZip("", "new.png"));
  EXPECT_FALSE(zdsh_isFileExistInZip((tempDir() / "none.zip").string(), "new.png"));
}

TEST_F(ResourcesTest, ReadsTextsPicturesSheetsLayoutsAndParticlesOutOfTheArchive) {
  EXPECT_NE(zdsh_getStringDataFromArchive("ui_common.plist").find("white6x6.png"), std::string::npos);
  // A missing entry gives an empty string, so emptiness is the sign of failure here; the loaders
  // below return nullptr.
  EXPECT_EQ(zdsh_getStringDataFromArchive("missing.plist"), "");

  Texture2D* pet = zdsh_getTexture2DFromArchive("pet_10001.png");
  ASSERT_NE(pet, nullptr);
  EXPECT_EQ(pet->getContentSize(), Size(24, 20));
  // The texture is cached under the bare entry name, without the archive's path.
  EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("pet_10001.png"), pet);
  // This entry exists but does not decode; the caller gets the same nullptr as for the missing
  // one.
  EXPECT_EQ(zdsh_getTexture2DFromArchive("broken.png"), nullptr);
  EXPECT_EQ(zdsh_getTexture2DFromArchive("missing.png"), nullptr);

  zdsh_addSpriteFrames("ui_common.plist", "ui_common.png");
  SpriteFrame* white = SpriteFrameCache::getInstance()->getSpriteFrameByName("white6x6.png");
  ASSERT_NE(white, nullptr);
  // The frame's texture is the whole 64 by 64 sheet. Finding the frame by name needs the plist and
  // this size needs the picture, so both entries were read.
  EXPECT_EQ(white->getTexture()->getContentSize(), Size(64, 64));

  ui::Widget* root = zdsh_loadWidget("Ui_Common01.ExportJson");
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->getChildByName("statusbar"), nullptr);
  EXPECT_EQ(zdsh_loadWidget("Missing.ExportJson"), nullptr);

  ParticleSystem* spark = zdsh_createParticle("spark.plist");
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(spark->getTotalParticles(), 30);
  EXPECT_EQ(spark->getTextureFileName(), "spark.png");
  EXPECT_EQ(zdsh_createParticle("missing.plist"), nullptr);
}

TEST_F(ResourcesTest, ToolSpriteStacksTheHeadOnItsHandle) {
  struct Case {
    const char* id;
    const char* handle;
    const char* head;
    float y;
  } cases[] = {{"7020", "tool_handle7010.png", "tool7010.png", 44},
               {"8020", "tool_handle7020.png", "tool8020.png", 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // 7020 has no pictures of its own in the archive and ends up with the 7010 handle and head.
    // 8020 has its own head but takes the handle picture of 7020.
    Node* tool = zdsh_createToolSprite(c.id);
    EXPECT_EQ(tool->getContentSize(), Size(100, 100));
    EXPECT_EQ(tool->getRotation(), 40);
    // The sprite comes back without a parent, so adding it to the scene is left to the caller.
    EXPECT_EQ(tool->getParent(), nullptr);
    ASSERT_EQ(tool->getChildrenCount(), 2u);
    auto* handle = dynamic_cast<Sprite*>(tool->getChildren()[0]);
    auto* head = dynamic_cast<Sprite*>(tool->getChildren()[1]);
    ASSERT_TRUE(handle && head);
    EXPECT_EQ(handle->getTexture()->getName(), c.handle);
    EXPECT_EQ(head->getTexture()->getName(), c.head);
    // The handle hangs from its top middle and the head stands on its bottom middle, both at the
    // same point, so they meet there. For 8020 the head, 41 high, spans y 50 to 91 and the handle,
    // 51 high, spans -1 to 50, before the whole is rotated by 40.
    EXPECT_EQ(handle->getAnchorPoint(), Vec2(0.5f, 1));
    EXPECT_EQ(head->getAnchorPoint(), Vec2(0.5f, 0));
    EXPECT_EQ(handle->getPosition(), Vec2(50, c.y));
    EXPECT_EQ(head->getPosition(), Vec2(50, c.y));
  }
}

TEST_F(ResourcesTest, PlayerShowsTheToolOnTheBonesOfItsKind) {
  addSampleSpriteFrames();
  ASSERT_TRUE(qmtest::makeZip(archive, {{"Player.ExportJson", kPlayerArmature}}, qmtest::ZipOptions(password())));
  ASSERT_TRUE(armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Player.ExportJson"));
  armature::Armature* player = armature::Armature::create("Player");
  ASSERT_NE(player, nullptr);
  scene->addChild(player);
  // Looks the bone's node up at every call, so it reads what the latest draw left there.
  auto shown = [&](const char* bone) { return player->getBone(bone)->getDisplayRenderNode()->isVisible(); };
  auto picture = [&](const char* bone) {
    return dynamic_cast<Sprite*>(player->getBone(bone)->getDisplayRenderNode())->getTexture()->getName();
  };

  // The bones whose number matches the id's first digit are shown, here tool_handle8 and tool8,
  // and the other four are hidden. The handle picture follows the same rule as the thumbnail
  // names, so tool_handle8 carries tool_handle7020.png.
  zdsh_drawPlayerTool(player, "8020");
  EXPECT_TRUE(shown("tool_handle8"));
  EXPECT_TRUE(shown("tool8"));
  for (const char* other : {"tool_handle7", "tool7", "tool_handle9", "tool9"}) EXPECT_FALSE(shown(other)) << other;
  EXPECT_EQ(picture("tool_handle8"), "tool_handle7020.png");
  EXPECT_EQ(picture("tool8"), "tool8020.png");
  // 31 by 41 is the packed size of tool8020.png, so the bone has taken over the new picture's size
  // as well.
  EXPECT_EQ(player->getBone("tool8")->getDisplayRenderNode()->getContentSize(), Size(31, 41));

  // Changing to another kind on the same armature has to hide the pair shown before.
  zdsh_drawPlayerTool(player, "7010");
  EXPECT_TRUE(shown("tool7"));
  EXPECT_FALSE(shown("tool8"));
  EXPECT_EQ(picture("tool7"), "tool7010.png");
  // Without a player the call must simply return.
  zdsh_drawPlayerTool(nullptr, "7010");
}

TEST_F(ResourcesTest, PetThumbnailGetsRankIconsAndItsLevel) {
  // Creates the parameters from the CSV that SetUp packed, before the helper is first called.
  QMGameParameter::createInstance(archive, "GameParameter.csv", password());
  struct Case {
    int grow, kakusei;
    std::vector<std::string> children;
  } cases[] = {
      {0, 0, {"lv"}},
      {2, 0, {"growRank", "lv"}},
      {3, 4, {"growRank", "kakuseiRank", "numKakusei", "lv"}},
  };
  for (const Case& c : cases) {
    // The trace number joins the two ranks: grow 3 and kakusei 4 read as 34.
    SCOPED_TRACE(c.grow * 10 + c.kakusei);
    Node* thumb = Node::create();
    thumb->setContentSize(Size(100, 80));
    // A rank of 0 adds no icon, which is why the first row has the level label alone.
    zdsh_addIconsToPetThumb(thumb, 12, c.grow, c.kakusei, 0);
    std::vector<std::string> names;
    for (Node* child : thumb->getChildren()) names.push_back(child->getName());
    // The order counts too: the rank icons from left to right, the level label last.
    EXPECT_EQ(names, c.children);
    auto* lv = thumb->getChildByName<Label>("lv");
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->getString(), "Lv12");
    EXPECT_EQ(lv->getBMFontFilePath(), "NumberFont04.fnt");
    EXPECT_EQ(lv->getAnchorPoint(), Vec2(1, 1));
    EXPECT_EQ(lv->getScale(), 0.5f);
    // The label is anchored at its top right corner, 2 in from the right edge and 4 below the top
    // of the 100 by 80 thumbnail: 100 - 2 = 98 and 80 - 4 = 76.
    EXPECT_EQ(lv->getPosition(), Vec2(98, 76));
    // The icons stand in a row 20 apart, at x 4, 24 and 44, with the count half a unit lower than
    // the two before it. A row without a given icon skips its check here, as the name list above
    // has already settled which ones exist.
    if (Node* grow = thumb->getChildByName("growRank")) {
      EXPECT_EQ(grow->getPosition(), Vec2(4, 74));
    }
    if (Node* kakusei = thumb->getChildByName("kakuseiRank")) {
      EXPECT_EQ(kakusei->getPosition(), Vec2(24, 74));
    }
    if (Node* count = thumb->getChildByName("numKakusei")) {
      EXPECT_EQ(count->getPosition(), Vec2(44, 73.5f));
    }
  }

  Node* other = Node::create();
  // The values arrive as text. "33" becomes Lv33, while a grow rank of "x" is no number and the
  // other ranks are absent; none of them adds an icon, so the label is the one child.
  zdsh_addIconsToPetThumbFromData(other, {{"leaderPetLv", "33"}, {"leaderPetGrowRank", "x"}});
  ASSERT_EQ(other->getChildrenCount(), 1u);
  EXPECT_EQ(other->getChildByName<Label>("lv")->getString(), "Lv33");
  zdsh_addIconsToPetThumb(nullptr, 1, 1, 1, 1);
}

TEST_F(ResourcesTest, MineralIconNeedsTheDefaultFrame) {
  // Runs before any sample frames are added. The helper then logs the assertion text and returns
  // nullptr, and the test carries on, so a caller has to be ready for the null.
  EXPECT_EQ(zdsh_getIconSpriteFrameMineral("101"), nullptr);
  const auto lines = logsink::lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "[QMAssert]\nデフォルト画像が必要です");
  addSampleSpriteFrames();
  EXPECT_NE(zdsh_getIconSpriteFrameMineral("101"), nullptr);

  ImageView* planet = ImageView::create();
  // The fallback has two steps: 205 gets planet101.png while that frame is cached, and
  // space1x1.png after the frames are removed.
  zdsh_setPlanetImage(planet, "205");
  EXPECT_EQ(planet->getTextureFile(), "planet101.png");
  SpriteFrameCache::getInstance()->removeSpriteFrames();
  zdsh_setPlanetImage(planet, "205");
  EXPECT_EQ(planet->getTextureFile(), "space1x1.png");
  ImageView* pet = ImageView::create();
  // The frames are still gone at this point, so the pet thumbnail does not depend on them.
  zdsh_setPetImage(pet, "10001", "small");
  EXPECT_EQ(pet->getTextureFile(), "pet_s_10001.png");
}

}  // namespace
