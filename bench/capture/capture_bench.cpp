// Screen capture figures, on an Xvfb screen of 1920 x 1080 that the program starts for itself:
//   capture_copy_800x600_ms, capture_copy_1080p_ms: one screen copy with the cursor drawn in;
//   capture_copy_vs_ffmpeg: that copy's time per frame over ffmpeg's x11grab (-draw_mouse 1)
//     capturing the same area for the same number of frames, the larger of the two sizes' ratios;
//   capture_1080p_ms: the grabber's whole CaptureFrame (copy, cursor, halftone mapping).
// All are wall-clock times: most of a copy's work happens in the X server.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/screen_grabber.h"
#include "platform/x11_screen.h"
#include "support/full_screen_window.h"
#include "support/own_display.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 200;
// ffmpeg's start-up varies by tens of milliseconds: its time per frame is taken over many frames.
constexpr int kFfmpegFrames = 1000;

struct TSize {
  int Width, Height;
};
constexpr TSize kSizes[] = {{800, 600}, {1920, 1080}};

// Fills the screen with a busy picture once, so copies move real pixels.
double CopyMsPerFrame(TX11Screen& screen, TSize size, int frames) {
  TCursorImage cursor;
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    const TScreenPixels pixels = screen.CopyArea(0, 0, size.Width, size.Height, &cursor);
    if (!pixels.Bits) throw std::runtime_error("the screen cannot be read");
    DrawCursor(cursor, cursor.X - cursor.HotX, cursor.Y - cursor.HotY, pixels);
    benchmark::DoNotOptimize(pixels.Bits[0]);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

// Wall time of one ffmpeg run capturing `frames` frames of the area.
double FfmpegSeconds(TSize size, int frames) {
  const std::string command =
      "ffmpeg -hide_banner -loglevel error -f x11grab -draw_mouse 1 -framerate 100000 "
      "-video_size " +
      std::to_string(size.Width) + "x" + std::to_string(size.Height) + " -i " +
      std::getenv("DISPLAY") + "+0,0 -frames:v " + std::to_string(frames) +
      " -f null - </dev/null >/dev/null 2>&1";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ffmpeg's time per frame without its start-up: the difference of a long and a short run.
double FfmpegMsPerFrame(TSize size) {
  const double shortRun = FfmpegSeconds(size, 50);
  const double longRun = FfmpegSeconds(size, 50 + kFfmpegFrames);
  return std::max(longRun - shortRun, 1e-9) * 1000.0 / kFfmpegFrames;
}

void Copy(benchmark::State& state, TSize size, const char* figure) {
  TX11Screen screen;
  if (!screen.IsOpen()) return state.SkipWithError("no X display");
  double total = 0;
  for (auto _ : state) total += CopyMsPerFrame(screen, size, kFrames);
  state.counters[figure] = total / double(state.iterations());
}

void CopyVersusFfmpeg(benchmark::State& state) {
  TX11Screen screen;
  if (!screen.IsOpen()) return state.SkipWithError("no X display");
  double total = 0;
  for (auto _ : state) {
    double worst = 0;
    for (TSize size : kSizes)
      worst = std::max(worst, CopyMsPerFrame(screen, size, kFfmpegFrames) / FfmpegMsPerFrame(size));
    total += worst;
  }
  state.counters["capture_copy_vs_ffmpeg"] = total / double(state.iterations());
}

void CaptureFrame(benchmark::State& state) {
  TFullScreenWindow window;
  TScreenGrabber grabber(window);
  int frames = 0, width = 0;
  grabber.OnFrame = [&](const TBitmap& frame) {
    ++frames;
    width = frame.Width();
  };
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) grabber.CaptureFrame(false);
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kFrames;
  }
  if (frames == 0 || width != 1920) return state.SkipWithError("no 1920 x 1080 frames");
  state.counters["capture_1080p_ms"] = total / double(state.iterations());
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  using namespace quillon;
  EnsureOwnDisplay(argc, argv);
  // The grabber reads the display scale from Qt; the offscreen platform answers 1.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::RegisterBenchmark("capture_copy_800x600_ms", Copy, TSize{800, 600},
                               "capture_copy_800x600_ms");
  benchmark::RegisterBenchmark("capture_copy_1080p_ms", Copy, TSize{1920, 1080},
                               "capture_copy_1080p_ms");
  benchmark::RegisterBenchmark("capture_copy_vs_ffmpeg", CopyVersusFfmpeg);
  benchmark::RegisterBenchmark("capture_1080p_ms", CaptureFrame);
  if (std::getenv("QUILLON_BENCH_XVFB")) PaintOwnDisplay();
  // Each iteration already times many frames, mostly spent in the X server or in ffmpeg, so one
  // iteration is enough; a --benchmark_min_time given on the command line still wins.
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, const_cast<char*>("--benchmark_min_time=0.001"));
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
