#include "foundation/services/QMCSVLoader.h"

#include "kit/AssetReader.h"
#include "kit/FileUtils.h"

bool QMCSVLoader::load(const std::string& path) {
  auto* fu = kit::FileUtils::getInstance();
  std::string content;
  if (!fu->isFileExist(path) || !fu->readFile(path, content)) return false;
  return loadFromData(content);
}

bool QMCSVLoader::loadFromZip(const std::string& zipPath, const std::string& entryName,
                              const std::string& password) {
  std::string content;
  return kit::readArchiveEntry(zipPath, password, entryName, content) && loadFromData(content);
}

bool QMCSVLoader::loadFromData(const std::string& content) {
  data.clear();
  const size_t n = content.size();
  size_t lineStart = 0;
  size_t lastWidth = 0;  // rows of one file mostly share a width
  while (lineStart <= n) {
    // A line ends at LF, CR LF or a lone CR (or at the end of the text).
    size_t lineEnd = lineStart;
    while (lineEnd < n && content[lineEnd] != '\n' && content[lineEnd] != '\r') ++lineEnd;
    size_t next = lineEnd + 1;
    if (lineEnd + 1 < n && content[lineEnd] == '\r' && content[lineEnd + 1] == '\n') ++next;
    if (lineEnd > lineStart) {
      std::vector<std::string> cells;
      cells.reserve(lastWidth);
      size_t cellStart = lineStart;
      for (size_t i = lineStart; i <= lineEnd; ++i) {
        if (i == lineEnd || content[i] == ',') {
          cells.emplace_back(content, cellStart, i - cellStart);
          cellStart = i + 1;
        }
      }
      lastWidth = cells.size();
      data.push_back(std::move(cells));
    }
    lineStart = next;
  }
  return true;
}
