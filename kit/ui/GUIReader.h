#pragma once
// The reader of JSON layouts (".ExportJson", docs/kit-formats.md) from plain
// files. A layout whose "version" converts to more than 249
// (layoutVersionNumber) is read in the newer format, any other in the older
// one. Unless the layout reader skips textures, the atlases the layout lists
// are added to the sprite-frame cache; the layout's animations go to the
// layout-animation manager under the file's name.
#include <string>

#include "kit/ui/Widget.h"

namespace kit::ui {

class GUIReader {
 public:
  static GUIReader* getInstance();
  virtual ~GUIReader() = default;

  // The root widget of the file, or null when it cannot be read or its root
  // is not a widget.
  Widget* widgetFromJsonFile(const std::string& file);

 protected:
  GUIReader() = default;
  // Builds the layout from its JSON text; pictures are named relative to the
  // base path.
  Widget* widgetFromJsonText(const std::string& json, const std::string& basePath, const std::string& fileName);
};

}  // namespace kit::ui
