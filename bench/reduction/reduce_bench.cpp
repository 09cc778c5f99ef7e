/*
 * Times ReduceToPalette on a 1920 x 1080 24-bit photo-like image and a screen-like one, under six
 * pairings of reduction and dither mode. A lambda run during static initialisation builds both
 * images and registers one Google Benchmark per case. Each is bound to Reduce, which runs the
 * whole reduction once per iteration.
 */
#include <benchmark/benchmark.h>

#include "bench_images.h"
#include "gif/color_reduction.h"

namespace quillon {

// ReduceToPalette of a 24-bit 1920 x 1080 image, all of it: quantiser pass, matching, dithering
// and the result bitmap.
void Reduce(benchmark::State& state, const TBitmap& image, TReductionMode mode,
            TDitherMode dither) {
  for (auto _ : state) {
    TBitmap result = ReduceToPalette(image, mode, dither, 8);
    // Keeps the result observable so the reduction is not optimised away.
    benchmark::DoNotOptimize(result);
  }
}

namespace {

const auto registered = [] {
  static const TBitmap photo = PhotoLikeImage(1920, 1080, TPixelFormat::Pf24);
  static const TBitmap screen = ScreenLikeImage(1920, 1080, TPixelFormat::Pf24);
  struct TCase {
    const char* Name;
    const TBitmap* Image;
    TReductionMode Mode;
    TDitherMode Dither;
  };
  const TCase cases[] = {
      {"quantize_windows_fs_1080p", &photo, TReductionMode::QuantizeWindows,
       TDitherMode::FloydSteinberg},
      {"quantize_windows_fs_1080p_screen", &screen, TReductionMode::QuantizeWindows,
       TDitherMode::FloydSteinberg},
      {"quantize_nearest_1080p_photo", &photo, TReductionMode::Quantize, TDitherMode::Nearest},
      {"quantize_nearest_1080p_screen", &screen, TReductionMode::Quantize, TDitherMode::Nearest},
      {"quantize_fs_1080p_photo", &photo, TReductionMode::Quantize, TDitherMode::FloydSteinberg},
      {"quantize_fs_1080p_screen", &screen, TReductionMode::Quantize, TDitherMode::FloydSteinberg},
  };
  // Registers each case under its Name, reporting in milliseconds, with iteration counts left to
  // the library.
  for (const auto& c : cases)
    benchmark::RegisterBenchmark(c.Name, Reduce, *c.Image, c.Mode, c.Dither)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace quillon
