#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "gif/dithering.h"

namespace quillon {
namespace {

// Answers a fixed colour (index 0) and keeps every colour it was asked about, in order.
class TRecordingLookup : public TColorLookup {
 public:
  explicit TRecordingLookup(TRgb answer) : TColorLookup(1), answer_(answer) {}
  int MapColor(uint8_t red, uint8_t green, uint8_t blue, TRgb& matched) override {
    Seen.push_back({red, green, blue});
    matched = answer_;
    return 0;
  }
  std::vector<TRgb> Seen;

 private:
  TRgb answer_;
};

// Drives an engine over a width x height image the way the reduction does; indices row-major.
std::vector<int> Walk(TDitherEngine& engine, const std::vector<TRgb>& image, int width) {
  std::vector<int> indices(image.size(), -1);
  for (int y = 0; y < int(image.size()) / width; ++y) {
    for (int x = engine.CurrentColumn(); x >= 0 && x < engine.RowWidth();
         x = engine.CurrentColumn()) {
      TRgb c = image[size_t(y * width + x)];
      indices[size_t(y * width + x)] = engine.DitherPixel(c.R, c.G, c.B);
    }
    engine.EndRow();
  }
  return indices;
}

std::vector<uint8_t> Reds(const std::vector<TRgb>& colors) {
  std::vector<uint8_t> reds;
  for (TRgb c : colors) reds.push_back(c.R);
  return reds;
}

std::vector<TRgb> Grays(std::initializer_list<int> values) {
  std::vector<TRgb> colors;
  for (int v : values) colors.push_back({uint8_t(v), uint8_t(v), uint8_t(v)});
  return colors;
}

TEST(DitherEngineTest, RowsAlternateDirectionAndNearestSpreadsNothing) {
  TRecordingLookup lookup({255, 255, 255});
  auto engine = CreateDitherEngine(TDitherMode::Nearest, 3, lookup);
  Walk(*engine, Grays({1, 2, 3, 4, 5, 6, 7, 8, 9}), 3);
  EXPECT_EQ(Reds(lookup.Seen), (std::vector<uint8_t>{1, 2, 3, 6, 5, 4, 7, 8, 9}));
}

TEST(DitherEngineTest, OnePixelWideRowsAllStartAtColumnZero) {
  for (int mode = 0; mode <= 6; ++mode) {
    TRecordingLookup lookup({0, 0, 0});
    auto engine = CreateDitherEngine(TDitherMode(mode), 1, lookup);
    EXPECT_EQ(Walk(*engine, Grays({9, 9, 9, 9}), 1), (std::vector<int>{0, 0, 0, 0})) << mode;
    EXPECT_EQ(lookup.Seen.size(), 4u) << mode;
  }
}

TEST(DitherEngineTest, NoEngineForAnUnknownMode) {
  TRecordingLookup lookup({0, 0, 0});
  EXPECT_EQ(CreateDitherEngine(TDitherMode(7), 4, lookup), nullptr);
}

TEST(FloydSteinbergTest, OwedErrorIsRoundedAndDividedTowardZero) {
  struct TCase {
    int First;
    TRgb Answer;
    int Second;  // what the matcher sees for a second pixel of 100
  };
  // error -3 carries -21: (-21 + 8) / 16 is 0, not -1; error -4: -1; +1: 0; +2: (14 + 8) / 16 = 1.
  const TCase cases[] = {{252, {255, 255, 255}, 100},
                         {251, {255, 255, 255}, 99},
                         {1, {0, 0, 0}, 100},
                         {2, {0, 0, 0}, 101}};
  for (const auto& c : cases) {
    TRecordingLookup lookup(c.Answer);
    TFloydSteinbergDitherer engine(2, lookup);
    Walk(engine, Grays({c.First, 100}), 2);
    EXPECT_EQ(Reds(lookup.Seen), (std::vector<uint8_t>{uint8_t(c.First), uint8_t(c.Second)}))
        << c.First;
  }
}

TEST(FloydSteinbergTest, ClampsBeforeMatchingAndTakesTheErrorFromTheClampedValue) {
  // 0 mapped to white owes -1785 / 16 = -111 to the next pixel, which clamps to 0 and again owes
  // only 255; an error taken before clamping would give the third pixel 41 instead of 89.
  TRecordingLookup lookup({255, 255, 255});
  TFloydSteinbergDitherer engine(3, lookup);
  Walk(engine, Grays({0, 0, 200}), 3);
  EXPECT_EQ(Reds(lookup.Seen), (std::vector<uint8_t>{0, 0, 89}));
}

TEST(FloydSteinbergTest, TheNextRowRunsBackAndReadsTheSharedRowAsKept) {
  // Row 0 left to right: errors 10 and 24 (20 + 70 carried / 16). Its last partial sum
  // 10 + 5 x 24 = 130 goes to cell 2, read by column 0 of the right-to-left row together with
  // the carry 7 x 5 of column 1: (130 + 35 + 8) / 16 = 10. Column 1 reads cell 3, never written.
  TRecordingLookup lookup({0, 0, 0});
  TFloydSteinbergDitherer engine(2, lookup);
  Walk(engine, Grays({10, 20, 0, 5}), 2);
  EXPECT_EQ(Reds(lookup.Seen), (std::vector<uint8_t>{10, 24, 5, 10}));
}

struct TKernelWeightCase {
  int Dx, Dy, Weight;
};

// The kernel engines written the plain way: a full error plane, the kernel mirrored on
// right-to-left rows, and whatever falls outside the image dropped.
std::vector<int> PlainDiffusion(const std::vector<TKernelWeightCase>& kernel, int divisor,
                                const std::vector<TRgb>& image, int width, TColorLookup& lookup) {
  const int height = int(image.size()) / width;
  std::vector<std::array<int, 3>> owed(image.size(), {0, 0, 0});
  std::vector<int> indices(image.size());
  for (int y = 0; y < height; ++y) {
    const int dir = y % 2 == 0 ? 1 : -1;
    for (int i = 0; i < width; ++i) {
      const int x = dir > 0 ? i : width - 1 - i;
      const size_t at = size_t(y * width + x);
      const TRgb in = image[at];
      const int channel[3] = {in.R, in.G, in.B};
      int v[3];
      for (int c = 0; c < 3; ++c)
        v[c] = std::clamp(channel[c] + (owed[at][c] + divisor / 2) / divisor, 0, 255);
      TRgb matched;
      indices[at] = lookup.MapColor(uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), matched);
      const int got[3] = {matched.R, matched.G, matched.B};
      for (const auto& w : kernel) {
        const int tx = x + w.Dx * dir, ty = y + w.Dy;
        if (tx < 0 || tx >= width || ty >= height) continue;
        for (int c = 0; c < 3; ++c) owed[size_t(ty * width + tx)][c] += (v[c] - got[c]) * w.Weight;
      }
    }
  }
  return indices;
}

TEST(KernelDitherTest, EveryKernelEngineMatchesThePlainDiffusion) {
  struct TEngineCase {
    TDitherMode Mode;
    int Divisor;
    std::vector<TKernelWeightCase> Kernel;
  };
  const std::vector<TEngineCase> engines = {
      {TDitherMode::Stucki,
       42,
       {{1, 0, 8},
        {2, 0, 4},
        {-2, 1, 2},
        {-1, 1, 4},
        {0, 1, 8},
        {1, 1, 4},
        {2, 1, 2},
        {-2, 2, 1},
        {-1, 2, 2},
        {0, 2, 4},
        {1, 2, 2},
        {2, 2, 1}}},
      {TDitherMode::Sierra,
       32,
       {{1, 0, 5},
        {2, 0, 3},
        {-2, 1, 2},
        {-1, 1, 4},
        {0, 1, 5},
        {1, 1, 4},
        {2, 1, 2},
        {-1, 2, 2},
        {0, 2, 3},
        {1, 2, 2}}},
      {TDitherMode::JaJuNi,
       48,
       {{1, 0, 7},
        {2, 0, 5},
        {-2, 1, 3},
        {-1, 1, 5},
        {0, 1, 7},
        {1, 1, 5},
        {2, 1, 3},
        {-2, 2, 1},
        {-1, 2, 3},
        {0, 2, 5},
        {1, 2, 3},
        {2, 2, 1}}},
      {TDitherMode::SteveArche,
       200,
       {{2, 0, 32},
        {-3, 1, 12},
        {-1, 1, 26},
        {1, 1, 30},
        {3, 1, 16},
        {-2, 2, 12},
        {0, 2, 26},
        {2, 2, 12},
        {-3, 3, 5},
        {-1, 3, 12},
        {1, 3, 12},
        {3, 3, 5}}},
      {TDitherMode::Burkes,
       32,
       {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}},
  };
  // The eight corners of the colour cube leave large errors in every channel.
  std::vector<TRgb> corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back(
        {uint8_t(i & 4 ? 255 : 0), uint8_t(i & 2 ? 255 : 0), uint8_t(i & 1 ? 255 : 0)});
  std::mt19937 random(5);
  for (const auto& e : engines) {
    for (const int width : {1, 2, 3, 7, 13}) {
      std::vector<TRgb> image(size_t(width) * 9);
      for (auto& c : image) c = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
      TFastColorLookup engineLookup(corners), plainLookup(corners);
      auto engine = CreateDitherEngine(e.Mode, width, engineLookup);
      EXPECT_EQ(Walk(*engine, image, width),
                PlainDiffusion(e.Kernel, e.Divisor, image, width, plainLookup))
          << "mode " << int(e.Mode) << " width " << width;
    }
  }
}

}  // namespace
}  // namespace quillon
