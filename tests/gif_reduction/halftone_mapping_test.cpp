#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "shared/halftone_palette.h"

namespace quillon::testing {
namespace {

// The reference: every entry in turn, the first of the least distance wins.
uint8_t PlainNearest(TRgb color) {
  const auto& palette = HalftonePalette();
  int best = 0;
  for (int i = 1; i < 256; ++i)
    if (ColorDistance(palette[i], color) < ColorDistance(palette[best], color)) best = i;
  return uint8_t(best);
}

// Maps the colours as one BGRX row and compares each with the plain search.
void ExpectRowMatchesPlainSearch(const std::vector<TRgb>& colors) {
  std::vector<uint8_t> row(colors.size() * 4);
  for (size_t i = 0; i < colors.size(); ++i) {
    row[4 * i] = colors[i].B;
    row[4 * i + 1] = colors[i].G;
    row[4 * i + 2] = colors[i].R;
    row[4 * i + 3] = uint8_t(i * 37);  // the unused byte must not matter
  }
  std::vector<uint8_t> indices(colors.size());
  MapRowToHalftone(row.data(), indices.data(), colors.size());
  for (size_t i = 0; i < colors.size(); ++i) {
    const TRgb c = colors[i];
    const uint8_t expected = PlainNearest(c);
    ASSERT_EQ(indices[i], expected) << int(c.R) << "," << int(c.G) << "," << int(c.B);
    ASSERT_EQ(NearestHalftoneIndex(c), expected) << int(c.R) << "," << int(c.G) << "," << int(c.B);
  }
}

TEST(HalftoneMappingTest, EveryColorOfTheFiveBitGridMatchesThePlainSearch) {
  // Each 5-bit level is widened as a display does (v << 3 | v >> 2), which reaches 0 and 255,
  // and also taken at both ends of its 8-value span, where the mapping cells change.
  for (int shade = 0; shade < 3; ++shade) {
    std::vector<TRgb> colors;
    colors.reserve(32768);
    const auto widen = [shade](int v) {
      return uint8_t(shade == 0 ? (v << 3 | v >> 2) : shade == 1 ? v << 3 : v << 3 | 7);
    };
    for (int r = 0; r < 32; ++r)
      for (int g = 0; g < 32; ++g)
        for (int b = 0; b < 32; ++b) colors.push_back({widen(r), widen(g), widen(b)});
    ExpectRowMatchesPlainSearch(colors);
  }
}

TEST(HalftoneMappingTest, ALargeRandomSampleMatchesThePlainSearch) {
  std::mt19937 random(20261216);
  std::vector<TRgb> colors(1 << 20);
  for (auto& c : colors) {
    const uint32_t v = random();
    c = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
  }
  ExpectRowMatchesPlainSearch(colors);
}

TEST(HalftoneMappingTest, ColorsEquallyFarFromTwoEntriesTakeTheLowerIndex) {
  const auto& palette = HalftonePalette();
  // Exact duplicates: black is entry 0 and cube entry 10, white cube entry 225 and system 255.
  EXPECT_EQ(NearestHalftoneIndex({0, 0, 0}), 0);
  EXPECT_EQ(NearestHalftoneIndex({255, 255, 255}), 225);
  EXPECT_EQ(NearestHalftoneIndex({255, 0, 0}), 10 + 36 * 5);
  // Every colour halfway between two entries that differ in one channel by an even step.
  std::vector<TRgb> between;
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) {
      const TRgb a = palette[i];
      const TRgb b = palette[j];
      if (a.G == b.G && a.B == b.B && (a.R + b.R) % 2 == 0)
        between.push_back({uint8_t((a.R + b.R) / 2), a.G, a.B});
    }
  ASSERT_GT(between.size(), 200u);
  ExpectRowMatchesPlainSearch(between);
}

}  // namespace
}  // namespace quillon::testing
