/*
 * Checks that the image decoder and the texture cache agree on which bytes are an image: a whole
 * PNG gives pixels and a texture, while damaged or foreign bytes give neither and leave no cache
 * entry under their key.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/ImageDecoder.h"
#include "kit/Texture2D.h"
#include "tests/support/AssetTestFixture.h"

namespace {

class ImageDecoderTest : public qmtest::AssetTest {};

TEST_F(ImageDecoderTest, OnlyWholePngImagesBecomeTextures) {
  const std::string png = qmtest::pngBytes(12, 7);
  std::string badCrc = png;
  badCrc[png.size() - 20] ^= 0x5a;  // inside the compressed pixels or their CRC
  std::string badSignature = png;
  badSignature[1] = 'Q';
  // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so the cut at 40 keeps the image
  // size but loses the pixels.
  struct Case {
    const char* what;
    std::string bytes;
    bool decodes;
  } cases[] = {
      {"a whole PNG", png, true},
      {"empty", "", false},
      {"text", "GIF89a not a png at all, only text...", false},
      {"signature damaged", badSignature, false},
      {"cut after the header", png.substr(0, 40), false},
      {"cut inside the pixel data", png.substr(0, png.size() - 24), false},
      {"pixel data damaged", badCrc, false},
  };
  auto* cache = kit::TextureCache::getInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::DecodedImage image;
    EXPECT_EQ(kit::decodeImage(c.bytes, image), c.decodes);
    kit::Texture2D* t = cache->addImageData(c.bytes, c.what);
    EXPECT_EQ(t != nullptr, c.decodes);
    if (c.decodes) {
      EXPECT_EQ(image.width, 12u);
      EXPECT_EQ(image.height, 7u);
      // Four bytes for each pixel: 12 × 7 × 4 = 336.
      EXPECT_EQ(image.rgba.size(), 12u * 7u * 4u);
      EXPECT_EQ(t->getContentSize(), kit::Size(12, 7));
    } else {
      EXPECT_TRUE(image.rgba.empty());
      EXPECT_EQ(cache->getTextureForKey(c.what), nullptr);
    }
  }
}

}  // namespace
