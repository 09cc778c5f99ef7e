// The benchmark recording (a desktop with scrolling text, a moving dialog, a photo, a cursor)
// saved as a GIF, then as WebP and MP4: their sizes over the GIF's, our MP4 export's wall time
// over `ffmpeg -i in.gif -c:v libx264 -pix_fmt yuv420p` on the same GIF, and the peak memory of
// `quillon-gif convert` to APNG over ffmpeg's.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "export/share_formats.h"
#include "gif/frame_list.h"
#include "gif/recording_save.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/screen_recording.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 800, kHeight = 600, kFrames = 100, kDelayCs = 15;

const fs::path& Gif() {
  static const fs::path path = [] {
    TFrameList frames(kWidth, kHeight);
    for (int i = 0; i < kFrames; ++i)
      frames.Add(testing::HalftoneIndices(testing::ScreenRecordingFrame(kWidth, kHeight, i)),
                 kDelayCs);
    TSaveOptions options;
    options.Flags = ooCrop | ooMerge | ooCleanup | ooColorMap;
    const fs::path gif = ScratchFolder() / "in.gif";
    SaveRecording(frames, options, gif.string());
    return gif;
  }();
  return path;
}

double Seconds(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double SizeOverGif(const std::string& name, TShareFormat format, int quality = -1) {
  const fs::path out = ScratchFolder() / name;
  ExportGif(Gif().string(), out.string(), format, quality);
  return double(fs::file_size(out)) / double(fs::file_size(Gif()));
}

void webp_size_vs_gif(benchmark::State& state) {
  for (auto _ : state) {
    state.counters["webp_size_vs_gif"] = SizeOverGif("lossless.webp", TShareFormat::WebP);
    state.counters["lossy_q80"] = SizeOverGif("lossy.webp", TShareFormat::WebP, 80);
  }
  state.counters["gif_kb"] = double(fs::file_size(Gif())) / 1024;
}
BENCHMARK(webp_size_vs_gif)->Iterations(1)->Unit(benchmark::kMillisecond);

void mp4_size_vs_gif(benchmark::State& state) {
  for (auto _ : state) {
    state.counters["mp4_size_vs_gif"] = SizeOverGif("out.mp4", TShareFormat::Mp4);
    state.counters["webm"] = SizeOverGif("out.webm", TShareFormat::WebM);
  }
}
BENCHMARK(mp4_size_vs_gif)->Iterations(1)->Unit(benchmark::kMillisecond);

void convert_time_vs_ffmpeg(benchmark::State& state) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    Gif();
    const fs::path out = ScratchFolder() / "timed.mp4", peer = ScratchFolder() / "ffmpeg.mp4";
    ours += Seconds([&] { ExportGif(Gif().string(), out.string(), TShareFormat::Mp4); });
    theirs += Seconds([&] {
      RunProgram({"ffmpeg", "-y", "-loglevel", "error", "-i", Gif().string(), "-c:v", "libx264",
                  "-pix_fmt", "yuv420p", peer.string()});
    });
  }
  state.counters["s"] = ours;
  state.counters["ffmpeg_s"] = theirs;
  state.counters["convert_time_vs_ffmpeg"] = ours / theirs;
}
BENCHMARK(convert_time_vs_ffmpeg)->Iterations(1)->Unit(benchmark::kMillisecond);

// The export holds a frame or two however long the GIF is, as ffmpeg does.
void apng_peak_memory_vs_ffmpeg(benchmark::State& state) {
  TProgramRun ours, theirs;
  for (auto _ : state) {
    ours = RunMeasured({QUILLON_BUILD_DIR "/quillon-gif", "convert", Gif().string(), "-o",
                        (ScratchFolder() / "ours.png").string()});
    theirs = RunMeasured({"ffmpeg", "-y", "-loglevel", "error", "-i", Gif().string(), "-plays", "0",
                          "-f", "apng", (ScratchFolder() / "ffmpeg.png").string()});
  }
  state.counters["mb"] = double(ours.PeakBytes) / (1024 * 1024);
  state.counters["ffmpeg_mb"] = double(theirs.PeakBytes) / (1024 * 1024);
  state.counters["apng_peak_memory_vs_ffmpeg"] = double(ours.PeakBytes) / double(theirs.PeakBytes);
}
BENCHMARK(apng_peak_memory_vs_ffmpeg)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
