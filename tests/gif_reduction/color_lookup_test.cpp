/*
 * Tests TFastColorLookup: it picks the palette entry with the smallest sum of channel differences,
 * ties go to the lower index, and it caches one answer per 5-5-5 colour cell. Palette entries seed
 * their own cells first, a cached answer is kept for later colours in that cell, and at most 256
 * entries are read. The formula lookups for monochrome, grey scale and the 6 by 6 by 6 Netscape
 * cube are checked against a table of inputs, expected indices and matched colours.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gif/color_lookup.h"

namespace quillon::testing {
namespace {

// Entries 128 and 192 fall in cells 16 and 24 per channel, so each of the four greys has its own
// 5-5-5 cell.
const std::vector<TRgb> kFourGrays = {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}};

TEST(FastColorLookupTest, EqualDistancesGoToTheLowerIndex) {
  // (10,10,10) is 30 away from (20,20,20) at 0 and 2 and from (0,0,0) at 1.
  const std::vector<TRgb> palette = {{20, 20, 20}, {0, 0, 0}, {20, 20, 20}};
  TFastColorLookup lookup(palette);
  TRgb matched;
  EXPECT_EQ(lookup.MapColor(10, 10, 10, matched), 0);
  EXPECT_EQ(matched, (TRgb{20, 20, 20}));
}

TEST(FastColorLookupTest, DistanceIsTheSumOfChannelDifferences) {
  // Squared distance would pick (0,0,90) (8100 against 3 x 2500); the channel sum picks the grey.
  const std::vector<TRgb> palette = {{50, 50, 50}, {0, 0, 90}};
  TFastColorLookup lookup(palette);
  TRgb matched;
  EXPECT_EQ(lookup.MapColor(0, 0, 0, matched), 1);  // 90 against 150
  EXPECT_EQ(lookup.MapColor(40, 40, 60, matched), 0);
}

TEST(FastColorLookupTest, AColorCellKeepsTheFirstAnswer) {
  TFastColorLookup lookup(kFourGrays);
  TRgb matched;
  // 100 >> 3, 103 >> 3 and 102 >> 3 all give 12, so both queries land in cell (12, 12, 12).
  EXPECT_EQ(lookup.MapColor(100, 100, 100, matched), 1);  // 84 against 300
  EXPECT_EQ(matched, (TRgb{128, 128, 128}));
  // Same 5-5-5 cell: the remembered answer, although black is nearer now.
  EXPECT_EQ(lookup.MapColor(103, 100, 102, matched), 1);
  TFastColorLookup fresh(kFourGrays);
  // (96, 96, 96) is 96 from 128 and 288 from black.
  EXPECT_EQ(fresh.MapColor(96, 96, 96, matched), 1);
  // Cell (8, 8, 8): 65 is 189 from 128 and 195 from black, so grey still wins.
  EXPECT_EQ(fresh.MapColor(65, 65, 65, matched), 1);  // another cell, searched afresh
  // Cell (7, 7, 7): 60 is 180 from black and 204 from 128.
  EXPECT_EQ(fresh.MapColor(60, 60, 60, matched), 0);
}

TEST(FastColorLookupTest, PaletteEntriesSeedTheirCellsFirstEntryWins) {
  // (1,1,1) shares black's cell although (2,2,2) is nearer; the duplicate at 2 never answers.
  const std::vector<TRgb> palette = {{0, 0, 0}, {2, 2, 2}, {0, 0, 0}};
  TFastColorLookup lookup(palette);
  TRgb matched;
  // 2 >> 3 and 7 >> 3 are both 0, so both queries hit the cell black seeded first.
  EXPECT_EQ(lookup.MapColor(2, 2, 2, matched), 0);
  EXPECT_EQ(lookup.MapColor(7, 7, 7, matched), 0);
  // Duplicates still count toward the number of entries read.
  EXPECT_EQ(lookup.ColorCount(), 3);
}

TEST(FastColorLookupTest, ReadsAtMost256Entries) {
  std::vector<TRgb> palette(300, TRgb{1, 2, 3});
  EXPECT_EQ(TFastColorLookup(palette).ColorCount(), 256);
  EXPECT_EQ(TFastColorLookup(std::vector<TRgb>{}).ColorCount(), 0);
}

// One row of the table: which lookup to ask, the input colour, and the index and matched colour it
// must return.
struct TFormulaCase {
  const char* Name;
  TColorLookup* Lookup;
  TRgb Color;
  int Index;
  TRgb Matched;
};

TEST(FormulaLookupTest, ThresholdsAndLevels) {
  TMonochromeLookup mono;
  TGrayScaleLookup gray;
  TNetscapeColorLookup netscape;
  const TFormulaCase cases[] = {
      {"mono 127 grey is dark (L = 32512)", &mono, {127, 127, 127}, 0, {0, 0, 0}},
      {"mono 128 grey is light", &mono, {128, 128, 128}, 1, {255, 255, 255}},
      {"mono pure red", &mono, {255, 0, 0}, 0, {0, 0, 0}},
      {"mono pure green", &mono, {0, 255, 0}, 1, {255, 255, 255}},
      {"gray white", &gray, {255, 255, 255}, 255, {255, 255, 255}},
      {"gray red", &gray, {255, 0, 0}, 76, {76, 76, 76}},
      {"gray blue", &gray, {0, 0, 255}, 28, {28, 28, 28}},
      {"netscape 47 is level 0", &netscape, {47, 0, 0}, 0, {0, 0, 0}},
      {"netscape 48 is level 1", &netscape, {48, 0, 0}, 36, {51, 0, 0}},
      {"netscape 252 is level 5", &netscape, {0, 0, 252}, 5, {0, 0, 255}},
      {"netscape mixed levels", &netscape, {100, 150, 201}, 36 * 2 + 6 * 3 + 4, {102, 153, 204}},
      {"netscape white", &netscape, {255, 255, 255}, 215, {255, 255, 255}},
      {"netscape black", &netscape, {0, 0, 0}, 0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    TRgb matched;
    EXPECT_EQ(c.Lookup->MapColor(c.Color.R, c.Color.G, c.Color.B, matched), c.Index) << c.Name;
    EXPECT_EQ(matched, c.Matched) << c.Name;
  }
  EXPECT_EQ(mono.ColorCount(), 2);
  EXPECT_EQ(gray.ColorCount(), 256);
  EXPECT_EQ(netscape.ColorCount(), 216);
}

}  // namespace
}  // namespace quillon::testing
