#pragma once
// The tuning table read from "GameParameter.csv": a key with up to six value
// cells "value0" to "value5", read as integer, float, boolean, text or point.
// Rows whose key is "" or begins with "#" are comments; the first row of a
// repeated key wins.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/Geometry.h"

class QMGameParameter {
 public:
  // Replaces any existing instance and loads the table at once. An empty
  // archive path reads the file as a plain file.
  static void createInstance(const std::string& archivePath, const std::string& fileName,
                             const std::string& password);
  // The instance, or null after the library's assertion line.
  static QMGameParameter* getInstance();

  // Reads the file again; a file that cannot be read leaves the table empty.
  void reload();

  // Defaults: 0, 0.0, false; getString gives "" for an index above 5 and
  // "undefined" for a missing key or column.
  int getInt(const std::string& key, unsigned index) const;
  float getFloat(const std::string& key, unsigned index) const;
  // False for "", "0" and whatever is missing; true for any other text.
  bool getBool(const std::string& key, unsigned index) const;
  std::string getString(const std::string& key, unsigned index) const;
  // (value0, value1) as floats.
  kit::Vec2 getPt(const std::string& key) const;

  static const std::vector<std::string>& columnNames();

 private:
  QMGameParameter(const std::string& archivePath, const std::string& fileName,
                  const std::string& password);
  const std::string* cell(const std::string& key, unsigned index) const;

  std::string archivePath_;
  std::string fileName_;
  std::string password_;
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> table_;

  static std::unique_ptr<QMGameParameter> instance_;
};
