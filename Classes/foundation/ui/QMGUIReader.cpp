#include "foundation/ui/QMGUIReader.h"

#include <vector>

#include "kit/AssetReader.h"
#include "kit/FileUtils.h"

QMGUIReader* QMGUIReader::getInstance() {
  static QMGUIReader* reader = new QMGUIReader();
  return reader;
}

kit::ui::Widget* QMGUIReader::widgetFromZipJsonFile(const std::string& archivePath, const std::string& layoutFile,
                                                   const std::string& password) {
  basePath_ = kit::directoryOfPath(layoutFile);
  std::vector<unsigned char> bytes;
  if (!kit::FileUtils::getInstance()->readFileFromZip(archivePath, layoutFile, password, bytes)) return nullptr;
  return widgetFromJsonText(std::string(bytes.begin(), bytes.end()), basePath_, layoutFile);
}
