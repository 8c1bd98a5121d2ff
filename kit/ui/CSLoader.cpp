/*
 * Turns a binary layout into a node tree and, separately, into an animation timeline. Both paths
 * check and strip the file's magic prefix before parsing, but each reads with its own archive
 * settings. Nested layouts call back into createNode and get their timeline run on them, while a
 * static set of names in progress stops recursion. Timelines are parsed once per name and handed
 * out as clones.
 */
#include "kit/ui/CSLoader.h"

#include <rapidjson/document.h>

#include <cstring>
#include <set>

#include "kit/ArchiveSettings.h"
#include "kit/AssetReader.h"
#include "kit/FileUtils.h"
#include "kit/Log.h"
#include "kit/ui/LayoutFile.h"

namespace kit::ui {

namespace {

// The map is never destroyed, so no timeline is released during static destruction at exit.
std::map<std::string, RefPtr<ActionTimeline>>& timelineCache() {
  static auto* cache = new std::map<std::string, RefPtr<ActionTimeline>>();
  return *cache;
}

// The document of a binary layout; false when it cannot be read.
bool readBinaryLayout(const ArchiveSettings& settings, const std::string& file, rapidjson::Document& doc) {
  std::string bytes;
  if (!readAsset(settings, file, bytes)) return false;
  const size_t magic = std::strlen(kBinaryLayoutMagic);
  // A file shorter than the prefix compares unequal, so it is refused before the pointer
  // arithmetic below.
  if (bytes.compare(0, magic, kBinaryLayoutMagic) != 0) return false;
  return parseLayoutDocument(bytes.c_str() + magic, bytes.size() - magic, doc);
}

}  // namespace

Node* CSLoader::createNode(const std::string& file) {
  const LoaderSettings& loaders = LoaderSettings::shared();
  rapidjson::Document doc;
  if (!readBinaryLayout(loaders.binaryLayout, file, doc)) return Node::create();
  auto root = doc.FindMember("widget");
  if (root == doc.MemberEnd()) return Node::create();
  LayoutTreeOptions options;
  options.newerFormat = true;
  options.offsetUnderPanels = loaders.binaryLayoutReader.qmEnableModefied;
  // A layout that nests itself, directly or through others, gets an empty
  // node where it would recur.
  static std::set<std::string> loading;
  // If A nests B and B nests A, the set holds both names when A comes up again, and the loader
  // returns null there. Each name is erased once its tree is built, so one layout may still appear
  // twice side by side.
  loading.insert(file);
  options.loadNested = [](const std::string& nested) -> Node* {
    if (loading.count(nested)) return nullptr;
    Node* node = createNode(nested);
    // createNode returns an empty node on failure, not null, so this call needs no check.
    node->runAction(createTimeline(nested));
    return node;
  };
  Node* node = buildLayoutNode(root->value, options);
  loading.erase(file);
  return node ? node : Node::create();
}

ActionTimeline* CSLoader::createTimeline(const std::string& file) {
  auto& cache = timelineCache();
  if (auto it = cache.find(file); it != cache.end()) return it->second->clone();
  const ArchiveSettings& settings = LoaderSettings::shared().timeline;
  // This only logs; the read below is still tried.
  if (settings.usesArchive() &&
      !FileUtils::getInstance()->isFileExist(FileUtils::getInstance()->fullPathForFilename(settings.zipFilename)))
    kit::log("Assert failed: the archive of the timeline file %s does not exist", file.c_str());
  rapidjson::Document doc;
  // A failed read is not cached, so the next call tries the file again.
  if (!readBinaryLayout(settings, file, doc)) return ActionTimeline::create({});
  ActionTimeline* timeline = ActionTimeline::create(readLayoutAnimations(doc));
  cache[file] = timeline;
  return timeline->clone();
}

// Timelines already handed out are clones, so they outlive the purge.
void CSLoader::purgeTimelineCache() { timelineCache().clear(); }

size_t CSLoader::getCachedTimelineCount() { return timelineCache().size(); }

}  // namespace kit::ui
