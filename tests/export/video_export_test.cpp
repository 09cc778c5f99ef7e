// A GIF as APNG, MP4 and WebM, read back by FFmpeg's demuxers and decoders: the GIF's pictures
// for the GIF's times, exact in APNG and close (luma PSNR above 35 dB) in the videos.

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <fstream>

#include "export/video_export.h"
#include "gif/frame_list.h"
#include "gif/recording_save.h"
#include "support/giflib_frames.h"
#include "support/screen_recording.h"
#include "support/screen_scenarios.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

struct TDecoded {
  int Width = 0, Height = 0;                    // as coded
  std::vector<std::vector<uint32_t>> Pictures;  // 0xRRGGBB, cropped to the asked size
  std::vector<int> StartsMs;
  int EndMs = 0;  // where the last picture ends
};

// Every picture of the file as FFmpeg decodes it, cropped to width x height.
TDecoded DecodeWithFfmpeg(const std::string& path, int width, int height) {
  TDecoded decoded;
  AVFormatContext* format = nullptr;
  EXPECT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0) << path;
  if (!format) return decoded;
  avformat_find_stream_info(format, nullptr);
  const AVStream* stream = format->streams[0];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, stream->codecpar);
  EXPECT_EQ(avcodec_open2(context, codec, nullptr), 0);
  decoded.Width = context->width, decoded.Height = context->height;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* scaler = nullptr;
  const auto toMs = [&](int64_t t) {
    return int(av_rescale_q(t, stream->time_base, AVRational{1, 1000}));
  };
  const auto receive = [&] {
    while (avcodec_receive_frame(context, frame) == 0) {
      scaler =
          sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                               frame->width, frame->height, AV_PIX_FMT_RGB24,
                               SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
      std::vector<uint8_t> rgb(size_t(frame->width) * size_t(frame->height) * 3);
      uint8_t* planes[1] = {rgb.data()};
      const int strides[1] = {frame->width * 3};
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
      std::vector<uint32_t> picture;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint8_t* p = rgb.data() + (size_t(y) * size_t(frame->width) + size_t(x)) * 3;
          picture.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
      decoded.Pictures.push_back(std::move(picture));
      decoded.StartsMs.push_back(toMs(frame->best_effort_timestamp));
    }
  };
  while (av_read_frame(format, packet) == 0) {
    decoded.EndMs = std::max(decoded.EndMs, toMs(packet->pts + packet->duration));
    avcodec_send_packet(context, packet);
    av_packet_unref(packet);
    receive();
  }
  avcodec_send_packet(context, nullptr);
  receive();
  // WebM keeps the last picture's time as the file's length rather than in its block.
  if (format->duration > 0)
    decoded.EndMs = std::max(decoded.EndMs, int(format->duration * 1000 / AV_TIME_BASE));
  sws_freeContext(scaler);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return decoded;
}

// PSNR of the brightness (BT.601 luma), the measure of video codecs: yuv420p keeps colour at
// half size by design, which alone costs coloured one-pixel text about 32 dB over all channels.
double LumaPsnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  const auto luma = [](uint32_t c) {
    return 0.299 * double(c >> 16 & 255) + 0.587 * double(c >> 8 & 255) + 0.114 * double(c & 255);
  };
  double error = 0;
  for (size_t i = 0; i < a.size(); ++i)
    error += (luma(a[i]) - luma(b[i])) * (luma(a[i]) - luma(b[i]));
  return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / error);
}

// An odd-sized desktop recording with uneven frame times.
TEST(VideoExportTest, EachFormatShowsTheGifsPicturesForTheirTimes) {
  TestFolder folder("quillon_video_export");
  constexpr int kWidth = 161, kHeight = 121;
  TFrameList frames(kWidth, kHeight);
  for (int i = 0; i < 12; ++i)
    frames.Add(HalftoneIndices(ScreenRecordingFrame(kWidth, kHeight, i)),
               uint16_t(i % 3 == 0 ? 7 : 15));
  const std::string gif = (folder.Path() / "in.gif").string();
  TSaveOptions options;
  options.Flags = ooCrop | ooMerge | ooCleanup | ooColorMap;
  SaveRecording(frames, options, gif);
  const GiflibAnimation expected = ReadWithGiflib(gif);

  struct TCase {
    TVideoFormat Format;
    const char* Name;
    bool Exact;
  };
  for (const TCase& c :
       {TCase{TVideoFormat::Apng, "out.png", true}, TCase{TVideoFormat::Mp4, "out.mp4", false},
        TCase{TVideoFormat::WebM, "out.webm", false}}) {
    SCOPED_TRACE(c.Name);
    const std::string path = (folder.Path() / c.Name).string();
    ExportVideo(gif, path, c.Format);
    const TDecoded decoded = DecodeWithFfmpeg(path, kWidth, kHeight);
    ASSERT_EQ(decoded.Pictures.size(), expected.Frames.size());
    if (!c.Exact) {
      EXPECT_EQ(decoded.Width % 2, 0);
      EXPECT_EQ(decoded.Height % 2, 0);
    }
    int startMs = 0;
    for (size_t k = 0; k < expected.Frames.size(); ++k) {
      EXPECT_EQ(decoded.StartsMs[k], startMs) << k;
      startMs += expected.Delays[k] * 10;
      if (c.Exact)
        EXPECT_TRUE(decoded.Pictures[k] == expected.Frames[k]) << k;
      else
        EXPECT_GT(LumaPsnr(decoded.Pictures[k], expected.Frames[k]), 35) << k;
    }
    EXPECT_EQ(decoded.EndMs, startMs);
  }
}

TEST(VideoExportTest, ADamagedGifFailsWithoutAFile) {
  TestFolder folder("quillon_video_export");
  const std::string gif = (folder.Path() / "broken.gif").string();
  std::ofstream(gif) << "GIF89a broken";
  const std::string mp4 = (folder.Path() / "out.mp4").string();
  EXPECT_THROW(ExportVideo(gif, mp4, TVideoFormat::Mp4), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(mp4));
}

}  // namespace
}  // namespace quillon::testing
