/*
 * Reads a JSON layout, builds its widget tree, then registers the atlases and animations it lists.
 * The file's directory becomes the base path for its pictures, and the file name as passed in
 * becomes the key of its animations.
 */
#include "kit/ui/GUIReader.h"

#include <rapidjson/document.h>

#include "kit/ArchiveSettings.h"
#include "kit/AssetReader.h"
#include "kit/FileUtils.h"
#include "kit/SpriteFrameCache.h"
#include "kit/ui/LayoutAnimation.h"
#include "kit/ui/LayoutFile.h"

namespace kit::ui {

GUIReader* GUIReader::getInstance() {
  static GUIReader* reader = new GUIReader();
  return reader;
}

Widget* GUIReader::widgetFromJsonFile(const std::string& file) {
  std::string json;
  if (!FileUtils::getInstance()->readFile(file, json)) return nullptr;
  return widgetFromJsonText(json, directoryOfPath(file), file);
}

Widget* GUIReader::widgetFromJsonText(const std::string& json, const std::string& basePath,
                                      const std::string& fileName) {
  rapidjson::Document doc;
  if (!parseLayoutDocument(json.c_str(), json.size(), doc)) return nullptr;
  std::string version;
  if (auto it = doc.FindMember("version"); it != doc.MemberEnd() && it->value.IsString())
    version = it->value.GetString();

  LayoutTreeOptions options;
  // A missing or non-string version leaves the string empty and selects the older format; 249
  // itself is also older, 250 is newer.
  options.newerFormat = !version.empty() && layoutVersionNumber(version) > 249;
  options.basePath = basePath;
  auto root = doc.FindMember("widget");
  if (root == doc.MemberEnd()) return nullptr;
  Node* node = buildLayoutNode(root->value, options);
  // The cast gives null both for a failed build and for a root that is a plain node.
  auto* widget = dynamic_cast<Widget*>(node);
  if (!widget) return nullptr;

  // Reached only with a valid root widget, so a layout refused above registers neither its listed
  // atlases nor its animations.
  if (!LoaderSettings::shared().layoutReader.qmIsSkipLoadingTextures)
    for (const std::string& atlas : readLayoutTextures(doc))
      SpriteFrameCache::getInstance()->addSpriteFramesWithFile(basePath + atlas);
  LayoutAnimationManager::getInstance()->addAnimations(fileName, widget, readLayoutAnimations(doc));
  return widget;
}

}  // namespace kit::ui
