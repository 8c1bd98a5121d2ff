/*
 * Loads game assets from the data archive, or from loose files under a debug switch, and builds
 * the pictures that use them. The string and texture readers go straight to the archive; the
 * switch is tested one level up, in the sprite sheet, widget and particle loaders and in
 * zdsh_isFileExists. Existence tests share one table of entry names per archive path, so after an
 * archive file changes, zdsh_dropZipTableOfContents must run before the next test. The name
 * functions build a file name from an id and fall back to a default picture, and the drawing
 * functions use those names. Names of sprite frames are looked up in the frame cache, so their
 * sheets have to be added first.
 */
#include "shell/ZDSceneHelperResources.h"

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/ui/QMGUIReader.h"
#include "foundation/services/QMGameParameter.h"
#include "foundation/QMUtils.h"
#include "foundation/utils/QMUtilsNode.h"
#include "kit/FileUtils.h"
#include "kit/Label.h"
#include "kit/Log.h"
#include "kit/ParticleSystem.h"
#include "kit/PropertyList.h"
#include "kit/Sprite.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Texture2D.h"
#include "kit/ZipArchive.h"
#include "kit/armature/Armature.h"
#include "kit/ui/CSLoader.h"
#include "kit/ui/GUIReader.h"

using kit::ui::ImageView;

namespace {

// The debug switch that reads loose files instead of the data archive.
bool useLooseFiles() {
  return QMDebugConfig::isCreated() && QMDebugConfig::getInstance()->getBool("zipデータを利用しない");
}

// Where the data archive is: the copy in the archive folder, else the one of
// the app package, as a full path.
std::string dataArchivePath() {
  auto* files = kit::FileUtils::getInstance();
  return files->fullPathForFilename(zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01));
}

// Entry names by archive path, read on first use.
std::map<std::string, std::set<std::string>>& tableOfContents() {
  // The table is built on the first call and shared by every existence test; an entry stays until
  // zdsh_dropZipTableOfContents erases it.
  static std::map<std::string, std::set<std::string>> cache;
  return cache;
}

// Asks the frame cache and not the archive: a frame whose sheet has not been added counts as
// missing even if the archive holds the sheet.
bool spriteFrameCached(const std::string& name) {
  return kit::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) != nullptr;
}

// The fallback is returned untested, so the default pictures have to be present in the data.
std::string existingOr(const std::string& candidate, const std::string& fallback) {
  return zdsh_isFileExists(candidate) ? candidate : fallback;
}

// Gives 0 both for an unset key and when the parameter service does not exist, so layout code can
// use the result without a check.
int tuningInt(const char* key) {
  QMGameParameter* p = QMGameParameter::getInstance();
  return p ? p->getInt(key, 0) : 0;
}

float tuningFloat(const char* key) {
  QMGameParameter* p = QMGameParameter::getInstance();
  return p ? p->getFloat(key, 0) : 0;
}

// A sprite-frame picture in an image view, placed on the thumbnail.
void addRankIcon(kit::Node* node, const std::string& frame, const kit::Vec2& at, const char* name) {
  ImageView* icon = ImageView::create(frame, ImageView::TextureResType::PLIST);
  // With the anchor at (0, 1), the position passed in is the icon's top left corner.
  icon->setAnchorPoint(kit::Vec2(0, 1));
  icon->setPosition(at);
  icon->setName(name);
  node->addChild(icon);
}

// Shows the picture on the bone's sprite, when its display is one.
void dressBone(kit::armature::Bone* bone, const std::string& picture) {
  // A bone whose display is missing or is no sprite is left as it is.
  auto* display = dynamic_cast<kit::Sprite*>(bone->getDisplayRenderNode());
  if (!display) return;
  display->setVisible(true);
  if (kit::Sprite* source = kit::Sprite::create(picture)) {
    display->setTexture(source->getTexture());
    // The rectangle is taken over together with the texture, so the bone shows the same area of it
    // as the source sprite does.
    display->setTextureRect(source->getTextureRect());
  }
}

}  // namespace

// --- reading from the archive ------------------------------------------------------------

std::string zdsh_getStringDataFromArchive(const std::string& file) {
  std::vector<unsigned char> bytes;
  // A failed read and an entry without bytes both give "", so callers cannot tell the two apart.
  if (!kit::FileUtils::getInstance()->readFileFromZip(dataArchivePath(), file, zd_getArchivePassword(), bytes))
    return "";
  return std::string(bytes.begin(), bytes.end());
}

kit::Texture2D* zdsh_getTexture2DFromArchive(const std::string& file) {
  std::vector<unsigned char> bytes;
  if (!kit::FileUtils::getInstance()->readFileFromZip(dataArchivePath(), file, zd_getArchivePassword(), bytes))
    return nullptr;
  // The entry name doubles as the cache key of the texture.
  return kit::TextureCache::getInstance()->addImageData(std::string(bytes.begin(), bytes.end()), file);
}

void zdsh_addSpriteFrames(const std::string& plistFile, const std::string& textureFile) {
  auto* frames = kit::SpriteFrameCache::getInstance();
  if (useLooseFiles()) {
    frames->addSpriteFramesWithFile(plistFile, textureFile);
    return;
  }
  // Both parts come out of the archive before the call: the frame description as text, the picture
  // as a texture already decoded, so no file path reaches the frame cache.
  frames->addSpriteFramesWithFileContent(zdsh_getStringDataFromArchive(plistFile),
                                         zdsh_getTexture2DFromArchive(textureFile));
}

kit::ui::Widget* zdsh_loadWidget(const std::string& layoutFile) {
  if (useLooseFiles()) return kit::ui::GUIReader::getInstance()->widgetFromJsonFile(layoutFile);
  return QMGUIReader::getInstance()->widgetFromZipJsonFile(
      zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01), layoutFile, zd_getArchivePassword());
}

kit::Node* zdsh_v2LoadWidget(const std::string& layoutFile) { return kit::ui::CSLoader::createNode(layoutFile); }

kit::ParticleSystem* zdsh_createParticle(const std::string& plistFile) {
  if (useLooseFiles()) return kit::ParticleSystemQuad::create(plistFile);
  const std::string text = zdsh_getStringDataFromArchive(plistFile);
  // Stops before parsing, as "" stands for an entry that could not be read.
  if (text.empty()) return nullptr;
  return kit::ParticleSystemQuad::createWithDictionary(kit::plist::mapFromString(text));
}

// Looks the name up in the kept table and opens the archive just on the first question about its
// path. An empty path, or an archive that does not open, is kept too, as an empty set: every later
// test for that path is then false without another attempt, until the table entry is dropped.
bool zdsh_isFileExistInZip(const std::string& zipPath, const std::string& name) {
  auto& cache = tableOfContents();
  auto it = cache.find(zipPath);
  if (it == cache.end()) {
    std::set<std::string> names;
    if (!zipPath.empty()) {
      kit::ZipArchive archive(zipPath);
      if (archive.isOpen())
        for (std::string& entry : archive.entryNames()) names.insert(std::move(entry));
    }
    // The iterator from emplace points at the new entry, so the lookup below serves the first and
    // the later calls alike.
    it = cache.emplace(zipPath, std::move(names)).first;
  }
  return it->second.count(name) > 0;
}

void zdsh_dropZipTableOfContents(const std::string& zipPath) { tableOfContents().erase(zipPath); }

// Checks the cheap thing first: sizes are compared before the archive is opened, and then each
// entry is read in full. The cost therefore grows with the size of the archive.
bool zdsh_isArchiveCopyIntact(const std::string& copyPath, const std::string& sourcePath,
                              const std::string& password) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(copyPath, ec);
  if (ec) return false;
  if (!sourcePath.empty()) {
    // The error code is used again here: if the source's size cannot be read, the comparison is
    // skipped and the entries alone decide.
    const auto expected = std::filesystem::file_size(sourcePath, ec);
    if (!ec && expected != size) return false;
  }
  kit::ZipArchive archive(copyPath);
  if (!archive.isOpen()) return false;
  std::vector<unsigned char> bytes;
  for (const std::string& name : archive.entryNames()) {
    if (!name.empty() && name.back() == '/') continue;  // a folder entry holds nothing
    // The buffer serves one entry after another; its contents are not used, as the success of the
    // read is what counts.
    if (!archive.readEntry(name, password, bytes)) {
      kit::log("zdsh_isArchiveCopyIntact: %s: the entry %s does not read back", copyPath.c_str(), name.c_str());
      return false;
    }
  }
  return true;
}

bool zdsh_isFileExists(const std::string& file) {
  if (useLooseFiles()) return kit::FileUtils::getInstance()->isFileExist(file);
  // The path is resolved anew on each call, so when the archive is found in a different place, its
  // names are kept under a separate key.
  return zdsh_isFileExistInZip(dataArchivePath(), file);
}

// --- picture names -----------------------------------------------------------------------

std::string zdsh_getImgNameFieldObject(const std::string& objectId, const std::string& defaultName) {
  // Object id "12" gives "fobj12.png" when that frame is cached, otherwise the caller's default,
  // which is not tested.
  const std::string name = "fobj" + objectId + ".png";
  return spriteFrameCached(name) ? name : defaultName;
}

std::string zdsh_getImgNameDrop(const std::string& dropId) {
  return zdsh_getImgNameFieldObject(dropId, "fobj840.png");
}

std::string zdsh_getImgNameBoss(const std::string& bossId) {
  const std::string name = "boss_" + bossId + ".png";
  // Tests through the file utilities, with or without the debug switch, unlike the pet and tool
  // names, which go through zdsh_isFileExists.
  return kit::FileUtils::getInstance()->isFileExist(name) ? name : "boss_10001.png";
}

std::string zdsh_getImgNamePetThumb(const std::string& petId, const std::string& size) {
  // For pet "123" the candidates are "pet_123.png" and "pet_s_123.png". The normal default has no
  // underscore after "pet", unlike the names built from ids.
  if (size == "normal") return existingOr("pet_" + petId + ".png", "pet10000.png");
  if (size == "small") return existingOr("pet_s_" + petId + ".png", "pet_s_10000.png");
  return "space1x1.png";
}

std::string zdsh_getImgNameToolThumb(const std::string& toolId) {
  return existingOr("tool" + toolId + ".png", "tool7010.png");
}

// Maps the tool id to a handle picture: two special cases first, then a general rule that replaces
// the id's first character by 7. Whatever comes out is tested for existence and gives way to the
// default handle.
std::string zdsh_getImgNameToolHandleThumb(const std::string& toolId) {
  static const std::string kDefault = "tool_handle7010.png";
  // Needed before substr(1) below, which throws on an empty string.
  if (toolId.empty()) return kDefault;
  std::string candidate;
  // These four ids share the default handle; under the general rule "7020" would ask for
  // "tool_handle7020.png" instead.
  if (toolId == "7010" || toolId == "7020" || toolId == "7030" || toolId == "7040") {
    candidate = kDefault;
  } else if (toolId == "9900") {
    // Keeps its own handle, where the general rule would ask for "tool_handle7900.png".
    candidate = "tool_handle9900.png";
  } else {
    // For example "8050" loses its 8 and becomes "tool_handle7050.png", the same name that "7050"
    // gives.
    candidate = "tool_handle7" + toolId.substr(1) + ".png";
  }
  return existingOr(candidate, kDefault);
}

// 1 and 2 give the first icon, 3 to 5 the second, 6 and more the last. Zero or less gives "", for
// which zdsh_setImage hides the view.
std::string zdsh_getImgNameByNumFeed(int feedsLeft) {
  if (feedsLeft <= 0) return "";
  if (feedsLeft <= 2) return "home_icon_hun01.png";
  if (feedsLeft <= 5) return "home_icon_hun02.png";
  return "home_icon_hun04.png";
}

// The id is ignored: each mineral gets the same icon.
std::string zdsh_getImgNameMineralIcon(const std::string& /*mineralId*/) { return "icon_def_kouseki.png"; }

std::string zdsh_getImgNameMineralIconUnknown(const std::string& /*mineralId*/) { return "icon_kouseki_unknown.png"; }

// --- pictures ----------------------------------------------------------------------------

bool zdsh_setImage(kit::Node* node, const std::string& name, ImageView::TextureResType kind, bool adaptSize) {
  auto* view = dynamic_cast<ImageView*>(node);
  if (!view) return false;
  // Hidden before the tests, so each early return below leaves the view hidden and no old picture
  // stays on the screen.
  view->setVisible(false);
  if (name.empty()) return false;
  // A frame is looked for in the frame cache and a file in the data archive, so the kind passed in
  // has to match where the picture lives.
  if (kind == ImageView::TextureResType::PLIST) {
    if (!spriteFrameCached(name)) return false;
  } else if (!zdsh_isFileExists(name)) {
    return false;
  }
  view->loadTexture(name, kind);
  // Comes after loadTexture, because the size is that of the renderer with the new picture.
  if (adaptSize) view->setContentSize(view->getVirtualRendererSize());
  view->setVisible(true);
  return true;
}

void zdsh_setPlanetImage(kit::Node* node, const std::string& planetId) {
  auto* view = dynamic_cast<ImageView*>(node);
  if (!view) return;
  std::string name = "planet" + planetId + ".png";
  // Falls back in two steps, to planet 101 and then to the blank picture; the last name is not
  // tested, so its frame has to be in a sheet already added. Visibility is left alone, unlike in
  // zdsh_setImage.
  if (!spriteFrameCached(name)) name = spriteFrameCached("planet101.png") ? "planet101.png" : "space1x1.png";
  view->loadTexture(name, ImageView::TextureResType::PLIST);
}

void zdsh_setPetImage(kit::Node* node, const std::string& petId, const std::string& size) {
  if (auto* view = dynamic_cast<ImageView*>(node))
    view->loadTexture(zdsh_getImgNamePetThumb(petId, size), ImageView::TextureResType::LOCAL);
}

kit::SpriteFrame* zdsh_getIconSpriteFrameMineral(const std::string& mineralId) {
  kit::SpriteFrame* frame = kit::SpriteFrameCache::getInstance()->getSpriteFrameByName(zdsh_getImgNameMineralIcon(mineralId));
  if (!frame) kit::log("%s", "[QMAssert]\nデフォルト画像が必要です");
  return frame;
}

// Joins handle and head at one point: the handle's top edge and the head's bottom edge both lie on
// it. A part whose sprite cannot be created is left out, and the node is returned all the same.
kit::Node* zdsh_createToolSprite(const std::string& toolId) {
  kit::Node* node = kit::Node::create();
  node->setContentSize(kit::Size(100, 100));
  node->setAnchorPoint(kit::Vec2(0.5f, 0.5f));
  kit::Vec2 at = qm_getNodeLocalCenterPt(node);
  // Lowers the joint by 6 units, which moves handle and head together.
  if (zddh_isPlayerItemTsuruhashi(toolId)) at.y -= 6;
  if (kit::Sprite* handle = kit::Sprite::create(zdsh_getImgNameToolHandleThumb(toolId))) {
    handle->setAnchorPoint(kit::Vec2(0.5f, 1));
    handle->setPosition(at);
    node->addChild(handle);
  }
  if (kit::Sprite* head = kit::Sprite::create(zdsh_getImgNameToolThumb(toolId))) {
    head->setAnchorPoint(kit::Vec2(0.5f, 0));
    head->setPosition(at);
    node->addChild(head);
  }
  // Turning the parent and not the sprites keeps the two parts aligned at the joint.
  node->setRotation(40);
  return node;
}

// The bones are listed as pairs of handle and head. All six are hidden, then the pair of the
// tool's kind gets its pictures and is shown: a fork takes index 2, so bones[2] is "tool_handle8"
// and bones[3] is "tool8".
void zdsh_drawPlayerTool(kit::armature::Armature* armature, const std::string& toolId) {
  if (!armature) return;
  const char* const names[] = {"tool_handle7", "tool7", "tool_handle8", "tool8", "tool_handle9", "tool9"};
  kit::armature::Bone* bones[6];
  for (int i = 0; i < 6; ++i) {
    bones[i] = armature->getBone(names[i]);
    // All the bones are looked up before any is changed, so an armature lacking one of them stays
    // untouched.
    if (!bones[i]) return;
  }
  for (kit::armature::Bone* bone : bones) qm_safeSetVisible(bone->getDisplayRenderNode(), false);
  int pair = 0;  // pickaxes and anything else
  if (zddh_isPlayerItemSpoon(toolId)) {
    pair = 4;
  } else if (zddh_isPlayerItemFork(toolId)) {
    pair = 2;
  }
  dressBone(bones[pair], zdsh_getImgNameToolHandleThumb(toolId));
  dressBone(bones[pair + 1], zdsh_getImgNameToolThumb(toolId));
  armature->update(0);
}

// Places the icons in slots counted from the left: grow rank, awakening rank, awakening count.
// With "gval9" 5 and "gval8" 20 they start at x 5, 25 and 45. Each call adds new children and
// removes none, so it suits a thumbnail without icons.
void zdsh_addIconsToPetThumb(kit::Node* node, int level, int growRank, int kakuseiRank, int numKakusei) {
  if (!node) return;
  const kit::Size& size = node->getContentSize();
  const float step = static_cast<float>(tuningInt("gval8"));
  // "gval12" is a distance down from the top edge, as y grows upwards.
  const kit::Vec2 at(static_cast<float>(tuningInt("gval9")), size.height - static_cast<float>(tuningInt("gval12")));
  if (growRank > 0) addRankIcon(node, zddh_getGrowRankImageName(growRank, "small"), at, "growRank");
  // The second slot is used even without a grow rank, so an icon keeps its place whatever its
  // neighbour does. The count label depends on this rank too.
  if (kakuseiRank > 0) {
    addRankIcon(node, zddh_getKakuseiRankImageName(kakuseiRank, "small"), kit::Vec2(at.x + step, at.y),
                "kakuseiRank");
    if (kit::Label* count = zddh_getNumKakuseiLabel(numKakusei)) {
      count->setAnchorPoint(kit::Vec2(0, 1));
      count->setPosition(kit::Vec2(at.x + 2 * step, at.y - 0.5f));
      count->setName("numKakusei");
      node->addChild(count);
    }
  }
  kit::Label* lv = kit::Label::createWithBMFont(ZDGameCommon::BM_NUMBER_FONT_NAME_04, "Lv" + qm_itos(level),
                                                kit::TextHAlignment::LEFT);
  // Anchored at its top right corner, so longer level numbers grow to the left and stay inside the
  // thumbnail's right edge.
  lv->setAnchorPoint(kit::Vec2(1, 1));
  lv->setScale(tuningFloat("gval11"));
  lv->setPosition(kit::Vec2(size.width - 2, size.height - 4));
  lv->setName("lv");
  node->addChild(lv);
}

void zdsh_addIconsToPetThumbFromData(kit::Node* node, const std::unordered_map<std::string, std::string>& record) {
  auto number = [&record](const char* key) { return qm_stoir(qm_mapAt(record, key), 0); };
  // The count shown is the total over the parsed awakening data, not a field of its own in the
  // record.
  const ZDPetKakuseiData kakusei = zddh_createKakuseiDataFromStr(qm_mapAt(record, "leaderPetKakuseiDataStr"));
  zdsh_addIconsToPetThumb(node, number("leaderPetLv"), number("leaderPetGrowRank"), number("leaderPetKakuseiRank"),
                          ZDUserData::getNumTotalKakusei(kakusei));
}
