// The colours frames were captured in, kept for a lossy save: by the reduction, and cut to the
// part a frame stores.

#include "gif/captured_colors.h"

#include <gtest/gtest.h>

#include "gif/frame_list.h"
#include "gif/reduced_frame_source.h"

namespace quillon::testing {
namespace {

// A full-colour picture whose pixel at (x, y) has red x, green y and blue 7.
std::vector<uint8_t> Picture(int width, int height) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bytes.insert(bytes.end(), {7, uint8_t(y), uint8_t(x), 0});
  return bytes;
}

std::vector<TRgb> Expected(const TPixelRect& rect) {
  std::vector<TRgb> colors;
  for (int y = rect.Top; y < rect.Bottom; ++y)
    for (int x = rect.Left; x < rect.Right; ++x) colors.push_back({uint8_t(x), uint8_t(y), 7});
  return colors;
}

TEST(CapturedColorsTest, GivesTheColoursOfARectInsideThePartKept) {
  const std::vector<uint8_t> picture = Picture(6, 5);
  const TCapturedColors part(picture, 6, {1, 1, 5, 4});
  for (const TPixelRect& rect :
       {TPixelRect{1, 1, 5, 4}, TPixelRect{2, 2, 4, 4}, TPixelRect{4, 1, 5, 2}})
    EXPECT_EQ(part.Inside(rect), Expected(rect));
  for (const TPixelRect& rect :
       {TPixelRect{0, 1, 5, 4}, TPixelRect{1, 1, 5, 5}, TPixelRect{2, 2, 2, 4}})
    EXPECT_TRUE(part.Inside(rect).empty());
  // A part the picture does not hold keeps nothing.
  EXPECT_TRUE(TCapturedColors(picture, 6, {0, 0, 7, 1}).Inside({0, 0, 1, 1}).empty());
  EXPECT_TRUE(TCapturedColors(picture, 6, {0, 3, 6, 6}).Inside({0, 3, 1, 4}).empty());
}

// Kept, each frame's colours come with its indices, also where only some pixels changed;
// otherwise none.
TEST(CapturedColorsTest, TheReductionKeepsEachFramesColoursOnlyWhenAsked) {
  TFrameList frames(6, 5, 4);
  std::vector<uint8_t> second = Picture(6, 5);
  second[4 * 8] = 200;
  frames.Add(Picture(6, 5), 10);
  frames.Add(second, 10);
  for (const bool keep : {false, true}) {
    TReducedFrameSource reduced(frames, TReductionMode::Quantize, {}, keep);
    std::vector<uint8_t> pixels;
    uint16_t delay = 0;
    for (const std::vector<uint8_t>& expected : {Picture(6, 5), second}) {
      ASSERT_TRUE(reduced.Next(pixels, delay));
      const std::span<const uint8_t> colors = reduced.FrameColors();
      EXPECT_EQ(std::vector<uint8_t>(colors.begin(), colors.end()),
                keep ? expected : std::vector<uint8_t>());
    }
  }
}

}  // namespace
}  // namespace quillon::testing
