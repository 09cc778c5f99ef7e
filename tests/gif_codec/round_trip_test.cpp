// Documents the codec writes must decode with giflib to exactly the indices and tables written.
#include <gtest/gtest.h>

#include <random>

#include "gif/gif_image.h"
#include "support/giflib_reader.h"

namespace quillon::testing {
namespace {

enum class TPattern { Flat, Noise, Runs, Diagonal, Screen, Stripes, HugeRun };

// One scenario: frame size, number of table entries (also the range of pixel indices), pixel
// pattern, and whether the table is global or each frame's local one.
struct TCase {
  const char* Name;
  int Width, Height, Colors;
  TPattern Pattern;
  bool GlobalTable;
};

// The same case and seed always give the same pixels, since mt19937 is fully specified; indices
// stay below Colors, and Stripes and HugeRun use only 0 and 1.
std::vector<uint8_t> MakePixels(const TCase& c, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(size_t(c.Width) * size_t(c.Height));
  auto color = [&] { return uint8_t(random() % uint32_t(c.Colors)); };
  switch (c.Pattern) {
    case TPattern::Flat:
      std::fill(pixels.begin(), pixels.end(), uint8_t(c.Colors - 1));
      break;
    case TPattern::Noise:
      for (auto& p : pixels) p = color();
      break;
    case TPattern::Runs:
      for (size_t at = 0; at < pixels.size();) {
        // Runs are 1 to 700 pixels long, cut short at the end of the frame.
        const size_t run = std::min<size_t>(1 + random() % 700, pixels.size() - at);
        std::fill_n(pixels.begin() + long(at), run, color());
        at += run;
      }
      break;
    case TPattern::Diagonal:
      for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x)
          pixels[size_t(y) * size_t(c.Width) + size_t(x)] = uint8_t((x / 3 + y) % c.Colors);
      break;
    case TPattern::Stripes:
      // Long runs of one colour broken by single pixels: the encoder follows its run strings
      // across table clears.
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 997 == 0 ? 1 : 0;
      break;
    case TPattern::HugeRun:
      // A run long enough to exhaust the code budget of the table the first run left behind.
      std::fill(pixels.begin(), pixels.end(), 0);
      // Index 20000 must exist, so this pattern needs frames of more than 20000 pixels; huge_run
      // has 900000.
      pixels[20000] = 1;
      break;
    case TPattern::Screen:
      // Flat areas with text-like speckles and a band of noise.
      for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x) {
          uint8_t& p = pixels[size_t(y) * size_t(c.Width) + size_t(x)];
          // Bands 16 rows high, speckles where 7x + 3y is a multiple of 11, and noise on rows 37
          // to 39 of every 40.
          p = uint8_t((y / 16) % c.Colors);
          if ((x * 7 + y * 3) % 11 == 0) p = uint8_t((x ^ y) % c.Colors);
          if (y % 40 > 36) p = color();
        }
      break;
  }
  return pixels;
}

std::vector<TRgb> MakeTable(int colors, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<TRgb> table(static_cast<size_t>(colors));
  // Random 24-bit colours; the table is the same for a given count and seed.
  for (auto& c : table) c = RgbOfGIFColor(random() & 0xFFFFFF);
  return table;
}

// Counts just above a power of two, such as 3, 5, 17 and 129, need padded tables, and most
// patterns are tried with both a local and a global table.
const TCase kCases[] = {
    {"one_pixel_two_colors", 1, 1, 2, TPattern::Flat, false},
    {"one_pixel_global", 1, 1, 2, TPattern::Flat, true},
    {"tiny_noise_three_colors", 3, 2, 3, TPattern::Noise, false},
    {"column", 1, 300, 5, TPattern::Runs, false},
    {"row_of_noise_16", 300, 1, 16, TPattern::Noise, false},
    {"flat_long", 400, 300, 2, TPattern::Flat, false},
    {"flat_256", 333, 211, 256, TPattern::Flat, true},
    {"noise_2", 257, 190, 2, TPattern::Noise, false},
    {"noise_4", 190, 257, 4, TPattern::Noise, true},
    {"noise_7", 123, 77, 7, TPattern::Noise, false},
    {"noise_64", 211, 173, 64, TPattern::Noise, false},
    {"noise_129", 300, 250, 129, TPattern::Noise, true},
    {"noise_256", 300, 300, 256, TPattern::Noise, false},
    {"runs_2", 300, 200, 2, TPattern::Runs, false},
    {"runs_17", 299, 101, 17, TPattern::Runs, true},
    {"runs_256", 320, 240, 256, TPattern::Runs, false},
    {"diagonal_3", 97, 89, 3, TPattern::Diagonal, false},
    {"diagonal_200", 350, 120, 200, TPattern::Diagonal, true},
    {"stripes_2", 1000, 1000, 2, TPattern::Stripes, false},
    {"stripes_256", 701, 1000, 256, TPattern::Stripes, true},
    {"huge_run", 1000, 900, 256, TPattern::HugeRun, false},
    {"screen_8", 320, 200, 8, TPattern::Screen, false},
    {"screen_256", 400, 300, 256, TPattern::Screen, true},
};

class RoundTrip : public ::testing::TestWithParam<TCase> {};

TEST_P(RoundTrip, GiflibReadsWhatWasWritten) {
  const TCase& c = GetParam();
  TGIFImage document;
  // Both frames and the global table share this one table, built with seed 7.
  const auto table = MakeTable(c.Colors, 7);
  if (c.GlobalTable) document.Header.GlobalTable.LoadPalette(table);

  // Two frames, the second offset, so frame layout and several images are covered too.
  std::vector<std::vector<uint8_t>> written;
  for (int i = 0; i < 2; ++i) {
    auto frame = std::make_unique<TGIFSubImage>(&document);
    // The second frame sits at (3, 2), so the screen must grow to Width + 3 by Height + 2; seeds
    // 100 and 101 give the random patterns different pixels.
    frame->ChangeBounds(i * 3, i * 2, c.Width, c.Height);
    if (!c.GlobalTable) frame->LocalTable.LoadPalette(table);
    frame->Pixels = MakePixels(c, uint32_t(100 + i));
    // A copy is kept, since the frame is moved into the document next.
    written.push_back(frame->Pixels);
    document.AddFrame(std::move(frame));
  }

  TMemoryStream stream;
  document.SaveToStream(stream);
  testing::TDecodedGif gif;
  ASSERT_TRUE(testing::DecodeWithGiflib(stream.Data(), gif));

  // giflib reports the padded table: the written entries, then black.
  int bits = 1;
  while ((1 << bits) < c.Colors) ++bits;
  const size_t padded = size_t(1) << bits;
  std::vector<TRgb> expected = table;
  expected.resize(padded);
  // With local tables only the first frame's table is compared; both frames load the same one.
  EXPECT_EQ(c.GlobalTable ? gif.GlobalTable : gif.Frames[0].LocalTable, expected);
  EXPECT_EQ(gif.Width, c.Width + 3);
  EXPECT_EQ(gif.Height, c.Height + 2);
  ASSERT_EQ(gif.Frames.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(gif.Frames[size_t(i)].Left, i * 3);
    EXPECT_EQ(gif.Frames[size_t(i)].Top, i * 2);
    EXPECT_EQ(gif.Frames[size_t(i)].Width, c.Width);
    EXPECT_EQ(gif.Frames[size_t(i)].Height, c.Height);
    // On a mismatch only the frame number is printed, not both pixel vectors.
    EXPECT_TRUE(gif.Frames[size_t(i)].Pixels == written[size_t(i)]) << "frame " << i;
  }
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Frames, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quillon::testing
