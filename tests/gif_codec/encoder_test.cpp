#include <gtest/gtest.h>

#include <vector>

#include "gif/gif_encoder.h"
#include "gif/gif_exception.h"

namespace quillon {
namespace {

// Packs (code, width) pairs least significant bit first, as a GIF decoder reads them.
std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codes) {
  std::vector<uint8_t> bytes;
  uint32_t buffer = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    buffer |= uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      bytes.push_back(uint8_t(buffer));
      buffer >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) bytes.push_back(uint8_t(buffer));
  return bytes;
}

// Minimum code size, sub-blocks, terminator.
std::vector<uint8_t> ImageData(int minCodeSize, const std::vector<uint8_t>& codeBytes) {
  std::vector<uint8_t> out{uint8_t(minCodeSize)};
  for (size_t at = 0; at < codeBytes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codeBytes.size() - at);
    out.push_back(uint8_t(n));
    out.insert(out.end(), codeBytes.begin() + long(at), codeBytes.begin() + long(at + n));
  }
  out.push_back(0);
  return out;
}

std::vector<uint8_t> Encode(uint8_t kind, int minCodeSize, int colors,
                            const std::vector<uint8_t>& pixels, int width, int height) {
  TMemoryStream stream;
  EncodeImageData(stream, kind, minCodeSize, colors, pixels, width, height);
  return stream.Data();
}

TEST(LzwEncoder, SinglePixel) {
  EXPECT_EQ(Encode(LzwEncoding, 2, 2, {0}, 1, 1),
            (std::vector<uint8_t>{0x02, 0x02, 0x44, 0x01, 0x00}));
}

TEST(LzwEncoder, FlatFrameGrowsCodeWidth) {
  const std::vector<uint8_t> pixels(100, 0);
  const auto expected = ImageData(2, PackCodes({{4, 3},
                                                {0, 3},
                                                {6, 3},
                                                {7, 3},
                                                {8, 4},
                                                {9, 4},
                                                {10, 4},
                                                {11, 4},
                                                {12, 4},
                                                {13, 4},
                                                {14, 4},
                                                {15, 4},
                                                {16, 5},
                                                {17, 5},
                                                {13, 5},
                                                {5, 5}}));
  EXPECT_EQ(Encode(LzwEncoding, 2, 4, pixels, 10, 10), expected);
}

}  // namespace
}  // namespace quillon
