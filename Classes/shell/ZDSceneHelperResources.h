#pragma once
// Reading the game's assets out of the password-protected data archive
// "arc01.zip", existence tests, the picture names of game objects with their
// fallbacks, and the pictures of tools and pet thumbnails.
//
// With the debug switch "zipデータを利用しない" loose files are read instead
// (development builds only; every switch is off in a production build).
#include <string>
#include <unordered_map>

#include "kit/ui/ImageView.h"

namespace kit {
class Node;
class ParticleSystem;
class SpriteFrame;
class Texture2D;
namespace armature {
class Armature;
}
namespace ui {
class Widget;
}
}  // namespace kit

// --- reading from the archive ------------------------------------------------------------

// The entry's bytes as text; "" when it cannot be read.
std::string zdsh_getStringDataFromArchive(const std::string& file);
// The entry decoded as an image and cached under the file name; null when it
// cannot be read or decoded.
kit::Texture2D* zdsh_getTexture2DFromArchive(const std::string& file);
// Adds the sprite sheet's frames with its picture.
void zdsh_addSpriteFrames(const std::string& plistFile, const std::string& textureFile);
// The root widget of a JSON layout (".ExportJson"); null when it cannot be read.
kit::ui::Widget* zdsh_loadWidget(const std::string& layoutFile);
// The node of a binary layout (".csb"), read by the binary layout loader.
kit::Node* zdsh_v2LoadWidget(const std::string& layoutFile);
// A particle system from its description; null when it cannot be read.
kit::ParticleSystem* zdsh_createParticle(const std::string& plistFile);

// Whether the archive holds an entry of exactly that name (case-sensitive,
// folder parts included). The archive's entry names are read once and kept.
bool zdsh_isFileExistInZip(const std::string& zipPath, const std::string& name);
// Forgets the entry names kept for the archive, so the next test reads the
// archive again. Call it whenever the archive file is deleted, copied or
// replaced.
void zdsh_dropZipTableOfContents(const std::string& zipPath);
// Whether a copied archive is whole: of the size of the archive it was
// copied from (when that one is known, "" skips the comparison), and every
// entry reads back under the password (decrypted, inflated, its CRC-32
// matching). A copy damaged in place, truncated or grown fails; so does one
// that cannot be opened.
bool zdsh_isArchiveCopyIntact(const std::string& copyPath, const std::string& sourcePath,
                              const std::string& password);
// Whether the data archive (or, with the debug switch, a loose file) holds
// the file.
bool zdsh_isFileExists(const std::string& file);

// --- picture names -----------------------------------------------------------------------

std::string zdsh_getImgNameFieldObject(const std::string& objectId, const std::string& defaultName);
std::string zdsh_getImgNameDrop(const std::string& dropId);
std::string zdsh_getImgNameBoss(const std::string& bossId);
// size "normal" or "small"; any other size gives "space1x1.png".
std::string zdsh_getImgNamePetThumb(const std::string& petId, const std::string& size);
std::string zdsh_getImgNameToolThumb(const std::string& toolId);
// The handle of a pickaxe, fork or spoon; forks and spoons share the
// pickaxes' handles.
std::string zdsh_getImgNameToolHandleThumb(const std::string& toolId);
std::string zdsh_getImgNameByNumFeed(int feedsLeft);
std::string zdsh_getImgNameMineralIcon(const std::string& mineralId);
std::string zdsh_getImgNameMineralIconUnknown(const std::string& mineralId);

// --- pictures ----------------------------------------------------------------------------

// Loads the picture into an image view and shows it; the view is hidden and
// false returned when the node is no image view, the name is "" or the
// picture is missing. With adaptSize the view takes the picture's size.
bool zdsh_setImage(kit::Node* node, const std::string& name, kit::ui::ImageView::TextureResType kind,
                   bool adaptSize);
void zdsh_setPlanetImage(kit::Node* node, const std::string& planetId);
void zdsh_setPetImage(kit::Node* node, const std::string& petId, const std::string& size);
// The default mineral icon's sprite frame; null (and a log line) without it.
kit::SpriteFrame* zdsh_getIconSpriteFrameMineral(const std::string& mineralId);
// A new 100 x 100 node holding the tool's handle and head, turned by 40
// degrees; not added anywhere.
kit::Node* zdsh_createToolSprite(const std::string& toolId);
// Shows the tool on the player armature's bone pair of its kind.
void zdsh_drawPlayerTool(kit::armature::Armature* armature, const std::string& toolId);
// Adds the grow-rank and awakening icons and the level label to a pet
// thumbnail.
void zdsh_addIconsToPetThumb(kit::Node* node, int level, int growRank, int kakuseiRank, int numKakusei);
// The same from another player's record ("leaderPetLv", "leaderPetGrowRank",
// "leaderPetKakuseiRank", "leaderPetKakuseiDataStr").
void zdsh_addIconsToPetThumbFromData(kit::Node* node, const std::unordered_map<std::string, std::string>& record);
