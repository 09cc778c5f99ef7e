// capture_tick_1080p_ms: one capture tick of a 1920 x 1080 area as a recording runs it: the
// screen copy with the cursor, the halftone mapping and handing the frame to the recorder's store,
// whose worker compresses it on the same core between ticks. Ticks come every 100 ms and the
// cursor moves between them; the figure is the median wall time of a tick, while a second
// process keeps the other core busy.
// capture_tick_1080p_scrolling_ms: the same while the whole picture moves by a few pixels every
// tick, so that nearly every pixel changes: the worst case of a desktop.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

// Moves the whole root picture 3 pixels left or right, as scrolling moves most of a screen.
class TScroller {
 public:
  TScroller() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    gc_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc_, root_, 0, nullptr);
  }
  ~TScroller() { xcb_disconnect(connection_); }

  void Step(int tick) {
    const int16_t shift = tick % 2 ? 3 : -3;
    xcb_copy_area(connection_, root_, root_, gc_, int16_t(std::max(0, -shift)), 0,
                  int16_t(std::max(0, int(shift))), 0, 1920 - 3, 1080);
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  xcb_gcontext_t gc_ = 0;
};

// A process spinning on the core the benchmark does not run on, for as long as this lives.
class TBusyOtherCore {
 public:
  TBusyOtherCore() {
    cpu_set_t mine;
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2 || sched_getaffinity(0, sizeof mine, &mine) != 0) return;
    int other = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && other < 0; ++cpu)
      if (!CPU_ISSET(cpu, &mine) && cpu < sysconf(_SC_NPROCESSORS_ONLN)) other = cpu;
    child_ = fork();
    if (child_ != 0) return;
    if (other >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(other, &set);
      sched_setaffinity(0, sizeof set, &set);
    }
    for (;;) asm volatile("" ::: "memory");
  }
  ~TBusyOtherCore() {
    if (child_ > 0) kill(child_, SIGKILL);
  }

 private:
  pid_t child_ = -1;
};

void CaptureTick(benchmark::State& state, bool scrolling) {
  const TBusyOtherCore busy;
  std::optional<TScroller> scroller;
  if (scrolling) scroller.emplace();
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
      if (scroller) scroller->Step(i);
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
  state.counters[scrolling ? "capture_tick_1080p_scrolling_ms" : "capture_tick_1080p_ms"] =
      ticks[ticks.size() / 2];
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  using namespace quillon;
  EnsureOwnDisplay(argc, argv);
  // The grabber reads the display scale from Qt; the offscreen platform answers 1.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  for (const bool scrolling : {false, true})
    benchmark::RegisterBenchmark(
        scrolling ? "capture_tick_1080p_scrolling_ms" : "capture_tick_1080p_ms",
        [scrolling](benchmark::State& state) { CaptureTick(state, scrolling); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  if (std::getenv("QUILLON_BENCH_XVFB")) PaintOwnDisplay();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
