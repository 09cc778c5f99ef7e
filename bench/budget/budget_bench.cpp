// The size budget on a long desktop recording (met, and its time against the plain save), what
// each step costs in PSNR for the bytes it saves (the order the budget takes them in), and lossy
// LZW against gifsicle's at the same PSNR, on a made recording and on a real desktop's frames.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gif/frame_list.h"
#include "gif/size_budget.h"
#include "recording/recorder.h"
#include "support/desktop_frames.h"
#include "support/giflib_frames.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/screen_recording.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr TOptimizationFlags kAll = ooCrop | ooMerge | ooCleanup | ooColorMap;

// Frames both sides are given, each on screen for DelayCs.
struct TClip {
  int Width = 0, Height = 0, DelayCs = 0;
  std::vector<TBitmap> Frames;
};

// A short recording at 20 frames a second for the quality figures: scrolling text, a dialog
// moving over a photo and a gradient, a cursor.
const TClip& ScreenClip() {
  static const TClip clip = [] {
    TClip made{640, 400, 5, {}};
    for (int i = 0; i < 60; ++i)
      made.Frames.push_back(testing::ScreenRecordingFrame(made.Width, made.Height, i));
    return made;
  }();
  return clip;
}

// A real desktop recorded through the program's own capture, a frame every 150 ms.
const TClip& DesktopClip() {
  static const TClip clip = [] {
    TClip made{kDesktop800x600.Width, kDesktop800x600.Height, 15, {}};
    for (const std::vector<uint8_t>& rgb : ReadDesktopFrames(kDesktop800x600))
      made.Frames.push_back(CaptureOf(rgb, kDesktop800x600));
    return made;
  }();
  return clip;
}

TFrameList FullColorFrames(const TClip& clip) {
  TFrameList list(clip.Width, clip.Height, 4);
  for (const TBitmap& frame : clip.Frames) {
    std::vector<uint8_t> pixels(size_t(clip.Width) * size_t(clip.Height) * 4);
    for (int y = 0; y < clip.Height; ++y)
      std::copy_n(frame.Row(y), 4 * clip.Width, pixels.data() + size_t(y) * clip.Width * 4);
    list.Add(std::move(pixels), uint16_t(clip.DelayCs));
  }
  return list;
}

double Psnr(double squaredError, double samples) {
  return squaredError == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * samples / squaredError);
}

// The mean over the recorded frames of the PSNR of what the file shows at each one's time (a
// smaller picture compared pixel by pixel as a player stretches it).
double FilePsnr(const fs::path& gif, const TClip& clip) {
  const testing::GiflibAnimation animation = testing::ReadWithGiflib(gif.string());
  double total = 0;
  size_t shown = 0;
  int shownEnds = animation.Delays[0];
  for (size_t k = 0; k < clip.Frames.size(); ++k) {
    const int time = int(k) * clip.DelayCs;
    while (time >= shownEnds && shown + 1 < animation.Frames.size())
      shownEnds += animation.Delays[++shown];
    const auto& screen = animation.Frames[shown];
    double error = 0;
    for (int y = 0; y < clip.Height; ++y)
      for (int x = 0; x < clip.Width; ++x) {
        const uint8_t* p = clip.Frames[k].Row(y) + 4 * x;
        const size_t gx = size_t(x) * size_t(animation.Width) / size_t(clip.Width);
        const size_t gy = size_t(y) * size_t(animation.Height) / size_t(clip.Height);
        const uint32_t c = screen[gy * size_t(animation.Width) + gx];
        const int dr = int(c >> 16 & 255) - p[2], dg = int(c >> 8 & 255) - p[1],
                  db = int(c & 255) - p[0];
        error += dr * dr + dg * dg + db * db;
      }
    total += Psnr(error, 3.0 * clip.Width * clip.Height);
  }
  return total / double(clip.Frames.size());
}

struct TMade {
  uint64_t Bytes = 0;
  double PsnrDb = 0;
};

TMade Save(const TOutputSteps& steps, const std::string& name, const TClip& clip) {
  TFrameList frames = FullColorFrames(clip);
  TSaveOptions options;
  options.Flags = kAll;
  const fs::path path = ScratchFolder() / name;
  const TOutputResult result = SaveOutput(frames, TReductionMode::Quantize, steps, options,
                                          path.string(), TPublish::Replace, true);
  return {result.Bytes, FilePsnr(path, clip)};
}

// Each step alone: PSNR lost for every 100 KB it saves against the plain file (lower is
// cheaper). The budget takes them in the order these give.
void budget_step_cost(benchmark::State& state) {
  struct TStep {
    const char* Name;
    TOutputSteps Steps;
  };
  const auto steps = [](int fps, double scale, int lossy) {
    TOutputSteps s;
    s.Fps = fps, s.Scale = scale, s.Lossy = lossy;
    return s;
  };
  const TStep tried[] = {{"fps10", steps(10, 1, 0)},     {"fps5", steps(5, 1, 0)},
                         {"scale90", steps(0, 0.9, 0)},  {"scale75", steps(0, 0.75, 0)},
                         {"scale67", steps(0, 0.67, 0)}, {"scale50", steps(0, 0.5, 0)},
                         {"scale33", steps(0, 0.33, 0)}, {"lossy20", steps(0, 1, 20)},
                         {"lossy40", steps(0, 1, 40)},   {"lossy80", steps(0, 1, 80)}};
  for (auto _ : state) {
    const TMade plain = Save({}, "plain.gif", ScreenClip());
    state.counters["plain_kb"] = double(plain.Bytes) / 1024;
    state.counters["plain_db"] = plain.PsnrDb;
    for (const TStep& step : tried) {
      const TMade made = Save(step.Steps, std::string(step.Name) + ".gif", ScreenClip());
      const double savedKb = (double(plain.Bytes) - double(made.Bytes)) / 1024;
      state.counters[std::string(step.Name) + "_kb"] = double(made.Bytes) / 1024;
      state.counters[std::string(step.Name) + "_db"] = made.PsnrDb;
      state.counters[std::string(step.Name) + "_db_per_100kb"] =
          (plain.PsnrDb - made.PsnrDb) / std::max(savedKb, 1.0) * 100;
    }
  }
}
BENCHMARK(budget_step_cost)->Iterations(1)->Unit(benchmark::kMillisecond);

// Our lossy file against gifsicle -O3 --lossy=80 made from our plain file: at the first of our
// distances whose PSNR is at least gifsicle's, our size over its. On the short recording, and
// as lossy_size_vs_gifsicle_desktop on the real desktop's frames.
void LossySizeVsGifsicle(benchmark::State& state, const TClip& (*clipOf)(), const char* figure) {
  const TClip& clip = clipOf();
  for (auto _ : state) {
    Save({}, "plain.gif", clip);
    const fs::path theirs = ScratchFolder() / "gifsicle_lossy.gif";
    RunProgram({"gifsicle", "-O3", "--lossy=80", (ScratchFolder() / "plain.gif").string(), "-o",
                theirs.string()});
    const double theirDb = FilePsnr(theirs, clip);
    const double theirBytes = double(fs::file_size(theirs));
    TMade best;
    int bestDistance = 0;
    for (int distance = 4; distance <= 120; distance += 4) {
      TOutputSteps steps;
      steps.Lossy = distance;
      const TMade made = Save(steps, "lossy.gif", clip);
      if (made.PsnrDb < theirDb) break;
      best = made;
      bestDistance = distance;
    }
    state.counters["gifsicle_db"] = theirDb;
    state.counters["gifsicle_kb"] = theirBytes / 1024;
    state.counters["distance"] = bestDistance;
    state.counters["db"] = best.PsnrDb;
    state.counters["kb"] = double(best.Bytes) / 1024;
    state.counters[figure] = double(best.Bytes) / theirBytes;
  }
}
BENCHMARK_CAPTURE(LossySizeVsGifsicle, lossy_size_vs_gifsicle, ScreenClip, "lossy_size_vs_gifsicle")
    ->Name("lossy_size_vs_gifsicle")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LossySizeVsGifsicle, lossy_size_vs_gifsicle_desktop, DesktopClip,
                  "lossy_size_vs_gifsicle_desktop")
    ->Name("lossy_size_vs_gifsicle_desktop")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A minute of a 1280x720 desktop with scrolling text, captured every 150 ms, saved by the
// recorder from its spool: plain, and within a 2 MB budget.
constexpr int kLongWidth = 1280, kLongHeight = 720, kLongFrames = 400;
constexpr int64_t kBudget = 2 << 20;

struct TLongSave {
  double Seconds = 0;
  uint64_t Bytes = 0;
  std::string Summary;
};

TLongSave RecordAndSave(int64_t budget) {
  TRecorder recorder;
  recorder.Options.TimerMs = 150;
  recorder.Options.Flags = kAll;
  recorder.Options.OutputPath = (ScratchFolder() / "long.gif").string();
  recorder.Options.Publish = TPublish::Replace;
  recorder.Options.Output.MaxBytes = budget;
  recorder.SpoolFolder = ScratchFolder().string();
  recorder.DropFramesWhenBehind = false;
  for (int i = 0; i < kLongFrames; ++i)
    recorder.AddCapturedFrame(testing::ScreenRecordingFrame(kLongWidth, kLongHeight, i));
  const auto start = Clock::now();
  const TRecordingResult result = recorder.Finish();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (result.Outcome != TRecordingOutcome::Saved) std::abort();
  return {seconds, fs::file_size(result.Path), result.Summary};
}

const std::pair<TLongSave, TLongSave>& LongSaves() {
  static const std::pair<TLongSave, TLongSave> saves = {RecordAndSave(0), RecordAndSave(kBudget)};
  return saves;
}

// 1 when the budgeted file is within 2 MB.
void budget_met(benchmark::State& state) {
  for (auto _ : state) LongSaves();
  state.counters["plain_kb"] = double(LongSaves().first.Bytes) / 1024;
  state.counters["budget_kb"] = double(LongSaves().second.Bytes) / 1024;
  state.counters["budget_met"] = LongSaves().second.Bytes <= uint64_t(kBudget) ? 1 : 0;
  state.SetLabel(LongSaves().second.Summary);
}
BENCHMARK(budget_met)->Iterations(1)->Unit(benchmark::kMillisecond);

// The budgeted save's time over the plain save's, from the same spool.
void budget_time_vs_save(benchmark::State& state) {
  for (auto _ : state) LongSaves();
  state.counters["plain_s"] = LongSaves().first.Seconds;
  state.counters["budget_s"] = LongSaves().second.Seconds;
  state.counters["budget_time_vs_save"] = LongSaves().second.Seconds / LongSaves().first.Seconds;
}
BENCHMARK(budget_time_vs_save)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
