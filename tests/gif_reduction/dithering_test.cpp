#include <gtest/gtest.h>

#include <vector>

#include "gif/dithering.h"

namespace quillon::testing {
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
  for (const int mode : {0, 1}) {
    TRecordingLookup lookup({0, 0, 0});
    auto engine = CreateDitherEngine(TDitherMode(mode), 1, lookup);
    EXPECT_EQ(Walk(*engine, Grays({9, 9, 9, 9}), 1), (std::vector<int>{0, 0, 0, 0})) << mode;
    EXPECT_EQ(lookup.Seen.size(), 4u) << mode;
  }
}

TEST(DitherEngineTest, NoEngineForAnUnknownMode) {
  TRecordingLookup lookup({0, 0, 0});
  for (const int mode : {2, 7, 255})
    EXPECT_EQ(CreateDitherEngine(TDitherMode(mode), 4, lookup), nullptr) << mode;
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

}  // namespace
}  // namespace quillon::testing
