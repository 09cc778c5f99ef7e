#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "gif/gif_encoder.h"
#include "gif/gif_exception.h"
#include "gif/near_colors.h"
#include "short_stream.h"

namespace quillon::testing {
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

std::vector<uint8_t> Encode(int minCodeSize, int colors, const std::vector<uint8_t>& pixels,
                            int width, int height) {
  TMemoryStream stream;
  EncodeImageData(stream, minCodeSize, colors, pixels, width, height);
  return stream.Data();
}

TEST(LzwEncoder, SinglePixel) {
  EXPECT_EQ(Encode(2, 2, {0}, 1, 1), (std::vector<uint8_t>{0x02, 0x02, 0x44, 0x01, 0x00}));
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
  EXPECT_EQ(Encode(2, 4, pixels, 10, 10), expected);
}

// The encoder's code stream written the plain way: a map for the string table, every code with the
// width it is written at.
std::vector<std::pair<int, int>> ReferenceCodes(int minCodeSize,
                                                const std::vector<uint8_t>& pixels) {
  const int clear = 1 << minCodeSize;
  std::vector<std::pair<int, int>> codes;
  std::map<std::pair<int, int>, int> table;
  int width = minCodeSize + 1;
  int next = clear + 2;
  auto output = [&](int code) {
    codes.push_back({code, width});
    if (code == clear) {
      width = minCodeSize + 1;
    } else if (next > (width == 12 ? 4096 : (1 << width) - 1) && width < 12) {
      ++width;
    }
  };
  auto outputClear = [&] {
    output(clear);
    table.clear();
    next = clear + 2;
  };
  outputClear();
  int prefix = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const auto found = table.find({prefix, pixels[i]});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    output(prefix);
    if (next >= 4095) {
      outputClear();
    } else {
      table[{prefix, pixels[i]}] = next++;
    }
    prefix = pixels[i];
  }
  output(prefix);
  output(clear + 1);
  return codes;
}

TEST(LzwEncoder, MatchesThePlainCodeStreamAcrossTableClears) {
  std::mt19937 random(3);
  struct Case {
    int MinCodeSize;
    int Colors;
    size_t Count;
    int RunLength;
  };
  // Long runs, as of a screen's background, follow the table's run strings without a look-up per
  // pixel; they must end exactly where the plain way ends them.
  for (const Case& c : {Case{8, 256, 200000, 1}, Case{8, 256, 300000, 9}, Case{2, 3, 150000, 1},
                        Case{5, 32, 120000, 4}, Case{8, 200, 40000, 200}, Case{8, 4, 600000, 5000},
                        Case{3, 8, 400000, 1500}}) {
    std::vector<uint8_t> pixels(c.Count);
    for (size_t i = 0; i < pixels.size(); i += size_t(c.RunLength)) {
      const size_t n = std::min(size_t(c.RunLength), pixels.size() - i);
      std::fill_n(pixels.begin() + long(i), n, uint8_t(random() % uint32_t(c.Colors)));
    }
    const auto codes = ReferenceCodes(c.MinCodeSize, pixels);
    const auto bytes = Encode(c.MinCodeSize, c.Colors, pixels, int(c.Count), 1);
    EXPECT_TRUE(bytes == ImageData(c.MinCodeSize, PackCodes(codes)))
        << "min code size " << c.MinCodeSize << ", runs of " << c.RunLength;
    // The lossy encoder, with no colour near another, writes the same stream.
    const std::vector<TRgb> palette(size_t(c.Colors), TRgb{});
    const TNearColors none(palette, 0);
    std::vector<uint8_t> written = pixels;
    TMemoryStream lossy;
    EncodeImageData(lossy, c.MinCodeSize, c.Colors, written, written, int(c.Count), 1, &none);
    EXPECT_TRUE(lossy.Data() == bytes) << "lossy, runs of " << c.RunLength;
    EXPECT_EQ(written, pixels);
  }
}

// With a second choice per pixel, as a frame's unchanged pixels have (transparent or their own
// colour): every pixel written is one of its two choices, the code stream is the plain one of the
// pixels written, and on text-like content with transparent gaps it is shorter than without the
// choice.
TEST(LzwEncoder, ChoosingWritesThePlainStreamOfTheChosenPixels) {
  std::mt19937 random(7);
  constexpr uint8_t kTransparent = 15;
  for (const size_t count : {size_t(1), size_t(2000), size_t(200000)}) {
    std::vector<uint8_t> preferred(count), others(count);
    for (size_t i = 0; i < count; ++i) {
      // Glyph-like strokes of a few colours on a background, half of it unchanged.
      const uint8_t color = random() % 5 == 0 ? uint8_t(random() % 4) : uint8_t(8);
      const bool unchanged = (i / 7) % 2 == 0;
      preferred[i] = unchanged && random() % 3 ? kTransparent : color;
      others[i] = unchanged ? (preferred[i] == kTransparent ? color : kTransparent) : color;
    }
    std::vector<uint8_t> chosen = preferred;
    TMemoryStream stream;
    EncodeImageData(stream, 4, 16, chosen, others, int(count), 1);
    for (size_t i = 0; i < count; ++i)
      ASSERT_TRUE(chosen[i] == preferred[i] || chosen[i] == others[i]) << "pixel " << i;
    EXPECT_TRUE(stream.Data() == ImageData(4, PackCodes(ReferenceCodes(4, chosen))));
    EXPECT_LE(stream.Data().size(), Encode(4, 16, preferred, int(count), 1).size());
    if (count > 1) {
      EXPECT_NE(chosen, preferred);  // the choice was taken somewhere
    }
  }
}

// Lossy, with the colours the pixels were captured in: where those equal the entries the stream
// is the one without them; where a pixel's colour lies halfway to a near entry, writing that
// entry adds no error, so it is written more often and the stream is shorter. No pixel moves to
// an entry beyond the distance, however close its captured colour lies to that entry.
TEST(LzwEncoder, LossyCountsTheErrorAgainstTheCapturedColours) {
  constexpr int kWidth = 64, kHeight = 32, kDistance = 18;
  const std::vector<TRgb> palette{{100, 100, 100}, {110, 110, 110}, {160, 160, 160}};
  const TNearColors near(palette, kDistance);
  std::mt19937 random(5);
  std::vector<uint8_t> wanted(size_t(kWidth) * kHeight);
  for (uint8_t& pixel : wanted) {
    const uint32_t roll = random() % 20;
    pixel = roll < 14 ? 0 : roll < 19 ? 1 : 2;
  }
  const auto encode = [&](const std::vector<TRgb>& captured, std::vector<uint8_t>& written) {
    written = wanted;
    TMemoryStream stream;
    EncodeImageData(stream, 2, 3, written, written, kWidth, kHeight, &near, captured);
    return stream.Data();
  };
  std::vector<TRgb> exact, between;
  for (const uint8_t pixel : wanted) {
    exact.push_back(palette[pixel]);
    // Entry 1 captured halfway to 0; entry 2 captured close to 1, which lies 50 from it.
    between.push_back(pixel == 0   ? palette[0]
                      : pixel == 1 ? TRgb{105, 105, 105}
                                   : TRgb{115, 115, 115});
  }
  std::vector<uint8_t> alone, withExact, withBetween;
  const std::vector<uint8_t> aloneBytes = encode({}, alone);
  EXPECT_TRUE(encode(exact, withExact) == aloneBytes);
  EXPECT_EQ(withExact, alone);
  const std::vector<uint8_t> betweenBytes = encode(between, withBetween);
  EXPECT_LT(betweenBytes.size(), aloneBytes.size());
  const auto zeros = [](const std::vector<uint8_t>& p) {
    return std::count(p.begin(), p.end(), 0);
  };
  EXPECT_GT(zeros(withBetween), zeros(alone));
  for (size_t i = 0; i < wanted.size(); ++i)
    ASSERT_LE(near.Cost(wanted[i], withBetween[i]), uint32_t(kDistance * kDistance))
        << "pixel " << i;
  // Too few captured colours for the pixels is bad input.
  std::vector<uint8_t> written = wanted;
  TMemoryStream stream;
  EXPECT_THROW(EncodeImageData(stream, 2, 3, written, written, kWidth, kHeight, &near,
                               std::span(between).first(10)),
               GIFException);
}

TEST(LzwEncoder, ClearCodeAfterCode4094IsTwelveBitsAndTheNextCodeNine) {
  std::mt19937 random(5);
  std::vector<uint8_t> pixels(60000);
  for (auto& p : pixels) p = uint8_t(random());
  const auto codes = ReferenceCodes(8, pixels);
  // The plain stream itself: a clear follows the string that would have become code 4095.
  int strings = 0;
  bool seen = false;
  for (size_t i = 1; i + 1 < codes.size() && !seen; ++i) {
    if (codes[i].first == 256) {
      // Codes 258..4094 were assigned, then one more string was output unassigned.
      EXPECT_EQ(strings, 4094 - 258 + 1 + 1);
      EXPECT_EQ(codes[i].second, 12);
      EXPECT_EQ(codes[i + 1].second, 9);
      seen = true;
    }
    ++strings;
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(Encode(8, 256, pixels, 300, 200), ImageData(8, PackCodes(codes)));
}

TEST(LzwEncoder, MinimumCodeSizeIsAtLeastTwo) {
  EXPECT_EQ(Encode(1, 2, {1, 1, 0}, 3, 1)[0], 2);
  EXPECT_EQ(Encode(0, 2, {1, 1, 0}, 3, 1)[0], 2);
}

TEST(LzwEncoder, PixelBeyondTheColorCountFails) {
  std::vector<uint8_t> pixels(1000);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 5);
  pixels[700] = 16;
  TMemoryStream stream;
  try {
    EncodeImageData(stream, 4, 16, std::span<const uint8_t>(pixels), 100, 10);
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color not in color table");
  }
  // The codes before the bad pixel were written; the terminator was not.
  ASSERT_GT(stream.Size(), 2u);
  EXPECT_NE(stream.Data().back(), 0);
  EXPECT_NO_THROW(EncodeImageData(stream, 4, 17, std::span<const uint8_t>(pixels), 100, 10));
}

TEST(LzwEncoder, NoPixelsGiveOnlyTheEndCode) {
  // Clear is not sent: the end code alone, 3 bits, padded.
  EXPECT_EQ(Encode(2, 4, {}, 0, 0), (std::vector<uint8_t>{0x02, 0x01, 0x05, 0x00}));
}

TEST(SubBlockWriter, CutsIntoFullBlocksAndNeverWritesAnEmptyOne) {
  for (size_t count : {size_t(0), size_t(1), size_t(254), size_t(255), size_t(256), size_t(510),
                       size_t(511), size_t(1000)}) {
    std::vector<uint8_t> data(count);
    for (size_t i = 0; i < count; ++i) data[i] = uint8_t(i * 7 + 1);
    TMemoryStream stream;
    TGIFWriter writer(stream);
    writer.Write(data.data(), data.size() / 2);
    for (size_t i = data.size() / 2; i < data.size(); ++i) writer.WriteByte(data[i]);
    writer.Flush();
    std::vector<uint8_t> expected = ImageData(0, data);
    expected.erase(expected.begin());  // no minimum code size
    expected.pop_back();               // no terminator
    EXPECT_EQ(stream.Data(), expected) << count << " bytes";
  }
}

TEST(SubBlockWriter, ShortWriteFails) {
  TShortStream stream(100);
  TGIFWriter writer(stream);
  const std::vector<uint8_t> data(300, 1);
  try {
    writer.Write(data.data(), data.size());
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
}

}  // namespace
}  // namespace quillon::testing
