/*
 * Checks the DIB writer and reader against a TBitmap. The writer takes a bitmap, palette, height,
 * width and pixel format, and hands out writable rows through Row. Only Commit moves those rows
 * into the bitmap. Bad formats, zero sizes, out-of-range rows and a Commit before any row each
 * fail with a message. The reader converts a copy of the bitmap to the format asked for and gives
 * its rows to read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gif/dib.h"
#include "gif/gif_exception.h"
#include "support/gif_error.h"

namespace quillon::testing {
namespace {

TEST(DIBWriterTest, RejectsFormatsAndSizesItCannotBuild) {
  TBitmap bitmap;
  const std::vector<TRgb> palette = {{1, 2, 3}};
  // Of the formats tried, only Pf8 and Pf24 are built; these four are all refused.
  for (TPixelFormat format :
       {TPixelFormat::Pf1, TPixelFormat::Pf4, TPixelFormat::Pf32, TPixelFormat::Device})
    EXPECT_EQ(ErrorOf([&] { TDIBWriter(bitmap, palette, 2, 2, format); }),
              "Unsupported PixelFormat");
  // Arguments run height then width: a zero height here, a zero width in the next check.
  EXPECT_EQ(ErrorOf([&] { TDIBWriter(bitmap, palette, 0, 2, TPixelFormat::Pf8); }),
            "Invalid image dimensions");
  EXPECT_EQ(ErrorOf([&] { TDIBWriter(bitmap, palette, 2, 0, TPixelFormat::Pf24); }),
            "Invalid image dimensions");
}

TEST(DIBWriterTest, RowsOutsideTheImageAndCommitWithoutRowsFail) {
  TBitmap bitmap(1, 1, TPixelFormat::Pf24);
  TDIBWriter writer(bitmap, {}, 3, 2, TPixelFormat::Pf8);
  // Commit before any Row call has nothing to move and fails.
  EXPECT_EQ(ErrorOf([&] { writer.Commit(); }), "Image has no DIB");
  // Height is 3, so rows run 0 to 2; both 3 and -1 are refused.
  EXPECT_EQ(ErrorOf([&] { writer.Row(3); }), "Scan line index out of range");
  EXPECT_EQ(ErrorOf([&] { writer.Row(-1); }), "Scan line index out of range");
  EXPECT_EQ(bitmap.Width(), 1);  // untouched until Commit
}

TEST(DIBWriterTest, EightBitImageCarriesThePaletteIn256Slots) {
  TBitmap bitmap;
  const std::vector<TRgb> palette = {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}};
  TDIBWriter writer(bitmap, palette, 2, 3, TPixelFormat::Pf8);
  const uint8_t rows[2][3] = {{0, 1, 2}, {2, 2, 1}};
  for (int y = 0; y < 2; ++y) std::copy_n(rows[y], 3, writer.Row(y));
  writer.Commit();
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::Pf8);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  // Three palette colours come back padded to 256 entries, with black from the fourth slot on.
  ASSERT_EQ(bitmap.Palette().size(), 256u);
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), bitmap.Palette().begin()));
  EXPECT_EQ(bitmap.Palette()[3], (TRgb{0, 0, 0}));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap.Row(y)[x], rows[y][x]) << x << "," << y;
}

TEST(DIBWriterTest, TwentyFourBitImageKeepsEveryColor) {
  TBitmap bitmap;
  TDIBWriter writer(bitmap, {}, 2, 5, TPixelFormat::Pf24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      // Each pixel takes three bytes, so column x starts at byte 3x.
      uint8_t* p = writer.Row(y) + 3 * x;
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(10 * x + y);
    }
  writer.Commit();
  ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::Pf24);
  // Bytes are stored blue, green, red: p[2] reads back as red and p[0] as blue.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(bitmap.PixelColor(x, y), (TRgb{uint8_t(10 * x + y), uint8_t(y), uint8_t(x)}));
}

TEST(DIBReaderTest, ReadsAConvertedCopyAndLeavesTheBitmapAlone) {
  TBitmap bitmap(2, 2, TPixelFormat::Pf32);
  bitmap.SetPixelColor(1, 1, {1, 2, 3});
  // The reader converts a copy, so the bitmap itself stays 32-bit.
  const TDIBReader reader(bitmap, TPixelFormat::Pf24);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::Pf32);
  // Column 1 of a 24-bit row is bytes 3 to 5, blue first, so colour {1, 2, 3} reads 3, 2, 1.
  const uint8_t* row = reader.Row(1);
  EXPECT_EQ(row[3], 3);
  EXPECT_EQ(row[4], 2);
  EXPECT_EQ(row[5], 1);
  EXPECT_EQ(ErrorOf([&] { reader.Row(2); }), "Scan line index out of range");
  const TBitmap never;
  // A default bitmap has no rows, so even row 0 is out of range.
  const TDIBReader empty(never, TPixelFormat::Pf8);
  EXPECT_EQ(ErrorOf([&] { empty.Row(0); }), "Scan line index out of range");
}

}  // namespace
}  // namespace quillon::testing
