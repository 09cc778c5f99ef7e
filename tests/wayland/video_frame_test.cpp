#include "platform/video_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon::testing {
namespace {

// A 4 x 2 picture whose pixel (x, y) holds red x, green y, blue 9 in the given byte order, with
// two bytes of padding at each row's end.
std::vector<uint8_t> Picture(TVideoFormat format) {
  std::vector<uint8_t> bytes(2 * 18, 0xEE);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = bytes.data() + y * 18 + x * 4;
      p[0] = format == TVideoFormat::Bgrx ? 9 : uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = format == TVideoFormat::Bgrx ? uint8_t(x) : 9;
    }
  return bytes;
}

// (blue, green, red) of each pixel of a copied area, row by row.
std::vector<std::vector<int>> Pixels(const TScreenPixels& area) {
  std::vector<std::vector<int>> pixels;
  for (int y = 0; y < area.Height; ++y)
    for (int x = 0; x < area.Width; ++x) {
      const uint8_t* p = area.Bits + y * area.Stride + x * 4;
      pixels.push_back({p[0], p[1], p[2]});
    }
  return pixels;
}

TEST(VideoFrameTest, CutsAreasInBlueGreenRedFromEitherByteOrder) {
  for (TVideoFormat format : {TVideoFormat::Bgrx, TVideoFormat::Rgbx}) {
    const std::vector<uint8_t> bytes = Picture(format);
    TVideoFrame frame;
    EXPECT_EQ(frame.CopyArea(0, 0, 1, 1, 4, 2).Bits, nullptr);  // nothing shown yet
    frame.Show(bytes.data(), 18, 4, 2, format);
    using P = std::vector<int>;
    EXPECT_EQ(Pixels(frame.CopyArea(1, 1, 2, 1, 4, 2)), (std::vector<P>{{9, 1, 1}, {9, 1, 2}}));
    // Past the right edge and above the top: black there.
    EXPECT_EQ(Pixels(frame.CopyArea(3, -1, 2, 2, 4, 2)),
              (std::vector<P>{{0, 0, 0}, {0, 0, 0}, {9, 0, 3}, {0, 0, 0}}));
    // A picture twice the logical size (scale 2) is sampled: logical pixel 1 is picture pixel 2.
    EXPECT_EQ(Pixels(frame.CopyArea(0, 0, 2, 1, 2, 1)), (std::vector<P>{{9, 0, 0}, {9, 0, 2}}));
    EXPECT_EQ(frame.CopyArea(0, 0, 0, 1, 4, 2).Bits, nullptr);
  }
}

TEST(VideoFrameTest, AreaWhollyBesideThePictureIsBlack) {
  const std::vector<uint8_t> bytes = Picture(TVideoFormat::Bgrx);
  TVideoFrame frame;
  frame.Show(bytes.data(), 18, 4, 2, TVideoFormat::Bgrx);
  struct Case {
    int X, Y, ViewWidth;
  } cases[] = {
      {6, 0, 4},   // right of it (the monitor beside the shared one)
      {-5, 0, 4},  // left of it
      {0, 3, 4},   // below it
      {0, -4, 4},  // above it
      {3, 0, 2},   // right of a sampled picture
  };
  for (const Case& c : cases) {
    const TScreenPixels area = frame.CopyArea(c.X, c.Y, 3, 2, c.ViewWidth, 2);
    ASSERT_EQ(area.Width, 3) << c.X << "," << c.Y;
    EXPECT_EQ(Pixels(area), std::vector<std::vector<int>>(6, {0, 0, 0})) << c.X << "," << c.Y;
  }
}

}  // namespace
}  // namespace quillon::testing
