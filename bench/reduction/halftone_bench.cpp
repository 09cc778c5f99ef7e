#include <benchmark/benchmark.h>

#include <vector>

#include "bench_images.h"
#include "shared/halftone_palette.h"

namespace quillon {
namespace {

// One captured 1920 x 1080 frame (32-bit rows) mapped to halftone indices, as every tick does.
void MapFrame(benchmark::State& state, const TBitmap& frame) {
  std::vector<uint8_t> indices(size_t(frame.Width()));
  NearestHalftoneIndex({0, 0, 0});  // the table is built once per process, not per frame
  for (auto _ : state) {
    for (int y = 0; y < frame.Height(); ++y) {
      MapRowToHalftone(frame.Row(y), indices.data(), indices.size());
      benchmark::DoNotOptimize(indices.data());
    }
  }
}

const auto registered = [] {
  static const TBitmap photo = PhotoLikeImage(1920, 1080, TPixelFormat::Pf32);
  static const TBitmap screen = ScreenLikeImage(1920, 1080, TPixelFormat::Pf32);
  benchmark::RegisterBenchmark("halftone_map_1080p", MapFrame, photo)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("halftone_map_1080p_screen", MapFrame, screen)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace quillon
