#pragma once
// Splits one comma-separated file into rows of cells. Line ends CR LF, CR and
// LF all end a line; empty lines are skipped; cells are split at every comma,
// empty cells kept. Nothing else is interpreted: no quotes or escapes, no
// trimming, no comments, no byte-order mark.
#include <string>
#include <vector>

class QMCSVLoader {
 public:
  using Rows = std::vector<std::vector<std::string>>;

  // Reads the whole file when it exists; false (data unchanged) when it is
  // missing or cannot be read.
  bool load(const std::string& path);
  // Reads one entry of the archive with the password; false (data unchanged)
  // for a missing archive, a missing entry or a wrong password.
  bool loadFromZip(const std::string& zipPath, const std::string& entryName,
                   const std::string& password);
  // Parses the content, replacing the data. Always true.
  bool loadFromData(const std::string& content);

  const Rows& getData() const { return data; }
  Rows& getData() { return data; }

 private:
  Rows data;
};
