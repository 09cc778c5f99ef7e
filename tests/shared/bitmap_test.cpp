/*
 * Tests TBitmap: pixel formats from 1 to 32 bits plus Device, rows padded to four bytes, reading
 * and setting pixels through palettes and packed rows, format conversion, drawing with the nearest
 * palette colour, clipping, and saving and loading BMP files. A black-and-white checkerboard gives
 * colours every format keeps exactly, so round trips can compare pixels one by one. Loading a
 * damaged BMP throws TBitmapError and leaves the bitmap as it was.
 */
#include "shared/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "shared/halftone_palette.h"

namespace quillon::testing {
namespace {

// Lets the loops cover every format. Device is the one that saves to BMP as Pf32.
constexpr TPixelFormat kAllFormats[] = {TPixelFormat::Pf1,  TPixelFormat::Pf4,   TPixelFormat::Pf8,
                                        TPixelFormat::Pf15, TPixelFormat::Pf16,  TPixelFormat::Pf24,
                                        TPixelFormat::Pf32, TPixelFormat::Device};

// A small bitmap whose pixels use colours every format can hold exactly.
TBitmap Pattern(TPixelFormat format, int width = 7, int height = 3) {
  // Alternates black and white in a checkerboard, starting black at the top left.
  TBitmap bitmap(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetPixelColor(x, y, (x + y) % 2 ? TRgb{255, 255, 255} : TRgb{0, 0, 0});
  return bitmap;
}

// Bits per row are rounded up to whole 32-bit words: 33 pixels at 1 bit take 2 words, 8 bytes; 3
// pixels at 24 bits are 72 bits, 3 words, 12 bytes; Pf15 takes 16 bits a pixel, so 3 pixels also
// take 8.
TEST(BitmapTest, RowsArePaddedToFourBytes) {
  EXPECT_EQ(RowStride(1, TPixelFormat::Pf1), 4u);
  EXPECT_EQ(RowStride(33, TPixelFormat::Pf1), 8u);
  EXPECT_EQ(RowStride(9, TPixelFormat::Pf4), 8u);
  EXPECT_EQ(RowStride(5, TPixelFormat::Pf8), 8u);
  EXPECT_EQ(RowStride(3, TPixelFormat::Pf15), 8u);
  EXPECT_EQ(RowStride(3, TPixelFormat::Pf24), 12u);
  EXPECT_EQ(RowStride(1, TPixelFormat::Pf24), 4u);
  EXPECT_EQ(RowStride(2, TPixelFormat::Device), 8u);
}

// A bitmap stays empty until both width and height are non-zero. With height 2 only rows 0 and 1
// exist.
TEST(BitmapTest, NeverSizedBitmapIsEmpty) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.IsEmpty());
  bitmap.SetWidth(5);
  EXPECT_TRUE(bitmap.IsEmpty());
  bitmap.SetHeight(2);
  EXPECT_FALSE(bitmap.IsEmpty());
  EXPECT_THROW(bitmap.Row(2), std::out_of_range);
}

// In Pf1 the leftmost pixel is the high bit, so pixel 9 is bit 6 of byte 1, 0x40; near-white 250
// also sets its bit. In Pf4 the high nibble is the first pixel, so 0x3C gives indexes 3 and 12.
// Pf24 stores blue first.
TEST(BitmapTest, PackedRowLayouts) {
  TBitmap mono(10, 1, TPixelFormat::Pf1);
  mono.SetPixelColor(0, 0, {255, 255, 255});
  mono.SetPixelColor(9, 0, {250, 250, 250});
  EXPECT_EQ(mono.Row(0)[0], 0x80);
  EXPECT_EQ(mono.Row(0)[1], 0x40);

  TBitmap nibbles(2, 1, TPixelFormat::Pf4);
  nibbles.Row(0)[0] = 0x3C;
  EXPECT_EQ(nibbles.PixelColor(0, 0), nibbles.Palette()[3]);
  EXPECT_EQ(nibbles.PixelColor(1, 0), nibbles.Palette()[12]);

  TBitmap direct(1, 1, TPixelFormat::Pf24);
  direct.SetPixelColor(0, 0, {1, 2, 3});
  EXPECT_EQ(direct.Row(0)[0], 3);  // blue first
  EXPECT_EQ(direct.Row(0)[2], 1);
}

TEST(BitmapTest, ConversionTo24BitsKeepsEveryColor) {
  for (TPixelFormat format : kAllFormats) {
    TBitmap bitmap = Pattern(format);
    TBitmap copy = bitmap;
    copy.SetPixelFormat(TPixelFormat::Pf24);
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        ASSERT_EQ(copy.PixelColor(x, y), bitmap.PixelColor(x, y)) << int(format);
  }
}

// Converting to Pf8 installs a 256-entry halftone palette. The first colour must land on index 10
// + 36*1 + 6*2 = 58, and the second on index 8.
TEST(BitmapTest, ConversionTo8BitsUsesTheHalftonePalette) {
  TBitmap bitmap(2, 1, TPixelFormat::Pf24);
  bitmap.SetPixelColor(0, 0, {52, 101, 0});
  bitmap.SetPixelColor(1, 0, {192, 220, 192});
  bitmap.SetPixelFormat(TPixelFormat::Pf8);
  ASSERT_EQ(bitmap.Palette().size(), 256u);
  EXPECT_EQ(bitmap.Row(0)[0], 10 + 36 * 1 + 6 * 2);
  EXPECT_EQ(bitmap.Row(0)[1], 8);
}

// Each pixel takes the nearest palette entry, the lowest index on a tie: 5 is as near to 0 as to
// 10, giving index 0; 10 is at both 1 and 3, giving 1; 200 is nearest 20, giving index 2.
TEST(BitmapTest, DrawMapsToNearestPaletteEntryLowestIndexOnTie) {
  TBitmap target(3, 1, TPixelFormat::Pf8);
  target.SetPalette({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {10, 0, 0}});
  TBitmap source(3, 1, TPixelFormat::Pf24);
  source.SetPixelColor(0, 0, {5, 0, 0});   // ties 0 and 1
  source.SetPixelColor(1, 0, {10, 0, 0});  // exact 1 and 3
  source.SetPixelColor(2, 0, {200, 0, 0});
  target.Draw(source, 0, 0);
  EXPECT_EQ(target.Row(0)[0], 0);
  EXPECT_EQ(target.Row(0)[1], 1);
  EXPECT_EQ(target.Row(0)[2], 2);
}

// The 3x3 source placed at (2, -1) covers only columns 2 and 3 of rows 0 and 1; the rest stays
// black. A source wholly outside draws nothing and does not throw.
TEST(BitmapTest, DrawIsClippedToTheTarget) {
  TBitmap target(4, 4, TPixelFormat::Pf24);
  TBitmap source(3, 3, TPixelFormat::Pf24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) source.SetPixelColor(x, y, {255, 0, 0});
  target.Draw(source, 2, -1);
  EXPECT_EQ(target.PixelColor(2, 0), (TRgb{255, 0, 0}));
  EXPECT_EQ(target.PixelColor(3, 1), (TRgb{255, 0, 0}));
  EXPECT_EQ(target.PixelColor(1, 0), (TRgb{0, 0, 0}));
  EXPECT_EQ(target.PixelColor(2, 2), (TRgb{0, 0, 0}));
  target.Draw(source, 10, 10);  // wholly outside: nothing happens
}

// Every format reloads with the same size, format and pixels, except Device, which comes back as
// Pf32.
TEST(BitmapTest, BmpFileImageRoundTripsEveryFormat) {
  for (TPixelFormat format : kAllFormats) {
    TBitmap bitmap = Pattern(format, 13, 5);
    TBitmap loaded;
    loaded.LoadFromBmp(bitmap.SaveToBmp());
    const TPixelFormat expected = format == TPixelFormat::Device ? TPixelFormat::Pf32 : format;
    EXPECT_EQ(loaded.PixelFormat(), expected);
    ASSERT_EQ(loaded.Width(), 13);
    ASSERT_EQ(loaded.Height(), 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x)
        ASSERT_EQ(loaded.PixelColor(x, y), bitmap.PixelColor(x, y)) << int(format);
  }
}

// 14-byte file header, 40-byte info header and two 3-byte rows padded to 4 give 62 bytes, with no
// palette, so pixels start at 54. Row 0 is stored second, at 54 + 4, with red at offset 2 of each
// blue-green-red pixel.
TEST(BitmapTest, BmpWrittenBottomUpWithHeaderFields) {
  TBitmap bitmap(1, 2, TPixelFormat::Pf24);
  bitmap.SetPixelColor(0, 0, {255, 0, 0});
  const auto file = bitmap.SaveToBmp();
  ASSERT_EQ(file.size(), 14u + 40u + 8u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[10], 54);  // pixel offset
  EXPECT_EQ(file[28], 24);  // bits per pixel
  // The top row is stored last.
  EXPECT_EQ(file[54 + 4 + 2], 255);
  EXPECT_EQ(file[54 + 2], 0);
}

// Swapping the two 4-byte rows and writing -2 as the height at offset 22 describes the same image
// stored top-down, so row 0 must still read red.
TEST(BitmapTest, TopDownBmpIsRead) {
  TBitmap bitmap(1, 2, TPixelFormat::Pf24);
  bitmap.SetPixelColor(0, 0, {255, 0, 0});
  auto file = bitmap.SaveToBmp();
  // Flip the stored rows and make the height negative.
  std::swap_ranges(file.begin() + 54, file.begin() + 58, file.begin() + 58);
  const int32_t negative = -2;
  std::memcpy(file.data() + 22, &negative, 4);
  TBitmap loaded;
  loaded.LoadFromBmp(file);
  EXPECT_EQ(loaded.PixelColor(0, 0), (TRgb{255, 0, 0}));
}

// Each file is refused with TBitmapError: bad signature, a truncated pixel area, a cut before the
// palette ends, 7 bits per pixel, compression 1, and a huge width or pixel offset made by raising
// the high byte of its little-endian field.
TEST(BitmapTest, DamagedBmpIsRefusedAndLeavesTheBitmap) {
  const auto good = Pattern(TPixelFormat::Pf8, 4, 4).SaveToBmp();
  struct Case {
    const char* What;
    std::vector<uint8_t> Bytes;
  };
  auto with = [&](size_t at, uint8_t value) {
    auto bytes = good;
    bytes[at] = value;
    return bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"signature", with(0, 'X')},
      {"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"truncated palette", std::vector<uint8_t>(good.begin(), good.begin() + 60)},
      {"depth", with(28, 7)},
      {"compression", with(30, 1)},
      {"huge width", with(21, 0x7F)},
      {"pixel offset", with(13, 0x7F)},
  };
  for (const Case& c : cases) {
    // Loading into a different 2x2 Pf24 bitmap shows that a refused file changes nothing in it.
    TBitmap bitmap = Pattern(TPixelFormat::Pf24, 2, 2);
    const TBitmap before = bitmap;
    EXPECT_THROW(bitmap.LoadFromBmp(c.Bytes), TBitmapError) << c.What;
    EXPECT_EQ(bitmap, before) << c.What;
  }
}

}  // namespace
}  // namespace quillon::testing
