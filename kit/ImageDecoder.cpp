#include "kit/ImageDecoder.h"

#include <png.h>

#include <cstring>

namespace kit {

namespace {

// Larger pictures than this are refused before their pixels are allocated.
constexpr png_uint_32 kMaxSide = 16384;

}  // namespace

bool decodeImage(const std::string& bytes, DecodedImage& out) {
  out = DecodedImage();
  if (bytes.empty()) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out.width = image.width;
  out.height = image.height;
  out.rgba = std::move(pixels);
  return true;
}

bool decodedImageSize(const std::string& bytes, Size& size) {
  DecodedImage image;
  if (!decodeImage(bytes, image)) return false;
  size = Size(static_cast<float>(image.width), static_cast<float>(image.height));
  return true;
}

}  // namespace kit
