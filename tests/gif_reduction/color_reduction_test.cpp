/*
 * Tests ReduceToPalette. None gives a 24-bit copy. Each fixed mode puts its own palette at the
 * start of a 256-entry palette in an 8-bit result. Quantize sizes its palette by a bit count
 * clamped to 1..8. Unknown modes or dithers give an empty bitmap, while an empty source throws.
 * TNearestEntry's cell search is checked against the full scan NearestEntry, and MedianCutPalette
 * with k-means on exact colours must leave every new entry at the weighted mean of the colours
 * nearest to it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "gif/color_reduction.h"
#include "gif/dib.h"
#include "gif/gif_exception.h"
#include "gif/median_cut.h"
#include "shared/halftone_palette.h"

namespace quillon::testing {
namespace {

TBitmap ImageOf(const std::vector<TRgb>& pixels, int width,
                TPixelFormat format = TPixelFormat::Pf24) {
  // Pixels are always written in 24 bits and then converted to the requested format, so other
  // formats carry the same colours.
  TBitmap image(width, int(pixels.size()) / width, TPixelFormat::Pf24);
  for (size_t i = 0; i < pixels.size(); ++i)
    image.SetPixelColor(int(i) % width, int(i) / width, pixels[i]);
  image.SetPixelFormat(format);
  return image;
}

// Reads each row byte as an index; this only means something for 8-bit results.
std::vector<int> IndicesOf(const TBitmap& image) {
  std::vector<int> indices;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) indices.push_back(image.Row(y)[x]);
  return indices;
}

std::vector<TRgb> RandomColors(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<TRgb> colors(n);
  // Each channel keeps the low byte of a generator draw, so a given seed always gives the same
  // colours.
  for (auto& c : colors) c = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
  return colors;
}

TEST(ReduceToPaletteTest, NoneGivesATrueColorCopyWhateverTheOtherSettings) {
  const auto pixels = RandomColors(12, 1);
  const TBitmap source = ImageOf(pixels, 4, TPixelFormat::Pf32);
  // The invalid dither 99 and bit count -5 are ignored under None, and the source keeps its 32-bit
  // format.
  const TBitmap result = ReduceToPalette(source, TReductionMode::None, TDitherMode(99), -5);
  EXPECT_EQ(source.PixelFormat(), TPixelFormat::Pf32);
  ASSERT_EQ(result.PixelFormat(), TPixelFormat::Pf24);
  for (size_t i = 0; i < pixels.size(); ++i)
    EXPECT_EQ(result.PixelColor(int(i) % 4, int(i) / 4), pixels[i]);
}

TEST(ReduceToPaletteTest, OtherPixelFormatsAreReadAsTheirTrueColors) {
  const auto pixels = RandomColors(7 * 5, 12);
  // The reference comes from a 24-bit source; 32-bit and device-format sources of the same colours
  // must give an identical bitmap.
  const TBitmap reference = ReduceToPalette(ImageOf(pixels, 7), TReductionMode::QuantizeWindows,
                                            TDitherMode::FloydSteinberg, 8);
  for (TPixelFormat format : {TPixelFormat::Pf32, TPixelFormat::Device}) {
    const TBitmap source = ImageOf(pixels, 7, format);
    EXPECT_EQ(
        ReduceToPalette(source, TReductionMode::QuantizeWindows, TDitherMode::FloydSteinberg, 8),
        reference);
    EXPECT_EQ(source.PixelFormat(), format);
  }
}

TEST(ReduceToPaletteTest, EveryModeUsesItsOwnPalette) {
  std::vector<TRgb> netscape;
  for (int i = 0; i < 216; ++i)
    netscape.push_back({uint8_t(51 * (i / 36)), uint8_t(51 * (i / 6 % 6)), uint8_t(51 * (i % 6))});
  std::vector<TRgb> grays;
  for (int i = 0; i < 256; ++i) grays.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
  struct TCase {
    TReductionMode Mode;
    std::vector<TRgb> Palette;
  };
  const TCase cases[] = {
      {TReductionMode::Windows20, {SystemColors().begin(), SystemColors().end()}},
      {TReductionMode::Windows256, {HalftonePalette().begin(), HalftonePalette().end()}},
      {TReductionMode::WindowsGray, {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}}},
      {TReductionMode::Monochrome, {{0, 0, 0}, {255, 255, 255}}},
      {TReductionMode::GrayScale, grays},
      {TReductionMode::Netscape, netscape},
  };
  const auto pixels = RandomColors(40, 2);
  for (const auto& c : cases) {
    for (TDitherMode dither : {TDitherMode::Nearest, TDitherMode::FloydSteinberg}) {
      const TBitmap result = ReduceToPalette(ImageOf(pixels, 8), c.Mode, dither, 8);
      ASSERT_EQ(result.PixelFormat(), TPixelFormat::Pf8) << int(c.Mode);
      EXPECT_EQ(result.Width(), 8);
      EXPECT_EQ(result.Height(), 5);
      // Shorter palettes are padded to 256 entries, so only the leading entries are compared, and
      // no index may reach past the mode's own palette.
      ASSERT_EQ(result.Palette().size(), 256u);
      EXPECT_TRUE(std::equal(c.Palette.begin(), c.Palette.end(), result.Palette().begin()))
          << int(c.Mode);
      for (int index : IndicesOf(result)) EXPECT_LT(index, int(c.Palette.size())) << int(c.Mode);
    }
  }
}

TEST(ReduceToPaletteTest, MonochromeMapsByLuminance) {
  const TBitmap source = ImageOf({{127, 127, 127}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}}, 2);
  const TBitmap result =
      ReduceToPalette(source, TReductionMode::Monochrome, TDitherMode::Nearest, 8);
  // The thresholds are the same as in the Monochrome lookup test, here reached through the bitmap
  // path.
  EXPECT_EQ(IndicesOf(result), (std::vector<int>{0, 1, 0, 1}));
}

TEST(ReduceToPaletteTest, QuantizeKeepsAFewColorsExactly) {
  // Three distinct colours fit in any quantized palette, so each pixel must come back exactly.
  const std::vector<TRgb> pixels = {{255, 255, 255}, {255, 0, 0}, {0, 0, 0}, {255, 0, 0}};
  for (const TReductionMode mode : {TReductionMode::Quantize, TReductionMode::QuantizeWindows}) {
    const TBitmap result =
        ReduceToPalette(ImageOf(pixels, 2), mode, TDitherMode::FloydSteinberg, 8);
    const std::vector<int> indices = IndicesOf(result);
    ASSERT_EQ(indices.size(), pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
      EXPECT_EQ(result.Palette()[size_t(indices[i])], pixels[i]) << int(mode) << " pixel " << i;
  }
}

TEST(ReduceToPaletteTest, QuantizeSizesItsPaletteByTheBitCountWithinOneToEight) {
  const TBitmap source = ImageOf(RandomColors(64, 3), 8);
  struct TCase {
    int Bits;
    int Colors;
  };
  // Bit counts 0 and -4 clamp to 1 (2 colours) and 12 clamps to 8 (256); only the largest index is
  // checked.
  for (const auto& c : {TCase{1, 2}, TCase{3, 8}, TCase{0, 2}, TCase{-4, 2}, TCase{12, 256}}) {
    const TBitmap result =
        ReduceToPalette(source, TReductionMode::Quantize, TDitherMode::Nearest, c.Bits);
    const auto indices = IndicesOf(result);
    EXPECT_LT(*std::max_element(indices.begin(), indices.end()), c.Colors) << c.Bits;
  }
}

TEST(ReduceToPaletteTest, UnknownModesAndEmptyPalettesGiveAnEmptyBitmap) {
  const TBitmap source = ImageOf(RandomColors(4, 4), 2);
  // These unknown modes, and the unknown dithers below, return an empty bitmap rather than
  // throwing.
  for (const int mode : {9, 10, 255})
    EXPECT_TRUE(ReduceToPalette(source, TReductionMode(mode), TDitherMode::Nearest, 8).IsEmpty())
        << mode;
  for (const int dither : {2, 7})
    EXPECT_TRUE(ReduceToPalette(source, TReductionMode::Netscape, TDitherMode(dither), 8).IsEmpty())
        << dither;
}

TEST(ReduceToPaletteTest, AnEmptySourceHasNoDimensions) {
  try {
    // Unlike an unknown mode, a source with no size throws a GIFException.
    ReduceToPalette(TBitmap{}, TReductionMode::Netscape, TDitherMode::Nearest, 8);
    FAIL() << "no error";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid image dimensions");
  }
}

TEST(ReduceToPaletteTest, ColorsOfThePaletteComeOutTheSameWithDiffusion) {
  // Each palette colour in its own 5-5-5 cell: every pixel matches exactly, no error is spread.
  const std::vector<TRgb> palette = {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}};
  std::mt19937 random(6);
  std::vector<TRgb> pixels(15 * 11);
  for (auto& c : pixels) c = palette[random() % palette.size()];
  const TBitmap source = ImageOf(pixels, 15);
  const auto nearest =
      IndicesOf(ReduceToPalette(source, TReductionMode::WindowsGray, TDitherMode::Nearest, 8));
  EXPECT_EQ(IndicesOf(ReduceToPalette(source, TReductionMode::WindowsGray,
                                      TDitherMode::FloydSteinberg, 8)),
            nearest);
}

TEST(ReduceToPaletteTest, DitheringKeepsTheAverageColorOfAFlatArea) {
  // A flat mid grey between the Windows grey steps: Floyd-Steinberg mixes them so the area keeps
  // its brightness, where the nearest colour alone would shift all of it.
  const TBitmap source = ImageOf(std::vector<TRgb>(64 * 64, TRgb{160, 160, 160}), 64);
  const TBitmap result =
      ReduceToPalette(source, TReductionMode::WindowsGray, TDitherMode::FloydSteinberg, 8);
  double sum = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) sum += result.PixelColor(x, y).R;
  // A mean within 2 of 160 requires the dither to mix darker and lighter greys.
  EXPECT_NEAR(sum / (64 * 64), 160, 2);
}

// The cell search finds what a scan of every entry finds, ties to the lowest index included:
// on spread and clustered palettes, repeated entries, entries on cell borders and a lone entry,
// for colours on a lattice through the whole cube, its corners and random ones.
TEST(NearestEntryTest, FindsWhatTheFullScanFinds) {
  std::vector<TRgb> clustered = RandomColors(255, 7);
  // Entries are packed into R 100..123, G 90..113, B 0..7, so many of them share cells and tie;
  // one far white entry is added.
  for (TRgb& c : clustered) c = {uint8_t(100 + c.R % 24), uint8_t(90 + c.G % 24), uint8_t(c.B % 8)};
  clustered.push_back({250, 250, 250});
  std::vector<TRgb> borders;
  // The values sit on either side of multiples of 16, so entries lie on cell borders.
  for (int v : {0, 15, 16, 31, 32, 127, 128, 240, 255})
    borders.push_back({uint8_t(v), 16, uint8_t(255 - v)});
  const std::vector<std::vector<TRgb>> palettes = {
      RandomColors(256, 3),
      clustered,
      {{10, 0, 0}, {0, 0, 0}, {20, 0, 0}, {10, 0, 0}, {0, 0, 0}},
      borders,
      {{77, 77, 77}},
  };
  std::vector<TRgb> colors = RandomColors(20000, 11);
  // Steps of 15 from 0 give 18 values per channel, 5832 lattice points with both 0 and 255
  // included.
  for (int r = 0; r <= 255; r += 15)
    for (int g = 0; g <= 255; g += 15)
      for (int b = 0; b <= 255; b += 15) colors.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
  for (size_t p = 0; p < palettes.size(); ++p) {
    SCOPED_TRACE(p);
    const TNearestEntry nearest(palettes[p]);
    // NearestEntry scans every entry and is the reference for each query.
    for (const TRgb& c : colors) ASSERT_EQ(nearest.Find(c), NearestEntry(palettes[p], c));
  }
}

// Beyond the colours the cut takes one by one (it then works on coarse cells), k-means still
// settles on the exact colours: every entry is the weighted mean of the colours nearest to it,
// also where the line between two entries runs through a cell. A plane of 40000 colours with
// uneven weights, beside the fixed system colours (which do not move).
TEST(MedianCutTest, EntriesSettleOnTheMeansOfTheExactColors) {
  std::vector<TWeightedColor> colors;
  for (int r = 0; r < 200; ++r)
    for (int g = 0; g < 200; ++g)
      colors.push_back({{uint8_t(r), uint8_t(g), 60}, 1 + (r * 7 + g * 13) % 5});
  const auto& system = SystemColors();
  for (const int count : {4, 12}) {
    SCOPED_TRACE(count);
    // Only the count new entries are returned; the system colours come before them in the full
    // palette.
    const std::vector<TRgb> built =
        MedianCutPalette(colors, count, system, 100, TKMeansOn::ExactColors);
    ASSERT_EQ(built.size(), size_t(count));
    std::vector<TRgb> palette(system.begin(), system.end());
    palette.insert(palette.end(), built.begin(), built.end());
    std::vector<std::array<double, 4>> sums(palette.size());
    // Each colour is given to its nearest entry in the combined palette, and the entry accumulates
    // its weight and weighted channel sums.
    for (const TWeightedColor& c : colors) {
      auto& sum = sums[size_t(NearestEntry(palette, c.Color))];
      sum[0] += double(c.Weight);
      sum[1] += double(c.Weight) * c.Color.R;
      sum[2] += double(c.Weight) * c.Color.G;
      sum[3] += double(c.Weight) * c.Color.B;
    }
    // Only the built entries are checked; each must own some weight and equal the rounded mean of
    // what it owns.
    for (size_t i = system.size(); i < palette.size(); ++i) {
      ASSERT_GT(sums[i][0], 0) << i;
      const TRgb mean{uint8_t(std::lround(sums[i][1] / sums[i][0])),
                      uint8_t(std::lround(sums[i][2] / sums[i][0])),
                      uint8_t(std::lround(sums[i][3] / sums[i][0]))};
      EXPECT_EQ(palette[i], mean) << i;
    }
  }
}

}  // namespace
}  // namespace quillon::testing
