// A long take: 2000 frames of a busy 1920 x 1080 desktop (bench/store/screen_frames) piped into
// `quillon-gif encode --raw`, as `ffmpeg ... -f rawvideo -pix_fmt rgb24 - | quillon-gif ...` would:
//   long_take_peak_mb: the command's peak resident memory in MB;
//   long_take_store_peak_mb: the same frames read into the recorder's store alone, without the
//     save: what of the peak is the recording itself;
//   long_take_vs_gifsicle_O2: the command's wall time over gifsicle -O2's on the same frames
//     written as an unoptimised GIF, both in this run.
// A take runs for minutes, so each process measures it once and every repetition reports that.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "recording/recorder.h"
#include "support/scratch_folder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080, kFrames = 2000;
const std::string kSize = std::to_string(kWidth) + "x" + std::to_string(kHeight);

struct TRun {
  double Seconds = 0;
  double PeakMb = 0;
};

// Runs `body` in a child process whose standard input is the frames; its wall time and peak
// memory. Aborts when the child fails.
template <class Body>
TRun RunOnFrames(Body body) {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    FILE* frames = popen(
        (std::string(SCREEN_FRAMES) + " " + kSize + " " + std::to_string(kFrames)).c_str(), "r");
    if (!frames || dup2(fileno(frames), STDIN_FILENO) < 0) _exit(126);
    std::freopen("/dev/null", "w", stdout);
    _exit(body());
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          double(usage.ru_maxrss) / 1024.0};
}

int Exec(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  return 127;
}

TRun Encode(const char* optimize, const fs::path& output) {
  return RunOnFrames([&] {
    return Exec({QUILLON_BUILD_DIR "/quillon-gif", "encode", "--raw", kSize, "--optimize", optimize,
                 "-o", output.string(), "-"});
  });
}

const TRun& LongTake() {
  static const TRun run = Encode("crop,merge,cleanup,colormap", ScratchFolder() / "long_take.gif");
  return run;
}

// The recorder's input side alone: frames read, mapped to the halftone palette and stored.
const TRun& StoreOnly() {
  static const std::string spool =
      ScratchFolder().string();  // made here: the child never cleans up
  static const TRun run = RunOnFrames([] {
    TRecorder recorder;
    recorder.SpoolFolder = spool;
    recorder.AnonymousSpool = true;
    recorder.DropFramesWhenBehind = false;
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    TBitmap frame(kWidth, kHeight, TPixelFormat::Pf32);
    while (std::fread(rgb.data(), 1, rgb.size(), stdin) == rgb.size()) {
      for (int y = 0; y < kHeight; ++y) {
        const uint8_t* in = &rgb[size_t(y) * kWidth * 3];
        uint8_t* out = frame.Row(y);
        for (int x = 0; x < kWidth; ++x, in += 3, out += 4)
          out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 0;
      }
      recorder.AddCapturedFrame(frame);
    }
    return recorder.FrameTotal() == kFrames ? 0 : 1;
  });
  return run;
}

double GifsicleSeconds() {
  static const double seconds = [] {
    const fs::path plain = ScratchFolder() / "plain.gif";
    Encode("none", plain);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0)
      _exit(Exec(
          {"gifsicle", "-O2", plain.string(), "-o", (ScratchFolder() / "gifsicle.gif").string()}));
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }();
  return seconds;
}

void long_take_peak_mb(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LongTake());
  state.counters["long_take_peak_mb"] = LongTake().PeakMb;
}
BENCHMARK(long_take_peak_mb)->Iterations(1)->Unit(benchmark::kMillisecond);

void long_take_store_peak_mb(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(StoreOnly());
  state.counters["long_take_store_peak_mb"] = StoreOnly().PeakMb;
}
BENCHMARK(long_take_store_peak_mb)->Iterations(1)->Unit(benchmark::kMillisecond);

void long_take_vs_gifsicle_O2(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LongTake());
  state.counters["long_take_vs_gifsicle_O2"] = LongTake().Seconds / GifsicleSeconds();
}
BENCHMARK(long_take_vs_gifsicle_O2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon

BENCHMARK_MAIN();
