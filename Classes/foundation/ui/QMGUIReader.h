#pragma once
// The library's layout reader: JSON layouts read out of the password-protected
// data archive.
#include <string>

#include "kit/ui/GUIReader.h"

class QMGUIReader : public kit::ui::GUIReader {
 public:
  // The shared reader, made on first use and kept until the process ends.
  static QMGUIReader* getInstance();

  // The root widget of the layout entry of exactly that name in the archive
  // (pictures named relative to the entry's folder), or null when the entry
  // cannot be read or is no layout.
  kit::ui::Widget* widgetFromZipJsonFile(const std::string& archivePath, const std::string& layoutFile,
                                         const std::string& password);

  // The folder part of the last layout read ("" for a name without "/").
  const std::string& getBasePath() const { return basePath_; }

 private:
  QMGUIReader() = default;
  std::string basePath_;
};
