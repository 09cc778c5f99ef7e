// portal_frame_1080p_ms: one 1920 x 1080 picture of the screen-cast portal's PipeWire stream to
// an 8-bit halftone frame: read in place from the stream's buffer (RGBx, byte-swapped), cut to
// the area and mapped to the halftone palette, as the recorder gets it. CPU time on one
// core; the picture looks like a desktop: lines of text on white beside a photo-like area.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/video_frame.h"
#include "shared/halftone_palette.h"

namespace quillon {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::vector<uint8_t> DesktopPicture() {
  std::vector<uint8_t> rgbx(size_t(kWidth) * kHeight * 4);
  std::mt19937 random(7);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = rgbx.data() + (size_t(y) * kWidth + x) * 4;
      if (x < kWidth / 2) {
        // Text: runs of dark glyph strokes on 18-pixel lines.
        const bool ink = y % 18 < 12 && (x / 3 + y / 18 * 7) % 11 < 4 && random() % 3 != 0;
        p[0] = p[1] = p[2] = ink ? 30 : 250;
      } else {
        // A photo: smooth colours with grain.
        const int grain = int(random() % 16);
        p[0] = uint8_t((x * 255 / kWidth + grain) & 0xFF);
        p[1] = uint8_t((y * 255 / kHeight + grain) & 0xFF);
        p[2] = uint8_t(((x + y) / 12 + grain) & 0xFF);
      }
      p[3] = 255;
    }
  return rgbx;
}

void BM_portal_frame_1080p(benchmark::State& state) {
  const std::vector<uint8_t> buffer = DesktopPicture();
  TVideoFrame frame;
  std::vector<uint8_t> halftone(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    frame.Show(buffer.data(), size_t(kWidth) * 4, kWidth, kHeight, TVideoFormat::Rgbx);
    const TScreenPixels area = frame.CopyArea(0, 0, kWidth, kHeight, kWidth, kHeight);
    for (int y = 0; y < area.Height; ++y)
      MapRowToHalftone(area.Bits + y * area.Stride, halftone.data() + size_t(y) * kWidth,
                       size_t(kWidth));
    benchmark::DoNotOptimize(halftone.data());
  }
}
BENCHMARK(BM_portal_frame_1080p)->Name("portal_frame_1080p")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon

BENCHMARK_MAIN();
