/*
 * Encodes a GIF's composed frames as an animated WebP with libwebp's animation encoder. The
 * encoder is created at the first frame, with that frame's size. Each frame is stamped with the
 * sum of the delays before it, and a final timestamp closes the last frame. The assembled bytes
 * are written in one go and always freed.
 */
#include "export/webp_export.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <new>
#include <stdexcept>

#include "export/composed_frames.h"
#include "gif/gif_image.h"

namespace quillon {

namespace {

struct TEncoderDelete {
  void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};

}  // namespace

void ExportWebP(const std::string& gifPath, const std::string& webpPath, int quality,
                const TExportControl& control) {
  std::unique_ptr<WebPAnimEncoder, TEncoderDelete> encoder;
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw std::runtime_error("libwebp does not match its headers");
  // A quality below 0 selects lossless mode. Quality 75 is then used as libwebp's lossless effort
  // setting rather than as a fidelity level.
  config.lossless = quality < 0 ? 1 : 0;
  config.quality = quality < 0 ? 75.0f : float(quality);
  // Exact colours under transparent pixels keep lossless frames exact.
  config.exact = 1;
  int timestampMs = 0;
  ForEachComposedFrame(
      gifPath,
      [&](const TComposedFrame& frame) {
        if (!encoder) {
          WebPAnimEncoderOptions options;
          if (!WebPAnimEncoderOptionsInit(&options))
            throw std::runtime_error("libwebp does not match its headers");
          // A loop count of 0 makes the animation repeat forever.
          options.anim_params.loop_count = 0;
          encoder.reset(WebPAnimEncoderNew(frame.Width, frame.Height, &options));
          if (!encoder) throw std::bad_alloc();
        }
        WebPPicture picture;
        if (!WebPPictureInit(&picture))
          throw std::runtime_error("libwebp does not match its headers");
        picture.use_argb = 1;
        picture.width = frame.Width;
        picture.height = frame.Height;
        // Rows are `Width * 4` bytes with no padding. On failure the picture is freed before
        // throwing.
        if (!WebPPictureImportRGBA(&picture, frame.Rgba.data(), frame.Width * 4)) {
          WebPPictureFree(&picture);
          throw std::bad_alloc();
        }
        // The picture is freed right after the add whether or not it succeeded.
        const bool added = WebPAnimEncoderAdd(encoder.get(), &picture, timestampMs, &config);
        WebPPictureFree(&picture);
        if (!added)
          throw std::runtime_error(webpPath + ": " + WebPAnimEncoderGetError(encoder.get()));
        // With delays of 100 and 40, the frames are stamped 0 and 100, and 140 is left for the
        // closing call.
        timestampMs += frame.DelayMs;
      },
      control);
  // The end time gives the last frame its duration.
  WebPData data;
  WebPDataInit(&data);
  // Adding no picture at 140 gives the last frame 140 - 100 = 40 ms. Assemble then builds the file
  // in memory.
  if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestampMs, nullptr) ||
      !WebPAnimEncoderAssemble(encoder.get(), &data))
    throw std::runtime_error(webpPath + ": " + WebPAnimEncoderGetError(encoder.get()));
  // The try/catch frees the assembled data on both paths: when writing throws and when it
  // succeeds.
  try {
    WriteFileSafely(
        webpPath, [&](TStream& stream) { stream.WriteChecked(data.bytes, data.size); },
        TPublish::Replace);
  } catch (...) {
    WebPDataClear(&data);
    throw;
  }
  WebPDataClear(&data);
}

}  // namespace quillon
