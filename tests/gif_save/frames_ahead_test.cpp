// Frames read ahead on a thread of their own come as the source gives them.

#include "gif/frames_ahead.h"

#include <gtest/gtest.h>

#include "gif/gif_exception.h"

namespace quillon::testing {
namespace {

// Frame k: 3 pixels of value k, a delay of k, a table of its own with k in red and full colours
// of k + 100; reading frame `failAt` fails.
class TNumberedFrames final : public TFrameSource {
 public:
  TNumberedFrames(size_t count, size_t failAt) : count_(count), failAt_(failAt) {}
  int Width() const override { return 3; }
  int Height() const override { return 1; }
  size_t FrameCount() const override { return count_; }
  void Rewind() override { next_ = 0; }
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override {
    if (next_ == failAt_) throw GIFException(TGifErrorKind::InvalidGifData, int(next_));
    if (next_ == count_) return false;
    pixels.assign(3, uint8_t(next_));
    delayCs = uint16_t(next_);
    palette_ = {TRgb{uint8_t(next_), 0, 0}};
    colors_.assign(12, uint8_t(next_ + 100));
    ++next_;
    return true;
  }
  std::span<const TRgb> FramePalette() const override { return palette_; }
  std::span<const uint8_t> FrameColors() const override { return colors_; }

 private:
  size_t count_, failAt_, next_ = 0;
  std::vector<TRgb> palette_;
  std::vector<uint8_t> colors_;
};

// Reads up to `count` frames, alternating Next and NextView, and checks each is frame k.
void ExpectFrames(TFramesAhead& ahead, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    SCOPED_TRACE(k);
    std::vector<uint8_t> pixels;
    std::span<const uint8_t> view;
    uint16_t delay = 0;
    if (k % 2 == 0) {
      ASSERT_TRUE(ahead.Next(pixels, delay));
    } else {
      ASSERT_TRUE(ahead.NextView(view, delay));
      pixels.assign(view.begin(), view.end());
    }
    EXPECT_EQ(pixels, std::vector<uint8_t>(3, uint8_t(k)));
    EXPECT_EQ(delay, k);
    ASSERT_EQ(ahead.FramePalette().size(), 1u);
    EXPECT_EQ(ahead.FramePalette()[0].R, k);
    const std::span<const uint8_t> colors = ahead.FrameColors();
    EXPECT_EQ(std::vector<uint8_t>(colors.begin(), colors.end()),
              std::vector<uint8_t>(12, uint8_t(k + 100)));
  }
}

TEST(FramesAheadTest, GivesTheSourceFramesInOrderAgainAfterEachRewind) {
  TNumberedFrames source(9, SIZE_MAX);
  TFramesAhead ahead(source, 2);
  EXPECT_EQ(ahead.FrameCount(), 9u);
  ExpectFrames(ahead, 9);
  std::vector<uint8_t> pixels;
  uint16_t delay = 0;
  EXPECT_FALSE(ahead.Next(pixels, delay));
  EXPECT_FALSE(ahead.Next(pixels, delay));
  // From the start again, once after the end and once half way.
  ahead.Rewind();
  ExpectFrames(ahead, 4);
  ahead.Rewind();
  ExpectFrames(ahead, 9);
  EXPECT_FALSE(ahead.Next(pixels, delay));
}

TEST(FramesAheadTest, TheSourceFailureComesAtTheFrameItFailedOn) {
  TNumberedFrames source(9, 5);
  TFramesAhead ahead(source, 3);
  ExpectFrames(ahead, 5);
  std::vector<uint8_t> pixels;
  uint16_t delay = 0;
  EXPECT_THROW(ahead.Next(pixels, delay), GIFException);
  EXPECT_THROW(ahead.Next(pixels, delay), GIFException);
  ahead.Rewind();
  ExpectFrames(ahead, 2);
  // Left while the reader waits ahead: ends without reading on.
}

}  // namespace
}  // namespace quillon::testing
