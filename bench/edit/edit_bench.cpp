// The trim of a long full-HD recording against the save that made it:
//   trim_1080p_2000_frames_s: seconds to trim 100 frames off each end of a 2000-frame 1920 x 1080
//     recording;
//   trim_vs_save: that time over the time of the save that made the recording;
//   trim_peak_mb: the trim's peak resident memory, in a process of its own.
// The recording is a desktop: a still page of text with a window moving across it and a line of
// text that grows, in halftone indices as the recorder captures them. Each process saves and
// trims it once and every repetition reports those figures.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "edit/edit_plan.h"
#include "gif/recording_save.h"
#include "support/scratch_folder.h"

namespace quillon {
namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFrames = 2000, kTrimmed = 100;

// Frames made as they are read: only one is held.
class TDesktopFrames : public TFrameSource {
 public:
  int Width() const override { return kWidth; }
  int Height() const override { return kHeight; }
  size_t FrameCount() const override { return kFrames; }
  void Rewind() override { next_ = 0; }
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override {
    if (next_ >= kFrames) return false;
    pixels.resize(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = pixels.data() + size_t(y) * kWidth;
      for (int x = 0; x < kWidth; ++x)
        row[x] = (y % 18 < 12 && (x * 7 + y / 18 * 13) % 11 < 6) ? 0 : 215;
    }
    // A window that moves a little every frame, and a line of text that grows.
    const int left = (next_ * 3) % (kWidth - 400), top = 200 + (next_ / 7) % 400;
    for (int y = top; y < top + 300; ++y)
      for (int x = left; x < left + 400; ++x)
        pixels[size_t(y) * kWidth + x] = uint8_t(30 + (x - left) / 40 + (y - top) / 60 * 6);
    for (int x = 0; x < std::min(kWidth, next_); ++x)
      pixels[size_t(kHeight - 20) * kWidth + x] = uint8_t(x % 5 == 0 ? 0 : 200);
    delayCs = 10;
    ++next_;
    return true;
  }

 private:
  int next_ = 0;
};

double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct TFigures {
  double SaveS = 0, TrimS = 0, TrimPeakMb = 0;
};

const TFigures& Figures() {
  static const TFigures figures = [] {
    TFigures measured;
    const std::string recording = (ScratchFolder() / "recording.gif").string();
    const std::string trimmed = (ScratchFolder() / "trimmed.gif").string();
    TSaveOptions options;
    options.Flags = ooCrop | ooMerge | ooCleanup | ooColorMap;
    TDesktopFrames frames;
    auto start = std::chrono::steady_clock::now();
    SaveRecording(frames, options, recording);
    measured.SaveS = Seconds(start);

    TEditPlan plan;
    plan.From = TFramePoint{false, kTrimmed};
    plan.To = TFramePoint{false, kFrames - 1 - kTrimmed};
    start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      SaveEditedGif(recording, plan, options, trimmed, TPublish::Replace);
      _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    measured.TrimS = Seconds(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    measured.TrimPeakMb = double(usage.ru_maxrss) / 1024.0;
    return measured;
  }();
  return figures;
}

void trim_1080p_2000_frames_s(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Figures());
  state.counters["trim_1080p_2000_frames_s"] = Figures().TrimS;
}
BENCHMARK(trim_1080p_2000_frames_s)->Iterations(1);

void trim_vs_save(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Figures());
  state.counters["trim_vs_save"] = Figures().TrimS / Figures().SaveS;
}
BENCHMARK(trim_vs_save)->Iterations(1);

void trim_peak_mb(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Figures());
  state.counters["trim_peak_mb"] = Figures().TrimPeakMb;
}
BENCHMARK(trim_peak_mb)->Iterations(1);

}  // namespace
}  // namespace quillon

BENCHMARK_MAIN();
