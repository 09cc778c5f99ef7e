// Peak resident memory of the player and of `quillon-gif decode`, each in a process of its own:
//   player_crafted_peak_mb, decode_crafted_peak_mb: a 6.6 KB file of 300 see-through frames that
//     each cover a 2048 x 2048 screen (2.4 GB when every decoded frame is kept);
//   player_long_peak_mb, decode_long_peak_mb: 400 frames of 1280 x 720 that change everywhere,
//     saved by the recorder with every optimisation.
// The player plays every frame twice, as the application does, then seeks backwards and
// forwards; the decode writes every frame as PNG. A file takes minutes to decode, so each process
// measures it once and every repetition reports that.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "player/hi_gif.h"
#include "support/long_gifs.h"
#include "support/scratch_folder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

const std::string& CraftedFile() {
  static const std::string path = [] {
    const std::vector<uint8_t> bytes = testing::EmptyFramesGif(2048, 2048, 300);
    const fs::path file = ScratchFolder() / "crafted.gif";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.string();
  }();
  return path;
}

const std::string& LongRecording() {
  static const std::string path = [] {
    const std::string file = (ScratchFolder() / "long.gif").string();
    testing::SaveScrollingRecording(file, 1280, 720, 400);
    return file;
  }();
  return path;
}

// Runs `body` in a child process; its peak resident memory in MB. Aborts when the child fails.
template <class Body>
double PeakMb(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return double(usage.ru_maxrss) / 1024.0;
}

double PlayerPeak(const std::string& path) {
  return PeakMb([&] {
    THIGif player(std::make_unique<TManualFrameTimer>());
    player.OpenFile(path);
    const int count = player.FrameCount();
    if (count == 0) return 1;
    for (int i = 1; i < 2 * count; ++i) player.NextFrame();
    for (const int frame : {count / 2, count / 4, count - 1, 1, 0}) player.SeekFrame(frame);
    return 0;
  });
}

double DecodePeak(const std::string& path) {
  const std::string frames = (ScratchFolder() / "frames").string();
  fs::remove_all(frames);
  const double peak = PeakMb([&] {
    std::freopen("/dev/null", "w", stdout);
    execl(QUILLON_BUILD_DIR "/quillon-gif", "quillon-gif", "decode", path.c_str(), frames.c_str(),
          nullptr);
    return 127;
  });
  fs::remove_all(frames);
  return peak;
}

template <double (*Measure)(const std::string&), const std::string& (*File)()>
void Peak(benchmark::State& state, const char* figure) {
  static const double peak = Measure(File());
  for (auto _ : state) benchmark::DoNotOptimize(peak);
  state.counters[figure] = peak;
}

const auto registered = [] {
  benchmark::RegisterBenchmark("player_crafted_peak_mb", Peak<PlayerPeak, CraftedFile>,
                               "player_crafted_peak_mb")
      ->Iterations(1);
  benchmark::RegisterBenchmark("player_long_peak_mb", Peak<PlayerPeak, LongRecording>,
                               "player_long_peak_mb")
      ->Iterations(1);
  benchmark::RegisterBenchmark("decode_crafted_peak_mb", Peak<DecodePeak, CraftedFile>,
                               "decode_crafted_peak_mb")
      ->Iterations(1);
  benchmark::RegisterBenchmark("decode_long_peak_mb", Peak<DecodePeak, LongRecording>,
                               "decode_long_peak_mb")
      ->Iterations(1);
  return true;
}();

}  // namespace
}  // namespace quillon

BENCHMARK_MAIN();
