/*
 * Pins the palette's entries at chosen indices. It also checks that, for each of 4096 random
 * pixels, MapRowToHalftone picks the same index as a brute-force ColorDistance search over all 256
 * entries, with the earlier index winning on equal distance.
 */
#include "shared/halftone_palette.h"

#include <gtest/gtest.h>

#include <random>

namespace quillon::testing {
namespace {

TEST(HalftonePaletteTest, LayoutOfTheEntries) {
  const auto& p = HalftonePalette();
  EXPECT_EQ(p[0], (TRgb{0, 0, 0}));
  EXPECT_EQ(p[9], (TRgb{166, 202, 240}));
  EXPECT_EQ(p[10], (TRgb{0, 0, 0}));
  // This is index 10 + 180 + 6 + 2 = 198, the entry with digits 5, 1 and 2 in a base-6 block that
  // starts at index 10.
  EXPECT_EQ(p[10 + 36 * 5 + 6 * 1 + 2], (TRgb{255, 51, 102}));
  EXPECT_EQ(p[225], (TRgb{255, 255, 255}));
  EXPECT_EQ(p[226], (TRgb{12, 12, 12}));
  EXPECT_EQ(p[245], (TRgb{243, 243, 243}));
  EXPECT_EQ(p[246], (TRgb{255, 251, 240}));
  EXPECT_EQ(p[255], (TRgb{255, 255, 255}));
}

TEST(HalftonePaletteTest, RowMappingAgreesWithPlainSearch) {
  const auto& p = HalftonePalette();
  std::mt19937 random(7);
  std::vector<uint8_t> row(4 * 4096);
  for (auto& byte : row) byte = uint8_t(random());
  std::vector<uint8_t> indices(4096);
  MapRowToHalftone(row.data(), indices.data(), indices.size());
  for (size_t i = 0; i < indices.size(); ++i) {
    const TRgb c{row[4 * i + 2], row[4 * i + 1], row[4 * i]};
    int best = 0;
    for (int k = 1; k < 256; ++k)
      if (ColorDistance(p[k], c) < ColorDistance(p[best], c)) best = k;
    ASSERT_EQ(indices[i], best);
  }
  // Black and white tie with their cube and system duplicates: the lowest index wins.
  EXPECT_EQ(NearestHalftoneIndex({0, 0, 0}), 0);
  // 225 = 10 + 215 is the last entry of the 216-entry block, so it comes before the white at 255.
  EXPECT_EQ(NearestHalftoneIndex({255, 255, 255}), 225);
}

}  // namespace
}  // namespace quillon::testing
