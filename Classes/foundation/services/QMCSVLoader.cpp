/*
 * Turns the text of a file or archive entry into rows of cell strings. Both readers fetch the
 * whole text before handing it to loadFromData, so a failed read returns while the old rows still
 * stand. The two callbacks given to split build up one row and move it into the data.
 */
#include "foundation/services/QMCSVLoader.h"

#include <algorithm>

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
  data.reserve(estimateRowCount(content));
  std::vector<std::string> cells;
  size_t lastWidth = 0;  // rows of one file mostly share a width
  split(
      content,
      [&](const char* text, size_t length, size_t) {
        // True only at a row's first cell, because each finished row is replaced by a vector
        // without capacity.
        if (cells.capacity() == 0) cells.reserve(lastWidth);
        cells.emplace_back(text, length);
      },
      [&](size_t width) {
        lastWidth = width;
        data.push_back(std::move(cells));
        cells = std::vector<std::string>();
      });
  return true;
}

// Empty lines count too, so "a\n\nb\n" gives 4 for two rows.
size_t QMCSVLoader::estimateRowCount(const std::string& content) {
  size_t ends = static_cast<size_t>(std::count(content.begin(), content.end(), '\n'));
  if (ends == 0) ends = static_cast<size_t>(std::count(content.begin(), content.end(), '\r'));
  return ends + 1;
}
