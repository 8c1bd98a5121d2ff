#pragma once
// The kit's layout files: one JSON tree of widgets with named timeline
// animations (docs/kit-formats.md). ".ExportJson" files hold the tree as
// JSON text; ".csb" files hold the magic "QCSB" followed by the same text.
// This header holds what the layout readers share: building the node tree
// and reading the animations and the atlas list.
#include <rapidjson/document.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/Geometry.h"
#include "kit/Node.h"

namespace kit::ui {

// The magic that starts a binary layout.
inline constexpr char kBinaryLayoutMagic[] = "QCSB";

struct LayoutKeyFrame {
  int frame = 0;
  std::optional<Vec2> position;
  std::optional<Vec2> scale;
  std::optional<float> rotation;
  std::optional<float> opacity;
  std::optional<bool> visible;
  std::string ease;  // an ease name (kit/EaseNames.h) for the tween to the next frame; "" linear
};

struct LayoutTimeline {
  int actionTag = 0;  // the widget it moves, by its action tag
  std::vector<LayoutKeyFrame> frames;  // in frame order
};

struct LayoutAnimationData {
  std::string name;
  float unitTime = 1.0f / 60.0f;  // seconds per frame
  bool loop = false;
  std::vector<LayoutTimeline> timelines;
  // The last key frame of all timelines.
  int lastFrame() const;
};

struct LayoutTreeOptions {
  // The newer format also reads percent positions and custom properties.
  bool newerFormat = true;
  // Children are placed relative to their parent's anchor point; under a
  // panel (a Layout or a list) only when this is set.
  bool offsetUnderPanels = false;
  // Put before the names of pictures and fonts read as files (not before
  // sprite-frame names).
  std::string basePath;
  // Builds a nested layout (class "ProjectNode"); null leaves an empty node.
  std::function<Node*(const std::string& file)> loadNested;
};

// Layout texts nested deeper than this (objects and arrays counted alike)
// are refused; real layouts stay far below it.
inline constexpr int kMaxLayoutNesting = 512;

// Parses the JSON text of a layout; false when it is no JSON object or is
// nested deeper than kMaxLayoutNesting.
bool parseLayoutDocument(const char* text, size_t size, rapidjson::Document& doc);

// The node tree of one widget object; null for anything but an object.
Node* buildLayoutNode(const rapidjson::Value& widget, const LayoutTreeOptions& options);

// The animations of a layout document ("animations").
std::vector<LayoutAnimationData> readLayoutAnimations(const rapidjson::Value& document);
// The atlases a layout lists under "textures".
std::vector<std::string> readLayoutTextures(const rapidjson::Value& document);

// "a.b.c" as a * 1000 + b * 100 + c (missing or unreadable parts are 0):
// "0.2.5" is 205, "0.3.0" is 300, "1.0" is 1000.
int layoutVersionNumber(const std::string& version);

// The first widget under the root (the root included) with the action tag.
Node* findByActionTag(Node* root, int actionTag);
// What findByActionTag finds for every action tag under the root, from one
// walk of the tree.
std::unordered_map<int, Node*> widgetsByActionTag(Node* root);

}  // namespace kit::ui
