// The still-image export's GIF, read back by giflib.

#include "library/gif_frame_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "support/giflib_reader.h"
#include "support/screen_recording.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

// How close the picture in the file at `path` is to `frame`: the peak signal-to-noise ratio over
// the three channels, in dB; 0 when the file does not hold one frame of the same size.
double PsnrOfFile(const std::string& path, const TBitmap& frame) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  TDecodedGif gif;
  if (!DecodeWithGiflib(bytes, gif) || gif.Frames.size() != 1) return 0;
  const TDecodedFrame& image = gif.Frames[0];
  if (image.Width != frame.Width() || image.Height != frame.Height()) return 0;
  const std::vector<TRgb>& table = image.LocalTable.empty() ? gif.GlobalTable : image.LocalTable;
  double error = 0;
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      const TRgb got = table.at(image.Pixels[size_t(y) * size_t(frame.Width()) + size_t(x)]);
      const TRgb want = frame.PixelColor(x, y);
      for (const int d : {got.R - want.R, got.G - want.G, got.B - want.B}) error += double(d) * d;
    }
  const double mean = error / (3.0 * frame.Width() * frame.Height());
  return 10 * std::log10(255.0 * 255.0 / std::max(mean, 1e-9));
}

// A desktop and a smooth photo-like sweep of some 65000 colours: the 256 colours the export keeps
// are cut from the picture's own colours, weighted by their pixels, so large areas come out
// close.
TEST(GifFrameWriter, AFullColorPictureKeepsCloseToItsColors) {
  TBitmap sweep(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      sweep.SetPixelColor(x, y, TRgb{uint8_t(x), uint8_t((x + y) / 2), uint8_t(255 - y)});
  const struct {
    const char* Name;
    TBitmap Picture;
    double LeastPsnr;
  } cases[] = {
      {"desktop", ScreenRecordingFrame(480, 360, 0), 37},
      {"sweep", sweep, 32},
  };
  const TestFolder folder("quillon_frame_gif");
  for (const auto& c : cases) {
    const std::string path = (folder / (std::string(c.Name) + ".gif")).string();
    ASSERT_TRUE(WriteFrameAsGif(c.Picture, path)) << c.Name;
    EXPECT_GT(PsnrOfFile(path, c.Picture), c.LeastPsnr) << c.Name;
  }
}

}  // namespace
}  // namespace quillon::testing
