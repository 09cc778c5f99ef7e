/*
 * Tests how TGIFImage::AddFrame turns a bitmap into a frame. Indexed bitmaps of 1, 4 and 8 bits
 * keep their palette and indices. True-colour bitmaps either build a table in order of first
 * appearance (reduction None) or go through ReduceToPalette with the document's settings. A failed
 * import adds no frame. The helpers build indexed and true-colour bitmaps and copy a frame's table
 * into a vector, and a recording handler captures each progress event. The last test writes a
 * file, decodes it with giflib and compares every pixel with an independent reduction.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gif/color_reduction.h"
#include "gif/gif_image.h"
#include "support/gif_error.h"

namespace quillon::testing {
namespace {

// Only the format and palette are set; the test at the indexed/reduction check relies on rows it
// never writes reading back as index 0.
TBitmap Indexed(int width, int height, TPixelFormat format, std::vector<TRgb> palette) {
  TBitmap bitmap(width, height, format);
  bitmap.SetPalette(std::move(palette));
  return bitmap;
}

// Pixels are laid out row-major: with width 2, pixel 3 goes to (1, 1). The height is pixels.size()
// / width.
TBitmap TrueColor(const std::vector<TRgb>& pixels, int width) {
  TBitmap image(width, int(pixels.size()) / width, TPixelFormat::Pf24);
  for (size_t i = 0; i < pixels.size(); ++i)
    image.SetPixelColor(int(i) % width, int(i) / width, pixels[i]);
  return image;
}

// Copies entries 0 to Count() - 1, so a table can be compared with a plain vector of colours.
std::vector<TRgb> TableOf(const TGIFColorMap& table) {
  std::vector<TRgb> colors;
  for (int i = 0; i < table.Count(); ++i) colors.push_back(table[i]);
  return colors;
}

// One handler call; the defaulted equality lets a whole recorded sequence be checked with a single
// EXPECT_EQ.
struct TProgressEvent {
  TProgressStage Stage;
  int Percent;
  std::string Message;
  friend bool operator==(const TProgressEvent&, const TProgressEvent&) = default;
};

TEST(BitmapImportTest, EightBitBitmapKeepsItsPaletteAndIndices) {
  std::vector<TRgb> palette(256);
  // Index bytes x * 3 + y wrap through uint8_t, so rows use indices across the whole 256-entry
  // palette.
  for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  TBitmap bitmap = Indexed(640, 480, TPixelFormat::Pf8, palette);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) bitmap.Row(y)[x] = uint8_t(x * 3 + y);
  TGIFImage document;
  ASSERT_EQ(document.AddFrame(bitmap), 0);
  const TGIFSubImage& frame = *document.Frames[0];
  EXPECT_EQ(TableOf(frame.LocalTable), palette);
  EXPECT_EQ(frame.Left(), 0);
  EXPECT_EQ(frame.Top(), 0);
  EXPECT_EQ(frame.Width(), 640);
  EXPECT_EQ(frame.Height(), 480);
  EXPECT_GE(document.Width(), 640);
  EXPECT_GE(document.Height(), 480);
  for (int y = 0; y < 480; ++y)
    ASSERT_TRUE(std::equal(bitmap.Row(y), bitmap.Row(y) + 640, &frame.Pixels[size_t(y) * 640]));
}

TEST(BitmapImportTest, OneAndFourBitRowsUnpackFromTheHighBits) {
  TBitmap mono = Indexed(10, 1, TPixelFormat::Pf1, {{0, 0, 0}, {255, 255, 255}});
  // 0xA5 is 1010 0101 and 0xC0 is 1100 0000; reading from the high bit, the first ten bits give
  // 1,0,1,0,0,1,0,1,1,1, and the last six bits are past the width.
  mono.Row(0)[0] = 0xA5;
  mono.Row(0)[1] = 0xC0;
  TBitmap nibbles = Indexed(3, 1, TPixelFormat::Pf4, std::vector<TRgb>(16, TRgb{1, 2, 3}));
  // 0x3C gives 3 then 12 and 0x70 gives 7; the low nibble 0 is past the width of 3.
  nibbles.Row(0)[0] = 0x3C;
  nibbles.Row(0)[1] = 0x70;
  TGIFImage document;
  document.AddFrame(mono);
  document.AddFrame(nibbles);
  EXPECT_EQ(document.Frames[0]->Pixels, (std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 0, 1, 1, 1}));
  EXPECT_EQ(document.Frames[0]->LocalTable.Count(), 2);
  EXPECT_EQ(document.Frames[1]->Pixels, (std::vector<uint8_t>{3, 12, 7}));
  EXPECT_EQ(document.Frames[1]->LocalTable.Count(), 16);
}

TEST(BitmapImportTest, TrueColorRowsBuildATableInOrderOfFirstAppearance) {
  const TRgb red{255, 0, 0}, blue{0, 0, 255};
  TGIFImage document;
  document.ColorReduction = TReductionMode::None;
  // Red is met first, so it takes index 0 and blue takes index 1.
  document.AddFrame(TrueColor({red, blue, blue, red}, 2));
  EXPECT_EQ(TableOf(document.Frames[0]->LocalTable), (std::vector<TRgb>{red, blue}));
  EXPECT_EQ(document.Frames[0]->Pixels, (std::vector<uint8_t>{0, 1, 1, 0}));
}

TEST(BitmapImportTest, TrueColorCacheAnswersRepeatsAndRevisitsAlike) {
  // More than eight colours cycling, runs, and returns to colours long gone from the cache.
  std::vector<TRgb> pixels;
  std::mt19937 random(8);
  for (int i = 0; i < 600; ++i) {
    // For 20 of every 50 pixels the colour cycles through the 11 values of i % 11; the rest draw
    // from 200 values, so colours return long after they were last seen.
    const int k = i % 50 < 20 ? i % 11 : int(random() % 200);
    pixels.push_back({uint8_t(k), uint8_t(k * 3), uint8_t(255 - k)});
  }
  TGIFImage document;
  document.ColorReduction = TReductionMode::None;
  document.AddFrame(TrueColor(pixels, 30));
  const auto table = TableOf(document.Frames[0]->LocalTable);
  std::vector<TRgb> firstSeen;
  // The reference order comes from a linear scan; the table must match it entry for entry, and
  // every index must lead back to its pixel's colour.
  for (TRgb c : pixels)
    if (std::find(firstSeen.begin(), firstSeen.end(), c) == firstSeen.end()) firstSeen.push_back(c);
  EXPECT_EQ(table, firstSeen);
  for (size_t i = 0; i < pixels.size(); ++i)
    ASSERT_EQ(table[document.Frames[0]->Pixels[i]], pixels[i]) << i;
}

TEST(BitmapImportTest, MoreThan256TrueColorsOverflowAndNoFrameIsAdded) {
  std::vector<TRgb> pixels;
  // Red alone wraps at 256, so G = i >> 8 makes pixel 256 (0, 1, 0) differ from pixel 0; that
  // gives 257 distinct colours, one more than a table holds.
  for (int i = 0; i < 257; ++i) pixels.push_back({uint8_t(i), uint8_t(i >> 8), 0});
  TGIFImage document;
  document.ColorReduction = TReductionMode::None;
  std::vector<TProgressEvent> events;
  document.ProgressHandler = [&](TGIFImage&, TProgressStage stage, int percent,
                                 const std::string& message) {
    events.push_back({stage, percent, message});
  };
  EXPECT_EQ(ErrorOf([&] { document.AddFrame(TrueColor(pixels, 257)); }),
            "Color table overflow in frame 1");
  EXPECT_EQ(document.Frames.Count(), 0);
  EXPECT_EQ(document.Width(), 257);  // the logical screen keeps its growth
  // After a failure, End is reported with percent 0 rather than the 100 of a successful import.
  EXPECT_EQ(events, (std::vector<TProgressEvent>{{TProgressStage::Start, 0, "Converting..."},
                                                 {TProgressStage::Running, 0, "Converting..."},
                                                 {TProgressStage::End, 0, "Converting..."}}));
}

TEST(BitmapImportTest, ProgressEveryThirtyTwoRows) {
  TGIFImage document;
  std::vector<TProgressEvent> events;
  document.ProgressHandler = [&](TGIFImage&, TProgressStage stage, int percent,
                                 const std::string& message) {
    events.push_back({stage, percent, message});
  };
  // An 8-bit source needs no reduction; progress fires at rows 0, 32 and 64, and percentages are
  // rounded to the nearest whole number.
  document.AddFrame(Indexed(3, 70, TPixelFormat::Pf8, {{0, 0, 0}}));
  // 32 / 70 = 45.7 %, 64 / 70 = 91.4 %
  EXPECT_EQ(events, (std::vector<TProgressEvent>{{TProgressStage::Start, 0, "Converting..."},
                                                 {TProgressStage::Running, 0, "Converting..."},
                                                 {TProgressStage::Running, 46, "Converting..."},
                                                 {TProgressStage::Running, 91, "Converting..."},
                                                 {TProgressStage::End, 100, "Converting..."}}));
}

TEST(BitmapImportTest, AnUnsizedBitmapGivesAnEmptyFrameThatIsStillAdded) {
  TGIFImage document;
  // A default TBitmap has no size; the frame is added empty and the logical screen stays 0 wide.
  EXPECT_EQ(document.AddFrame(TBitmap{}), 0);
  EXPECT_EQ(document.Frames.Count(), 1);
  EXPECT_TRUE(document.Frames[0]->IsEmpty());
  EXPECT_EQ(document.Width(), 0);
}

TEST(BitmapImportTest, IndexedBitmapsSkipTheReductionOthersGoThroughIt) {
  TGIFImage document;
  document.ColorReduction = TReductionMode::QuantizeWindows;
  document.DitherMode = TDitherMode::FloydSteinberg;
  TBitmap indexed = Indexed(4, 2, TPixelFormat::Pf8, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
  // Row 0 is never written and reads as index 0; row 1 cycles through 0, 1, 2, 0.
  for (int x = 0; x < 4; ++x) indexed.Row(1)[x] = uint8_t(x % 3);
  document.AddFrame(indexed);
  EXPECT_EQ(TableOf(document.Frames[0]->LocalTable),
            (std::vector<TRgb>{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}));
  // The Pf8 bitmap keeps its three-entry table and indices even though QuantizeWindows and
  // Floyd-Steinberg are set.
  EXPECT_EQ(document.Frames[0]->Pixels, (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 2, 0}));

  std::mt19937 random(9);
  std::vector<TRgb> pixels(40 * 30);
  for (auto& c : pixels) c = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
  const TBitmap source = TrueColor(pixels, 40);
  document.AddFrame(source);
  // The frame must equal a direct reduction using the document's mode and dither with 8 bits, and
  // the 24-bit source must not be converted in place.
  const TBitmap reduced =
      ReduceToPalette(source, TReductionMode::QuantizeWindows, TDitherMode::FloydSteinberg, 8);
  const TGIFSubImage& frame = *document.Frames[1];
  EXPECT_EQ(TableOf(frame.LocalTable), reduced.Palette());
  for (int y = 0; y < 30; ++y)
    ASSERT_TRUE(std::equal(reduced.Row(y), reduced.Row(y) + 40, &frame.Pixels[size_t(y) * 40]));
  EXPECT_EQ(source.PixelFormat(), TPixelFormat::Pf24);
}

TEST(BitmapImportTest, AReductionThatGivesNoImageFailsBeforeAnyProgress) {
  // An unknown mode has no palette at all.
  for (TReductionMode mode : {TReductionMode(9), TReductionMode(42)}) {
    TGIFImage document;
    document.ColorReduction = mode;
    int events = 0;
    document.ProgressHandler = [&](TGIFImage&, TProgressStage, int, const std::string&) {
      ++events;
    };
    EXPECT_EQ(ErrorOf([&] {
                document.AddFrame(TrueColor({{1, 2, 3}}, 1));
              }),
              "Unsupported color reduction in frame 1");
    EXPECT_EQ(document.Frames.Count(), 0);
    EXPECT_EQ(events, 0);
  }
}

TEST(BitmapImportTest, SidesBeyondWhatAFrameCanHoldAreRefused) {
  TGIFImage document;
  // 70000 exceeds the 16-bit side length a GIF image descriptor can store.
  EXPECT_EQ(ErrorOf([&] { document.AddFrame(TBitmap(70000, 1, TPixelFormat::Pf8)); }),
            "Invalid image dimensions in frame 1");
  EXPECT_EQ(document.Frames.Count(), 0);
}

// Every pixel of every frame as giflib decodes it.
std::vector<std::vector<TRgb>> DecodeWithGiflib(const std::string& path) {
  int error = 0;
  // On failure giflib returns null and leaves its code in error.
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) {
    ADD_FAILURE() << "giflib cannot open " << path;
    return {};
  }
  std::vector<std::vector<TRgb>> frames;
  // DGifSlurp reads every image's descriptor and raster into SavedImages.
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib cannot read " << path;
  } else {
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      // A frame without its own colour map uses the global screen map.
      const ColorMapObject* map =
          image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
      std::vector<TRgb> pixels;
      // RasterBits holds one colour index per pixel, Width * Height entries.
      for (int k = 0; k < image.ImageDesc.Width * image.ImageDesc.Height; ++k) {
        const GifColorType c = map->Colors[image.RasterBits[k]];
        pixels.push_back({c.Red, c.Green, c.Blue});
      }
      frames.push_back(std::move(pixels));
    }
  }
  // Closing also frees the handle when slurping failed.
  DGifCloseFile(gif, &error);
  return frames;
}

TEST(BitmapImportTest, ImportedFramesDecodeWithGiflibToTheReducedColors) {
  std::vector<TRgb> photo(96 * 64), flat(96 * 64);
  std::mt19937 random(10);
  for (int i = 0; i < 96 * 64; ++i) {
    const int x = i % 96, y = i / 96;
    // Gradients plus noise of 0 to 8 per channel give far more than 256 colours, so the first
    // frame must be quantized.
    photo[size_t(i)] = {uint8_t(x * 2 + random() % 9), uint8_t(y * 3 + random() % 9),
                        uint8_t((x + y) + random() % 9)};
    // Blocks of 8 by 8 give 12 * 8 = 96 distinct colours, which fit a table without reduction.
    flat[size_t(i)] = {uint8_t(x / 8 * 20), uint8_t(y / 8 * 30), 77};
  }
  TGIFImage document;
  document.ColorReduction = TReductionMode::Quantize;
  document.DitherMode = TDitherMode::FloydSteinberg;
  document.AddFrame(TrueColor(photo, 96));
  // The mode is changed between frames, so each frame is imported with the setting current when it
  // is added.
  document.ColorReduction = TReductionMode::None;
  document.AddFrame(TrueColor(flat, 96));
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("quillon_import_" + std::to_string(getpid()) + ".gif"))
                               .string();
  document.WriteToFile(path);
  const auto decoded = DecodeWithGiflib(path);
  std::filesystem::remove(path);
  ASSERT_EQ(decoded.size(), 2u);

  // A second reduction of the same photo must give the very colours the file decodes to, so the
  // reduction has to be deterministic.
  const TBitmap reduced = ReduceToPalette(TrueColor(photo, 96), TReductionMode::Quantize,
                                          TDitherMode::FloydSteinberg, 8);
  for (int i = 0; i < 96 * 64; ++i)
    ASSERT_EQ(decoded[0][size_t(i)], reduced.PixelColor(i % 96, i / 96)) << i;
  EXPECT_EQ(decoded[1], flat);
}

}  // namespace
}  // namespace quillon::testing
