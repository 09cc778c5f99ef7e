// What the player keeps for reuse never changes what it shows: with any budget and in any order
// of play and seeks, every frame is the picture the first pass composed.

#include <gtest/gtest.h>

#include "gif_builder.h"
#include "player/hi_gif.h"
#include "player/key_canvases.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

using testing::GifBuilder;

constexpr int kWidth = 16, kHeight = 12, kFrames = 60;

// Index 5 is the background; index 0 is the transparent one where a frame has one.
std::vector<TRgb> EightColors() {
  return {{0, 0, 0},     {255, 0, 0},     {0, 255, 0},   {0, 0, 255},
          {255, 255, 0}, {255, 255, 255}, {255, 0, 255}, {0, 255, 255}};
}

// Frames of every size and place (some partly off the screen), with every disposal. Frame 0 is
// opaque and cleared to the background; frame 1 could be see-through but is not, and covers
// only part of it; transparent pixels come later.
GifBuilder MixedAnimation() {
  GifBuilder gif(kWidth, kHeight, EightColors(), 5);
  gif.Control(2, 10).Image(0, 0, kWidth, kHeight,
                           std::vector<uint8_t>(size_t(kWidth) * kHeight, 1));
  gif.Control(1, 10, 0).Image(4, 3, 6, 5, std::vector<uint8_t>(30, 2));
  uint32_t seed = 7;
  const auto next = [&](uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  for (int i = 2; i < kFrames; ++i) {
    const int left = int(next(kWidth)), top = int(next(kHeight));
    const int width = 1 + int(next(kWidth)), height = 1 + int(next(kHeight));
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    for (uint8_t& pixel : pixels) pixel = uint8_t(next(8));
    gif.Control(int(next(4)), 10, next(3) == 0 ? 0 : -1).Image(left, top, width, height, pixels);
  }
  return gif.Trailer();
}

// The picture as shown: 0 where nothing opaque covers a point.
std::vector<uint32_t> Picture(const THIGif& player) {
  const TBitmap& composite = player.Composite();
  const TFrameMask* mask = player.CompositeMask();
  std::vector<uint32_t> points;
  for (int y = 0; y < composite.Height(); ++y)
    for (int x = 0; x < composite.Width(); ++x) {
      const TRgb c = composite.PixelColor(x, y);
      points.push_back(mask && mask->Get(x, y) ? 0 : 0xFF000000u | c.R << 16 | c.G << 8 | c.B);
    }
  return points;
}

class PlayerCache : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = MixedAnimation().Save(dir_ / "mixed.gif");
    THIGif player(std::make_unique<TManualFrameTimer>());
    player.OnFrame = [&](const TBitmap&) { firstPass_.push_back(Picture(player)); };
    player.OpenFile(path_);
    for (int i = 1; i < kFrames; ++i) player.NextFrame();
  }

  TestFolder dir_{"quillon_player_cache"};
  std::string path_;
  std::vector<std::vector<uint32_t>> firstPass_;
};

TEST_F(PlayerCache, AnyBudgetAndOrderShowsWhatTheFirstPassComposed) {
  ASSERT_EQ(firstPass_.size(), size_t(kFrames));
  // A copy of the composed picture takes at most 1536 bytes here, a decoded frame 432.
  for (const size_t budget : {size_t(0), size_t(12000), size_t(256) << 20}) {
    SCOPED_TRACE(budget);
    THIGif player(std::make_unique<TManualFrameTimer>());
    player.CacheBudget = budget;
    int shown = 0;
    player.OnFrame = [&](const TBitmap&) {
      ++shown;
      EXPECT_TRUE(Picture(player) == firstPass_[size_t(player.CurrentIndex())])
          << "frame " << player.CurrentIndex() << ", step " << shown;
      EXPECT_LE(player.CachedBytes(), budget + 432);
    };
    player.OpenFile(path_);
    // Two and a half loops, each frame from the one before.
    for (int i = 1; i < 5 * kFrames / 2; ++i) player.NextFrame();
    // Backwards, then anywhere.
    for (int i = kFrames - 1; i >= 0; --i) player.SeekFrame(i);
    uint32_t seed = 3;
    for (int i = 0; i < 100; ++i) {
      seed = seed * 1664525u + 1013904223u;
      player.SeekFrame(int((seed >> 8) % kFrames));
    }
  }
}

// A budget for five copies, offered a copy after every one of 200 frames.
TEST(KeyCanvases, CopiesStaySpreadEvenlyWithinTheirBudget) {
  TComposeState state;
  state.Composite = TBitmap(10, 10, TPixelFormat::Pf24);
  TKeyCanvases keys;
  keys.Budget = 5 * state.Bytes();
  for (int index = 0; index <= 200; ++index) {
    keys.Offer(index, state);
    ASSERT_LE(keys.Bytes(), keys.Budget);
  }
  // Never further apart than twice what the budget allows for, and a copy within one spacing
  // of any frame.
  EXPECT_LE(keys.Spacing(), 2 * 200 / 5);
  int keyIndex = -1;
  EXPECT_EQ(keys.AtOrBefore(keys.Spacing() - 1, keyIndex), nullptr);
  for (int index = keys.Spacing(); index <= 200; ++index) {
    ASSERT_NE(keys.AtOrBefore(index, keyIndex), nullptr) << index;
    EXPECT_LE(keyIndex, index);
    EXPECT_LT(index - keyIndex, keys.Spacing()) << index;
  }

  // A copy larger than the whole budget is not kept.
  keys.Clear();
  keys.Budget = state.Bytes() - 1;
  keys.Offer(8, state);
  EXPECT_EQ(keys.Bytes(), 0u);
  EXPECT_EQ(keys.AtOrBefore(8, keyIndex), nullptr);
}

}  // namespace
}  // namespace quillon::testing
