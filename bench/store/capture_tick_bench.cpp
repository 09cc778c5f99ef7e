// capture_tick_1080p_ms: one capture tick of a 1920 x 1080 area as a recording runs it: the
// screen copy with the cursor, the halftone mapping and handing the frame to the recorder's store,
// whose worker compresses it on the same core between ticks. Ticks come every 100 ms and the
// cursor moves between them; the figure is the median wall time of a tick.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/screen_grabber.h"
#include "recording/recorder.h"
#include "support/full_screen_window.h"
#include "support/own_display.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTicks = 50;

void MoveCursor(int tick) {
  const std::string command = "xdotool mousemove " + std::to_string(200 + tick * 29 % 1500) + " " +
                              std::to_string(150 + tick * 17 % 800) + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    // A still cursor still measures the tick.
  }
}

void CaptureTick(benchmark::State& state) {
  const std::filesystem::path spool = std::filesystem::temp_directory_path();
  TFullScreenWindow window;
  TScreenGrabber grabber(window);
  std::vector<double> ticks;
  int frames = 0;
  for (auto _ : state) {
    TRecorder recorder;
    recorder.SpoolFolder = spool.string();
    recorder.AnonymousSpool = true;
    grabber.OnFrame = [&](const TBitmap& frame) { recorder.AddCapturedFrame(frame); };
    auto due = Clock::now();
    for (int i = 0; i < kTicks; ++i) {
      MoveCursor(i);
      std::this_thread::sleep_until(due += std::chrono::milliseconds(100));
      const auto start = Clock::now();
      grabber.CaptureFrame(false);
      ticks.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    frames += recorder.FrameTotal();
  }
  if (frames != kTicks * int(state.iterations()))
    return state.SkipWithError("the recorder did not take every tick");
  std::nth_element(ticks.begin(), ticks.begin() + ticks.size() / 2, ticks.end());
  state.counters["capture_tick_1080p_ms"] = ticks[ticks.size() / 2];
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  using namespace quillon;
  EnsureOwnDisplay(argc, argv);
  // The grabber reads the display scale from Qt; the offscreen platform answers 1.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::RegisterBenchmark("capture_tick_1080p_ms", CaptureTick)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  if (std::getenv("QUILLON_BENCH_XVFB")) PaintOwnDisplay();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
