/*
 * Fetches a layout entry's text from an archive and hands it to the inherited JSON parser.
 */
#include "foundation/ui/QMGUIReader.h"

#include <vector>

#include "kit/AssetReader.h"

QMGUIReader* QMGUIReader::getInstance() {
  static QMGUIReader* reader = new QMGUIReader();
  return reader;
}

kit::ui::Widget* QMGUIReader::widgetFromZipJsonFile(const std::string& archivePath, const std::string& layoutFile,
                                                   const std::string& password) {
  // Set before the read, so a failed read changes the base path as well.
  basePath_ = kit::directoryOfPath(layoutFile);
  kit::DataFileOptions asGiven;
  asGiven.resolveArchivePath = false;
  std::string text;
  if (!kit::readArchiveEntry(archivePath, password, layoutFile, text, asGiven)) return nullptr;
  return widgetFromJsonText(text, basePath_, layoutFile);
}
