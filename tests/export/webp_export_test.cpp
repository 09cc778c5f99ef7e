// A GIF as an animated WebP, read back by libwebp's demuxer: the same pictures for the same
// times, exactly when lossless.

#include <gtest/gtest.h>
#include <webp/demux.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "export/webp_export.h"
#include "gif/frame_list.h"
#include "gif/recording_save.h"
#include "support/giflib_frames.h"
#include "support/screen_recording.h"
#include "support/screen_scenarios.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

// What libwebp shows: each picture as 0xRRGGBB with how long it stays, equal neighbours joined.
Timeline WebPTimeline(const std::string& path, int& width, int& height) {
  std::ifstream file(path, std::ios::binary);
  // Reads the whole file. If the file cannot be opened, the bytes are empty, the decoder below
  // comes back null and the check after it fails.
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  // Four bytes per pixel in R, G, B, A order, which the packing loop indexes as 4 * i before
  // dropping alpha.
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  EXPECT_NE(decoder, nullptr);
  if (!decoder) return {};
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  width = int(info.canvas_width), height = int(info.canvas_height);
  std::vector<std::vector<uint32_t>> screens;
  std::vector<int> delays;
  int previous = 0;
  uint8_t* rgba = nullptr;
  int timestamp = 0;
  // libwebp hands back the whole composed canvas together with the time at which that frame ends,
  // so each delay is the gap from the previous end: ends at 70 and 220 give delays 70 and 150.
  while (WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) {
    std::vector<uint32_t> screen(size_t(width) * size_t(height));
    for (size_t i = 0; i < screen.size(); ++i)
      screen[i] = uint32_t(rgba[4 * i]) << 16 | uint32_t(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
    screens.push_back(std::move(screen));
    delays.push_back(timestamp - previous);
    previous = timestamp;
  }
  WebPAnimDecoderDelete(decoder);
  return JoinTimeline(screens, delays);
}

// The same of the GIF, as giflib composes it, in milliseconds.
Timeline GifTimeline(const std::string& path) {
  const GiflibAnimation gif = ReadWithGiflib(path);
  std::vector<int> delays;
  // GIF delays count hundredths of a second, so a delay of 7 becomes 70 ms, matching the WebP
  // times.
  for (const int delay : gif.Delays) delays.push_back(delay * 10);
  return JoinTimeline(gif.Frames, delays);
}

double Psnr(const Timeline& a, const Timeline& b) {
  double error = 0, samples = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k)
    for (size_t i = 0; i < a[k].first.size(); ++i)
      for (const int shift : {0, 8, 16}) {
        const double d =
            double(a[k].first[i] >> shift & 255) - double(b[k].first[i] >> shift & 255);
        error += d * d, ++samples;
      }
  // Peak signal-to-noise ratio over red, green and blue of the pictures both timelines have.
  // Identical pictures would divide by zero, so they score 99.
  return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * samples / error);
}

TEST(WebPExportTest, ShowsTheGifsPicturesForTheirTimes) {
  TestFolder folder("quillon_webp_export");
  TFrameList frames(160, 120);
  for (int i = 0; i < 10; ++i)
    frames.Add(HalftoneIndices(ScreenRecordingFrame(160, 120, i)), uint16_t(i % 3 == 0 ? 7 : 15));
  const std::string gif = (folder.Path() / "in.gif").string();
  TSaveOptions options;
  options.Flags = ooCrop | ooMerge | ooCleanup | ooColorMap;
  SaveRecording(frames, options, gif);
  const Timeline expected = GifTimeline(gif);

  // A quality of -1 must give the GIF's exact pixels, while 90 only has to keep the PSNR above 30
  // dB.
  for (const int quality : {-1, 90}) {
    SCOPED_TRACE(quality);
    const std::string webp = (folder.Path() / "out.webp").string();
    ExportWebP(gif, webp, quality);
    int width = 0, height = 0;
    const Timeline shown = WebPTimeline(webp, width, height);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    // Both sides join equal neighbours, so pictures and times line up entry by entry only when the
    // counts agree; the ASSERT ends the test otherwise.
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k].second, expected[k].second) << k;
    if (quality < 0)
      for (size_t k = 0; k < shown.size(); ++k) EXPECT_TRUE(shown[k].first == expected[k].first);
    else
      EXPECT_GT(Psnr(shown, expected), 30);
  }
}

TEST(WebPExportTest, ADamagedGifFailsWithoutAFile) {
  TestFolder folder("quillon_webp_export");
  const std::string gif = (folder.Path() / "broken.gif").string();
  // A GIF signature with nothing readable after it.
  std::ofstream(gif) << "GIF89a broken";
  const std::string webp = (folder.Path() / "out.webp").string();
  EXPECT_THROW(ExportWebP(gif, webp, -1), std::runtime_error);
  // The failed export must leave no output file behind.
  EXPECT_FALSE(std::filesystem::exists(webp));
}

}  // namespace
}  // namespace quillon::testing
