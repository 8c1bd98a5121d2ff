#pragma once
// Decoding of images read as bytes, as a phone's image loader does: PNG
// through libpng. Bytes that are no PNG, or a PNG that is damaged anywhere
// (its signature, a chunk's CRC, the compressed pixel data, a truncated
// file), fail to decode.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/Geometry.h"

namespace kit {

struct DecodedImage {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width x height pixels of four bytes, rows top down
};

// Decodes the whole image; false (and `out` emptied) on any failure.
bool decodeImage(const std::string& bytes, DecodedImage& out);
// The pixel size of the image in the bytes, decoded whole; false when it
// does not decode.
bool decodedImageSize(const std::string& bytes, Size& size);

}  // namespace kit
