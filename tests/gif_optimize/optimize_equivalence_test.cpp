// Whatever the optimiser does, the animation must look and time exactly as before: both files are
// decoded and composed by giflib, not by our own code.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "gif/gif_optimizer.h"
#include "gif_optimize/document_fixture.h"
#include "support/giflib_frames.h"

namespace quillon::testing {
namespace {

// Every generated frame lies inside this 48x32 screen.
constexpr int kWidth = 48, kHeight = 32;

class Random {
 public:
  // Each seed maps to a fixed starting state, so building twice with one seed gives identical
  // documents.
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  int Below(int n) {
    // A 32-bit linear congruential step whose arithmetic wraps modulo 2^32.
    state_ = state_ * 1664525u + 1013904223u;
    // The low 8 bits are dropped before taking the remainder. The result lies in [0, n), and n
    // must be positive.
    return int((state_ >> 8) % uint32_t(n));
  }

 private:
  uint32_t state_;
};

std::vector<TGIFColor> Colors() {
  std::vector<TGIFColor> colors;
  for (int i = 0; i < 64; ++i)
    colors.push_back(MakeGIFColor(uint8_t(i * 4), uint8_t(255 - i * 4), uint8_t(i * 37)));
  return colors;
}

// A screen recording: full frames over a changing screen (a moving square, a line of changing
// text), each frame with the colours in its own order in a local table.
void BuildRecording(TGIFImage& document, uint32_t seed) {
  Random random(seed);
  const std::vector<TGIFColor> colors = Colors();
  // The screen holds numbers into Colors(), starting as random background colours 0 to 3.
  std::vector<int> screen(kWidth * kHeight);
  for (int& pixel : screen) pixel = random.Below(4);
  for (int f = 0; f < 10; ++f) {
    // The 5x5 square moves 3 right and 2 down per frame. The modulus keeps its far edge inside the
    // screen: x0 is at most 42, so x0 + 5 is at most 47.
    const int x0 = (f * 3) % (kWidth - 5), y0 = (f * 2) % (kHeight - 5);
    for (int y = y0; y < y0 + 5; ++y)
      for (int x = x0; x < x0 + 5; ++x) screen[y * kWidth + x] = 10 + f % 3;
    // Frames 1, 4 and 7 redraw row 20 with colours 20 to 59.
    if (f % 3 == 1)
      for (int x = 0; x < kWidth; ++x) screen[20 * kWidth + x] = 20 + random.Below(40);
    std::vector<int> order(64);
    std::iota(order.begin(), order.end(), 0);
    // A Fisher-Yates shuffle gives each frame its own table order. slotOf inverts it, so colour c
    // is written as the slot it holds in this frame.
    for (int i = 63; i > 0; --i) std::swap(order[size_t(i)], order[size_t(random.Below(i + 1))]);
    // Delays run from 5 to 24.
    FrameSpec layout{.Width = kWidth, .Height = kHeight, .Delay = 5 + random.Below(20)};
    std::vector<int> slotOf(64);
    for (int i = 0; i < 64; ++i) {
      layout.Local.push_back(colors[size_t(order[size_t(i)])]);
      slotOf[size_t(order[size_t(i)])] = i;
    }
    for (int pixel : screen) layout.Pixels.push_back(uint8_t(slotOf[size_t(pixel)]));
    AddFrame(document, layout);
  }
}

// Frames of any size and place, with transparency and every disposal, some on the global table
// and some with local tables.
void BuildMixed(TGIFImage& document, uint32_t seed) {
  Random random(seed);
  const std::vector<TGIFColor> colors = Colors();
  SetGlobalTable(document, colors);
  FrameSpec background{.Width = kWidth, .Height = kHeight, .Delay = 10};
  // Runs of 97 pixels cycle through colours 0, 1 and 2.
  for (int i = 0; i < kWidth * kHeight; ++i) background.Pixels.push_back(uint8_t(i / 97 % 3));
  AddFrame(document, background);
  for (int f = 1; f < 12; ++f) {
    FrameSpec layout;
    layout.Left = random.Below(kWidth - 4);
    layout.Top = random.Below(kHeight - 4);
    // Left is at most kWidth - 5 and Width at most kWidth - Left, so every frame fits the screen.
    layout.Width = 1 + random.Below(kWidth - layout.Left);
    layout.Height = 1 + random.Below(kHeight - layout.Top);
    layout.Delay = 1 + random.Below(30);
    layout.Disposal = random.Below(4);
    const bool local = random.Below(2) == 1;
    // A local table holds colours 32 to 63, so the same index shows different colours on global
    // and local frames.
    if (local) layout.Local.assign(colors.begin() + 32, colors.end());
    if (random.Below(2) == 1) layout.Transparent = 7;
    for (int i = 0; i < layout.Width * layout.Height; ++i)
      layout.Pixels.push_back(uint8_t(random.Below(3) == 0 ? 7 : (i / 5) % 9));
    AddFrame(document, layout);
  }
}

// The animation as a viewer shows it: each distinct screen with how long it stays.
std::vector<std::pair<std::vector<uint32_t>, int>> Timeline(const GiflibAnimation& animation) {
  // Consecutive equal screens are joined and their delays added, so removing a repeated frame and
  // carrying its time still compares equal.
  std::vector<std::pair<std::vector<uint32_t>, int>> timeline;
  for (size_t i = 0; i < animation.Frames.size(); ++i) {
    if (!timeline.empty() && timeline.back().first == animation.Frames[i])
      timeline.back().second += animation.Delays[i];
    else
      timeline.emplace_back(animation.Frames[i], animation.Delays[i]);
  }
  return timeline;
}

struct EquivalenceCase {
  const char* Name;
  void (*Build)(TGIFImage&, uint32_t);
  TOptimizationFlags Flags;
};

class OptimizeEquivalence : public ::testing::TestWithParam<EquivalenceCase> {};

TEST_P(OptimizeEquivalence, OptimisedFilesShowTheSameAnimation) {
  const EquivalenceCase& c = GetParam();
  const auto folder = std::filesystem::temp_directory_path() /
                      ("quillon_optimize_" + std::string(c.Name) + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TGIFImage plain, optimised;
    c.Build(plain, seed);
    c.Build(optimised, seed);
    // Only the optimised copy has its colour maps merged; the plain copy is written as built.
    MergeColorMaps(optimised);
    OptimizeAnimation(optimised, c.Flags, TReductionMode::Windows256, TDitherMode::Burkes, 8);
    // Optimising may remove frames but never adds any.
    EXPECT_LE(optimised.Frames.Count(), plain.Frames.Count());
    // Both files are overwritten for each seed, so only the last pair remains until the folder is
    // removed.
    plain.WriteToFile((folder / "plain.gif").string());
    optimised.WriteToFile((folder / "optimised.gif").string());
    const GiflibAnimation before = ReadWithGiflib((folder / "plain.gif").string());
    const GiflibAnimation after = ReadWithGiflib((folder / "optimised.gif").string());
    EXPECT_TRUE(Timeline(before) == Timeline(after));
  }
  std::filesystem::remove_all(folder);
}

constexpr TOptimizationFlags kAll = ooCrop | ooMerge | ooCleanup | ooColorMap;

INSTANTIATE_TEST_SUITE_P(
    , OptimizeEquivalence,
    ::testing::Values(EquivalenceCase{"recording_all", BuildRecording, kAll},
                      EquivalenceCase{"recording_merge_only", BuildRecording, ooMerge},
                      EquivalenceCase{"mixed_all", BuildMixed, kAll},
                      EquivalenceCase{"mixed_cleanup_and_crop", BuildMixed, ooCleanup | ooCrop}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quillon::testing
