/*
 * Loads pictures, sprites, atlases, particle descriptions, armatures and layouts from archives and
 * plain files that the tests build in a temporary folder. A test first points the shared loader
 * settings or the search paths at its data, then asks the loaders by name and checks what came
 * back. The settings, the search paths, the texture cache and the frame cache are shared objects,
 * so an earlier load can answer a later one. That is why several tests empty a cache before asking
 * again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "kit/ArchiveSettings.h"
#include "kit/AssetReader.h"
#include "kit/ParticleSystem.h"
#include "kit/Scene.h"
#include "kit/Director.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/FileUtils.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/CSLoader.h"
#include "tests/support/AssetSamples.h"
#include "tests/support/AssetTestFixture.h"

namespace {

using qmtest::ZipEntry;

const std::string kPassword = "arc-Pass-0042";

// The two frames spell their rectangle in different ways: icon_a.png as one string of position and
// size, icon_b.png as four separate integers. The parser has to accept both, as the frame test
// checks with Rect(2, 4, 32, 16) and Rect(40, 0, 8, 9).
const char* kAtlas = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
 <key>frames</key><dict>
  <key>icon_a.png</key><dict><key>frame</key><string>{{2,4},{32,16}}</string><key>rotated</key><true/></dict>
  <key>icon_b.png</key><dict><key>x</key><integer>40</integer><key>y</key><integer>0</integer>
   <key>width</key><integer>8</integer><key>height</key><integer>9</integer></dict>
 </dict>
 <key>metadata</key><dict><key>textureFileName</key><string>sheet.png</string></dict>
</dict></plist>)";

class AssetLoaderTest : public qmtest::AssetTest {};

TEST_F(AssetLoaderTest, EachLoaderFamilyNamesItsArchiveEntryByItsOwnRule) {
  const std::string zip = makeArchive({{"a.png", qmtest::pngBytes(64, 32)},
                                       {"ui/img/b.png", qmtest::pngBytes(8, 8)}},
                                      kPassword);
  // The archive holds "a.png" at the top and "ui/img/b.png" in a folder. The image family cuts a
  // name to its last part, so "ui/img/a.png" finds "a.png", while "b.png" matches no entry. The
  // sprite family compares the whole name, letter case included, so only "ui/img/b.png" finds that
  // entry.
  struct Case {
    const char* what;
    bool sprite;  // sprite loader family, else image loader family
    const char* file;
    bool found;
  } cases[] = {
      {"image by the last part of the path", false, "ui/img/a.png", true},
      {"image by a bare name", false, "a.png", true},
      {"image whose last part is not an entry", false, "b.png", false},
      {"sprite by the exact name", true, "ui/img/b.png", true},
      {"sprite by the last part only", true, "b.png", false},
      {"sprite whose name differs in case", true, "ui/img/B.png", false},
  };
  // Both families get the same archive and password, so a difference between the rows can only
  // come from how each family forms the entry name.
  auto& settings = kit::LoaderSettings::shared();
  settings.image.setZipInfo(zip, kPassword);
  settings.sprite.setZipInfo(zip, kPassword);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each row, because a texture left by an earlier row would raise the count checked
    // below and could answer in place of the archive.
    kit::TextureCache::getInstance()->removeAllTextures();
    kit::Texture2D* t = nullptr;
    if (c.sprite) {
      kit::Sprite* s = kit::Sprite::create(c.file);
      // A sprite that could not be created counts as no texture, so both families can be checked
      // in the same way.
      t = s ? s->getTexture() : nullptr;
    } else {
      t = kit::TextureCache::getInstance()->addImage(c.file);
    }
    EXPECT_EQ(t != nullptr, c.found);
    // A load that fails must leave nothing behind in the cache, and one that succeeds adds exactly
    // one texture.
    EXPECT_EQ(kit::TextureCache::getInstance()->getTextureCount(), c.found ? 1u : 0u);
    if (t) {
      EXPECT_EQ(t->getName(), c.file);  // cached under the name asked for
    }
  }
  // The last row emptied the cache and found nothing, so this picture is read afresh, and its size
  // shows that the bytes of the entry were really decoded.
  EXPECT_EQ(kit::TextureCache::getInstance()->addImage("a.png")->getContentSize(), kit::Size(64, 32));
}

TEST_F(AssetLoaderTest, WrongPasswordFailsAndShortPasswordStillOpensTheArchive) {
  const std::string zip = makeArchive({{"a.png", qmtest::pngBytes(1, 1)}}, "abc");
  auto& image = kit::LoaderSettings::shared().image;
  // Differs from the right password in its last character only.
  image.setZipInfo(zip, "abd");
  EXPECT_EQ(kit::TextureCache::getInstance()->addImage("a.png"), nullptr);
  // The same name is asked for again with the right password, so the failure under the wrong one
  // must not be remembered against it.
  image.setZipInfo(zip, "abc");
  // A password this short is not spread over the four pieces: all of it sits in the second one and
  // still has to open the archive.
  EXPECT_EQ(image.zipPassword02, "abc");
  EXPECT_NE(kit::TextureCache::getInstance()->addImage("a.png"), nullptr);
}

// A picture the archive lacks is asked for again and again (a field object
// without its own picture); it is remembered as missing only until the
// archive it was missing from changes or another archive is meant.
TEST_F(AssetLoaderTest, AMissingPictureIsFoundOnceItsArchiveHoldsIt) {
  namespace fs = std::filesystem;
  // Both folders hold an archive called "pics.zip" with different pictures. The loaders are given
  // only that relative name, so the search paths decide which file is meant.
  const fs::path first = tempDir() / "first", second = tempDir() / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  ASSERT_TRUE(qmtest::makeZip(first / "pics.zip", {{"a.png", qmtest::pngBytes(2, 2)}}, qmtest::ZipOptions(kPassword)));
  ASSERT_TRUE(
      qmtest::makeZip(second / "pics.zip", {{"late.png", qmtest::pngBytes(3, 3)}}, qmtest::ZipOptions(kPassword)));
  auto* files = kit::FileUtils::getInstance();
  auto* textures = kit::TextureCache::getInstance();
  files->setSearchPaths({first.string()});
  auto& settings = kit::LoaderSettings::shared();
  settings.image.setZipInfo("pics.zip", kPassword);
  settings.sprite.setZipInfo("pics.zip", kPassword);
  auto spriteTexture = [](const char* file) {
    kit::Sprite* sprite = kit::Sprite::create(file);
    return sprite ? sprite->getTexture() : nullptr;
  };
  // Asked repeatedly through both families, so that the later rounds also cover an answer taken
  // from a remembered miss.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(textures->addImage("late.png"), nullptr);
    EXPECT_EQ(spriteTexture("late.png"), nullptr);
  }
  // The same archive name found through other search paths.
  files->setSearchPaths({second.string()});
  // No loader setting has changed since the misses, only the search paths. A miss must therefore
  // belong to the archive file that was found, not to the name "pics.zip".
  ASSERT_NE(textures->addImage("late.png"), nullptr);
  EXPECT_EQ(textures->addImage("late.png")->getContentSize(), kit::Size(3, 3));

  // The archive itself gains the picture.
  files->setSearchPaths({first.string()});
  // Records a miss in both families for the first archive, which the next step then changes.
  EXPECT_EQ(textures->addImage("later.png"), nullptr);
  EXPECT_EQ(spriteTexture("later.png"), nullptr);
  // Path and password stay the same here, so only the change of the file itself can tell the
  // loaders to look again.
  ASSERT_TRUE(qmtest::makeZip(first / "pics.zip", {{"later.png", qmtest::pngBytes(4, 4)}}, qmtest::ZipOptions(kPassword)));
  EXPECT_NE(spriteTexture("later.png"), nullptr);
  // The sprite has just loaded this picture. Without emptying the cache, addImage could return
  // that texture and the image family's own miss would go untested.
  textures->removeAllTextures();
  ASSERT_NE(textures->addImage("later.png"), nullptr);
  EXPECT_EQ(textures->addImage("later.png")->getContentSize(), kit::Size(4, 4));
}

TEST_F(AssetLoaderTest, SpriteUsesTheCachedTextureBeforeTheArchive) {
  // The archive has no "cached.png", so a sprite of that name can only get its 5 by 6 texture from
  // the cache.
  const std::string zip = makeArchive({{"other.png", "x"}}, kPassword);
  kit::TextureCache::getInstance()->addImageData(qmtest::pngBytes(5, 6), "cached.png");
  kit::LoaderSettings::shared().sprite.setZipInfo(zip, kPassword);
  kit::Sprite* s = kit::Sprite::create("cached.png");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getContentSize(), kit::Size(5, 6));
}

TEST_F(AssetLoaderTest, SpriteFramesComeFromAnAtlasAndItsNamedTexture) {
  qmtest::writeFile(tempDir() / "sheets/ui.plist", kAtlas);
  auto* frames = kit::SpriteFrameCache::getInstance();
  const std::string plist = (tempDir() / "sheets/ui.plist").string();
  frames->addSpriteFramesWithFile(plist);
  EXPECT_EQ(frames->getSpriteFrameCount(), 2u);
  EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(plist));
  kit::SpriteFrame* a = frames->getSpriteFrameByName("icon_a.png");
  ASSERT_NE(a, nullptr);
  // The rectangle of a rotated frame keeps width and height as the atlas writes them; the turn is
  // told only by isRotated.
  EXPECT_EQ(a->getRect(), kit::Rect(2, 4, 32, 16));
  EXPECT_TRUE(a->isRotated());
  // The texture file named in the metadata is taken relative to the folder of the plist, not to
  // the search paths.
  EXPECT_EQ(a->getTexture()->getName(), (tempDir() / "sheets/sheet.png").string());
  EXPECT_EQ(frames->getSpriteFrameByName("icon_b.png")->getRect(), kit::Rect(40, 0, 8, 9));

  // An atlas that cannot be read adds nothing and leaves the frames already loaded in place.
  frames->addSpriteFramesWithFile((tempDir() / "missing.plist").string());
  EXPECT_EQ(frames->getSpriteFrameCount(), 2u);
  frames->removeSpriteFrames();
  EXPECT_EQ(frames->getSpriteFrameCount(), 0u);

  // When the atlas is given as text there is no folder to look in, and the texture passed along is
  // used instead of the "sheet.png" named in the metadata.
  frames->addSpriteFramesWithFileContent(kAtlas, kit::TextureCache::getInstance()->addImageData(qmtest::pngBytes(48, 20), "t.png"));
  EXPECT_EQ(frames->getSpriteFrameByName("icon_a.png")->getTexture()->getName(), "t.png");
}

TEST_F(AssetLoaderTest, ParticleSystemKeepsItsDescriptionAndStopsAfterItsDuration) {
  qmtest::writeFile(tempDir() / "fire.plist", R"(<plist version="1.0"><dict>
    <key>duration</key><real>0.5</real><key>maxParticles</key><integer>120</integer>
    <key>textureFileName</key><string>fire.png</string><key>speed</key><real>42</real></dict></plist>)");
  // Gives nothing but a duration, so a description without particle count or texture must still
  // create a system.
  qmtest::writeFile(tempDir() / "smoke.plist", R"(<plist version="1.0"><dict>
    <key>duration</key><real>-1</real></dict></plist>)");
  const std::string fireFile = (tempDir() / "fire.plist").string();
  kit::ParticleSystem* fire = kit::ParticleSystemQuad::create(fireFile);
  kit::ParticleSystem* smoke = kit::ParticleSystemQuad::create((tempDir() / "smoke.plist").string());
  ASSERT_NE(fire, nullptr);
  ASSERT_NE(smoke, nullptr);
  EXPECT_EQ(fire->getSourceFile(), fireFile);
  EXPECT_EQ(fire->getTotalParticles(), 120);
  EXPECT_EQ(fire->getTextureFileName(), "fire.png");
  EXPECT_FLOAT_EQ(fire->getParameter("speed").asFloat(), 42);
  EXPECT_TRUE(fire->isActive());

  kit::Scene* scene = kit::Scene::create();
  kit::Director::getInstance()->runWithScene(scene);
  scene->addChild(fire);
  scene->addChild(smoke);
  // Fire lasts 0.5 seconds: it is still active after 0.4 and has ended after 0.4 + 0.2 = 0.6.
  advance(0.4);
  EXPECT_TRUE(fire->isActive());
  advance(0.2);
  EXPECT_FALSE(fire->isActive());
  EXPECT_TRUE(smoke->isActive());  // -1 runs until stopped
  smoke->stopSystem();
  EXPECT_FALSE(smoke->isActive());
  // A system that ran out by itself can be started again.
  fire->resetSystem();
  EXPECT_TRUE(fire->isActive());

  // A missing description gives null, not an empty system, so callers have to check the result.
  EXPECT_EQ(kit::ParticleSystemQuad::create((tempDir() / "none.plist").string()), nullptr);
}

TEST(AssetReader, PathParts) {
  EXPECT_EQ(kit::lastPathComponent("ui/img/a.png"), "a.png");
  EXPECT_EQ(kit::lastPathComponent("a.png"), "a.png");
  // The folder keeps its closing slash, so folder and last part join back into the path: "ui/img/"
  // + "a.png". For a bare name the folder is empty and the join still holds.
  EXPECT_EQ(kit::directoryOfPath("ui/img/a.png"), "ui/img/");
  EXPECT_EQ(kit::directoryOfPath("a.png"), "");
}

TEST_F(AssetLoaderTest, WithoutArchivePathsTheLoadersReadPlainFilesThroughTheSearchPaths) {
  qmtest::writeFile(tempDir() / "assets/Miner.ExportJson", qmtest::minerArmatureJson());
  qmtest::writeFile(tempDir() / "assets/Panel.csb",
                    qmtest::binaryLayout(R"({"widget": {"class": "Widget", "name": "plain_root"},
                      "animations": [{"name": "a", "timelines": []}]})"));
  // The loaders below get bare file names, which are found only through this search path.
  kit::FileUtils::getInstance()->addSearchPath((tempDir() / "assets").string());
  EXPECT_TRUE(kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Miner.ExportJson"));
  EXPECT_EQ(kit::ui::CSLoader::createNode("Panel.csb")->getName(), "plain_root");
  EXPECT_TRUE(kit::ui::CSLoader::createTimeline("Panel.csb")->IsAnimationInfoExists("a"));

  // The same names are not looked for as plain files once an archive is set.
  const std::string zip = makeArchive({{"other.txt", "x"}}, kPassword);
  // This archive holds neither file. The plain files are still on the search path, so a loader
  // that fell back to them would be noticed.
  useArchiveEverywhere(zip, kPassword);
  // Drops what the first half loaded, so that the answers below come from a new lookup and not
  // from memory.
  kit::armature::ArmatureDataManager::getInstance()->clear();
  kit::ui::CSLoader::purgeTimelineCache();
  EXPECT_FALSE(kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Miner.ExportJson"));
  // A layout that cannot be read still gives a node, one without a name, and the timeline below is
  // likewise an object without animations. Neither call returns null here.
  EXPECT_EQ(kit::ui::CSLoader::createNode("Panel.csb")->getName(), "");
  EXPECT_FALSE(kit::ui::CSLoader::createTimeline("Panel.csb")->IsAnimationInfoExists("a"));
}

}  // namespace
