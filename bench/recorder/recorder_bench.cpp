// The recorder's save on a real desktop's frames (bench/support/desktop_frames.h) against gifsicle
// -O2 and -O3 on the same frames, `quillon-gif encode` against gifsicle -O2, and the peak memory of
// `quillon-gif encode` on a long desktop-like recording.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "recording/recorder.h"
#include "support/desktop_frames.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/screen_recording.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTimerMs = 150;

using TRecordingSize = TDesktopClip;
constexpr TRecordingSize k800x600 = kDesktop800x600;
constexpr TRecordingSize k1080p = kDesktop1080p;

// The clip's frames as the recorder's capture gives them, read once.
const std::vector<TBitmap>& Captures(const TRecordingSize& size) {
  static std::vector<TBitmap> small, large;
  std::vector<TBitmap>& captures = size.Width == k800x600.Width ? small : large;
  if (captures.empty())
    for (const std::vector<uint8_t>& rgb : ReadDesktopFrames(size))
      captures.push_back(CaptureOf(rgb, size));
  return captures;
}

// A recorder that has captured the desktop recording, saving with every optimisation (`flags`
// 1) or none (0) to `output`.
std::unique_ptr<TRecorder> CapturedRecorder(const TRecordingSize& size, int32_t flags,
                                            const fs::path& output) {
  auto recorder = std::make_unique<TRecorder>();
  recorder->Options = {
      kTimerMs, TOptimizationFlags(flags == 1 ? ooCrop | ooMerge | ooCleanup | ooColorMap : 0),
      output.string()};
  recorder->DropFramesWhenBehind = false;
  for (const TBitmap& capture : Captures(size)) recorder->AddCapturedFrame(capture);
  return recorder;
}

// Captures the frames and times the save alone; returns seconds.
double TimedFinish(const TRecordingSize& size, const fs::path& output) {
  const auto recorder = CapturedRecorder(size, 1, output);
  const auto start = Clock::now();
  if (recorder->Finish().Outcome != TRecordingOutcome::Saved) std::abort();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same frames written without any optimisation: what gifsicle starts from.
fs::path PlainGif(const TRecordingSize& size) {
  const fs::path plain = ScratchFolder() / ("plain_" + size.SizeName() + ".gif");
  if (!fs::exists(plain)) CapturedRecorder(size, 0, plain)->Finish();
  return plain;
}

double Gifsicle(const char* level, const TRecordingSize& size, const fs::path& output) {
  return RunProgram({"gifsicle", level, PlainGif(size).string(), "-o", output.string()});
}

// TRecorder.Finish of 100 frames of 800 x 600.
void recorder_finish_100x800x600(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto recorder = CapturedRecorder(k800x600, 1, ScratchFolder() / "finish.gif");
    state.ResumeTiming();
    recorder->Finish();
  }
}
BENCHMARK(recorder_finish_100x800x600)->Iterations(1)->Unit(benchmark::kMillisecond);

// Time of the save divided by gifsicle -O2's time on the same frames.
void finish_vs_gifsicle_O2(benchmark::State& state) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    ours += TimedFinish(k800x600, ScratchFolder() / "finish.gif");
    theirs += Gifsicle("-O2", k800x600, ScratchFolder() / "gifsicle.gif");
  }
  state.counters["ours_ms"] = ours * 1000;
  state.counters["gifsicle_ms"] = theirs * 1000;
  state.counters["finish_vs_gifsicle_O2"] = ours / theirs;
}
BENCHMARK(finish_vs_gifsicle_O2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Our file with every optimisation over gifsicle -O3's from the unoptimised file of the same
// frames. Both files are the same every run; they are made once.
void SizeVsGifsicleO3(benchmark::State& state, TRecordingSize size) {
  const fs::path ours = ScratchFolder() / ("ours_" + size.SizeName() + ".gif");
  const fs::path theirs = ScratchFolder() / ("gifsicle_O3_" + size.SizeName() + ".gif");
  for (auto _ : state) {
    if (!fs::exists(ours)) CapturedRecorder(size, 1, ours)->Finish();
    if (!fs::exists(theirs)) Gifsicle("-O3", size, theirs);
  }
  state.counters["bytes"] = double(fs::file_size(ours));
  state.counters["gifsicle_bytes"] = double(fs::file_size(theirs));
  state.counters["size_vs_gifsicle_O3_" + size.SizeName()] =
      double(fs::file_size(ours)) / double(fs::file_size(theirs));
}
BENCHMARK_CAPTURE(SizeVsGifsicleO3, size_vs_gifsicle_O3_800x600, k800x600)
    ->Name("size_vs_gifsicle_O3_800x600")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SizeVsGifsicleO3, size_vs_gifsicle_O3_1920x1080, k1080p)
    ->Name("size_vs_gifsicle_O3_1920x1080")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The frames as image files, the way `quillon-gif encode` reads a recording made elsewhere.
fs::path ImageFolder(const TRecordingSize& size) {
  const fs::path folder = ScratchFolder() / ("images_" + size.SizeName());
  if (fs::exists(folder)) return folder;
  fs::create_directories(folder);
  for (int i = 0; i < size.Frames; ++i) {
    const TBitmap& frame = Captures(size)[size_t(i)];
    char name[32];
    std::snprintf(name, sizeof name, "%04d.ppm", i);
    std::ofstream file(folder / name, std::ios::binary);
    file << "P6\n" << size.Width << " " << size.Height << "\n255\n";
    std::vector<char> row(size_t(size.Width) * 3);
    for (int y = 0; y < size.Height; ++y) {
      for (int x = 0; x < size.Width; ++x)
        for (int c = 0; c < 3; ++c) row[size_t(3 * x + c)] = char(frame.Row(y)[4 * x + 2 - c]);
      file.write(row.data(), std::streamsize(row.size()));
    }
  }
  return folder;
}

// `quillon-gif encode` from image files (reading and mapping included) over gifsicle -O2 on the
// unoptimised GIF of the same frames.
void encode_vs_gifsicle_O2(benchmark::State& state) {
  const fs::path images = ImageFolder(k800x600);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    ours +=
        RunProgram({QUILLON_BUILD_DIR "/quillon-gif", "encode", "--timer", std::to_string(kTimerMs),
                    "-o", (ScratchFolder() / "encoded.gif").string(), images.string()});
    theirs += Gifsicle("-O2", k800x600, ScratchFolder() / "gifsicle.gif");
  }
  state.counters["ours_ms"] = ours * 1000;
  state.counters["gifsicle_ms"] = theirs * 1000;
  state.counters["encode_vs_gifsicle_O2"] = ours / theirs;
}
BENCHMARK(encode_vs_gifsicle_O2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Peak memory of `quillon-gif encode` on 300 frames of 1280 x 720, over the frames' index bytes
// (what the recording must hold) plus 50 MB.
void encode_peak_rss_ratio(benchmark::State& state) {
  constexpr int kFrames = 300, kWidth = 1280, kHeight = 720;
  static const fs::path images = [] {
    const fs::path folder = ScratchFolder() / "images";
    fs::create_directories(folder);
    for (int i = 0; i < kFrames; ++i) {
      TBitmap frame = testing::ScreenRecordingFrame(kWidth, kHeight, i);
      frame.SetPixelFormat(TPixelFormat::Pf8);
      const std::vector<uint8_t> bmp = frame.SaveToBmp();
      char name[32];
      std::snprintf(name, sizeof name, "%03d.bmp", i);
      std::ofstream(folder / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    }
    return folder;
  }();
  long peak = 0;
  for (auto _ : state)
    peak = RunMeasured({QUILLON_BUILD_DIR "/quillon-gif", "encode", "-o",
                        (ScratchFolder() / "encoded.gif").string(), images.string()})
               .PeakBytes;
  const double budget = double(kFrames) * kWidth * kHeight + 50.0 * 1024 * 1024;
  state.counters["encode_peak_rss_ratio"] = double(peak) / budget;
}
BENCHMARK(encode_peak_rss_ratio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
