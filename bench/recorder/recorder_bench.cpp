// The recorder's save (merge, optimise, write) on screen-like recordings, against gifsicle -O2,
// and the peak memory of `quillon-gif encode` on a long recording.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "recording/recorder.h"
#include "shared/shared_values.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A scratch folder for the run, removed at exit.
const fs::path& Scratch() {
  static const struct Folder {
    fs::path path = fs::temp_directory_path() / ("quillon_bench_" + std::to_string(getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
  } folder;
  return folder.path;
}

// A desktop with two windows: one of text that scrolls now and then, one whose content changes
// every few seconds, and a mouse cursor that wanders.
TBitmap ScreenFrame(int index, int width, int height) {
  TBitmap bitmap(width, height, TPixelFormat::Pf32);
  const int scroll = (index / 4) * 3;
  const int cursorX = (index * 13) % (width - 20), cursorY = (index * 7) % (height - 24);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.Row(y);
    for (int x = 0; x < width; ++x) {
      uint8_t* p = row + 4 * x;
      uint8_t r = uint8_t(40 + y * 60 / height), g = uint8_t(90 + x * 40 / width), b = 150;
      if (x >= 40 && x < width / 2 && y >= 30 && y < height - 60) {  // the text window
        const int line = (y - 30 + scroll) % 14;
        const bool ink = line >= 3 && line < 11 && ((x / 6 + (y - 30 + scroll) / 14) % 7) < 5 &&
                         ((x * 5 + y + scroll) % 7) < 3;
        r = g = b = ink ? 20 : 250;
      } else if (x >= width / 2 + 20 && x < width - 40 && y >= 60 && y < height / 2) {
        const int phase = index / 25;  // a new picture every 25 frames
        r = uint8_t((x * (phase + 1)) & 255), g = uint8_t((y * 3 + phase * 50) & 255);
        b = uint8_t((x + y) * 2 & 255);
      }
      if (x >= cursorX && x < cursorX + 12 && y >= cursorY && y < cursorY + 18 &&
          x - cursorX <= y - cursorY)
        r = g = b = (x - cursorX == y - cursorY || y - cursorY == 17) ? 0 : 255;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 0;
    }
  }
  return bitmap;
}

const std::vector<TBitmap>& Frames100() {
  static const std::vector<TBitmap> frames = [] {
    std::vector<TBitmap> all;
    for (int i = 0; i < 100; ++i) all.push_back(ScreenFrame(i, 800, 600));
    return all;
  }();
  return frames;
}

void SetFlags(int32_t value, const fs::path& output) {
  for (const char* name : {"Crop", "Merge", "Cleanup", "ColorMap"}) SharedValue(name).Set(value);
  SharedValue("Timer").Set(150);
  SharedValue("fie_gif").Set(output.string());
}

// A recorder that has captured the 100 frames, saving with every optimisation to `output`.
std::unique_ptr<TRecorder> CapturedRecorder(const fs::path& output) {
  SetFlags(1, output);
  auto recorder = std::make_unique<TRecorder>();
  for (const TBitmap& frame : Frames100()) recorder->AddCapturedFrame(frame);
  return recorder;
}

// Captures the frames and times the save alone; returns seconds.
double TimedFinish(const fs::path& output) {
  const auto recorder = CapturedRecorder(output);
  const auto start = Clock::now();
  if (recorder->Finish().Outcome != TRecordingOutcome::Saved) std::abort();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same frames written without any optimisation: what gifsicle starts from.
const fs::path& PlainGif() {
  static const fs::path path = [] {
    const fs::path plain = Scratch() / "plain.gif";
    SetFlags(0, plain);
    TRecorder recorder;
    for (const TBitmap& frame : Frames100()) recorder.AddCapturedFrame(frame);
    recorder.Finish();
    return plain;
  }();
  return path;
}

// Runs a program without a shell; returns its wall time in seconds and its peak memory in bytes.
std::pair<double, long> RunProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return {seconds, usage.ru_maxrss * 1024L};
}

double GifsicleO2(const fs::path& output) {
  return RunProgram({"gifsicle", "-O2", PlainGif().string(), "-o", output.string()}).first;
}

// TRecorder.Finish of 100 frames of 800 x 600: merge, optimise, write.
void recorder_finish_100x800x600(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto recorder = CapturedRecorder(Scratch() / "finish.gif");
    state.ResumeTiming();
    recorder->Finish();
  }
}
BENCHMARK(recorder_finish_100x800x600)->Iterations(1)->Unit(benchmark::kMillisecond);

// Time of the save divided by gifsicle -O2's time on the same frames.
void finish_vs_gifsicle_O2(benchmark::State& state) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    ours += TimedFinish(Scratch() / "finish.gif");
    theirs += GifsicleO2(Scratch() / "gifsicle.gif");
  }
  state.counters["finish_vs_gifsicle_O2"] = ours / theirs;
}
BENCHMARK(finish_vs_gifsicle_O2)->Iterations(1)->Unit(benchmark::kMillisecond);

void finish_bytes(benchmark::State& state) {
  for (auto _ : state) TimedFinish(Scratch() / "finish.gif");
  state.counters["finish_bytes"] = double(fs::file_size(Scratch() / "finish.gif"));
}
BENCHMARK(finish_bytes)->Iterations(1)->Unit(benchmark::kMillisecond);

void gifsicle_O2_bytes(benchmark::State& state) {
  for (auto _ : state) GifsicleO2(Scratch() / "gifsicle.gif");
  state.counters["gifsicle_O2_bytes"] = double(fs::file_size(Scratch() / "gifsicle.gif"));
}
BENCHMARK(gifsicle_O2_bytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// Peak memory of `quillon-gif encode` on 300 frames of 1280 x 720, over the frames' index bytes
// (what the recording must hold) plus 50 MB.
void encode_peak_rss_ratio(benchmark::State& state) {
  constexpr int kFrames = 300, kWidth = 1280, kHeight = 720;
  static const fs::path images = [] {
    const fs::path folder = Scratch() / "images";
    fs::create_directories(folder);
    for (int i = 0; i < kFrames; ++i) {
      TBitmap frame = ScreenFrame(i, kWidth, kHeight);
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
    peak = RunProgram({QUILLON_BUILD_DIR "/quillon-gif", "encode", "-o",
                       (Scratch() / "encoded.gif").string(), images.string()})
               .second;
  const double budget = double(kFrames) * kWidth * kHeight + 50.0 * 1024 * 1024;
  state.counters["encode_peak_rss_ratio"] = double(peak) / budget;
}
BENCHMARK(encode_peak_rss_ratio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
