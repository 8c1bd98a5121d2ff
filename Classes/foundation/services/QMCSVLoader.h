#pragma once
// Splits one comma-separated file into rows of cells. Line ends CR LF, CR and
// LF all end a line; empty lines are skipped; cells are split at every comma,
// empty cells kept. Nothing else is interpreted: no quotes or escapes, no
// trimming, no comments, no byte-order mark.
#include <cstddef>
#include <string>
#include <vector>

namespace qm_csv_split {
// What a byte means to the split: part of a cell, a comma, a line end, or
// (the NUL byte) the end of the text when it stands at its end.
enum ByteKind : unsigned char { kCell = 0, kComma, kLineEnd, kMaybeEnd };
struct ByteKinds {
  unsigned char of[256] = {};
  constexpr ByteKinds() {
    of[static_cast<unsigned char>(',')] = kComma;
    of[static_cast<unsigned char>('\n')] = kLineEnd;
    of[static_cast<unsigned char>('\r')] = kLineEnd;
    of[0] = kMaybeEnd;
  }
};
inline constexpr ByteKinds kByteKinds{};
}  // namespace qm_csv_split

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

  // The split of loadFromData without the rows: onCell(const char* text,
  // size_t length, size_t column) for every cell of every row in file order,
  // then onRowEnd(size_t cellCount) after the row's last cell. The cell texts
  // point into the content.
  template <class OnCell, class OnRowEnd>
  static void split(const std::string& content, OnCell&& onCell, OnRowEnd&& onRowEnd);

  // About the number of rows split() finds in the content, to size
  // containers with: one more than its LF line ends, or than its CR line ends
  // when it has no LF.
  static size_t estimateRowCount(const std::string& content);

 private:
  Rows data;
};

template <class OnCell, class OnRowEnd>
void QMCSVLoader::split(const std::string& content, OnCell&& onCell, OnRowEnd&& onRowEnd) {
  // The text is NUL-terminated, so a scan stops at its end without a bound
  // check per byte. Any run of line-end bytes separates two lines: a CR LF
  // pair is one line end, and the empty lines that other runs make are skipped.
  using namespace qm_csv_split;
  const char* p = content.c_str();
  const char* const end = p + content.size();
  auto kind = [](const char* at) { return kByteKinds.of[static_cast<unsigned char>(*at)]; };
  while (p < end) {
    if (kind(p) == kLineEnd) {
      ++p;
      continue;
    }
    const char* cell = p;
    size_t column = 0;
    for (;;) {
      while (kind(p) == kCell) ++p;
      const unsigned char k = kind(p);
      if (k == kComma) {
        onCell(cell, static_cast<size_t>(p - cell), column++);
        cell = ++p;
      } else if (k == kLineEnd || p == end) {
        onCell(cell, static_cast<size_t>(p - cell), column++);
        break;
      } else {
        ++p;  // a NUL byte inside the text is part of the cell
      }
    }
    onRowEnd(column);
  }
}
