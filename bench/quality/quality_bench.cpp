// What the colour reduction makes of desktop-like frames (text, windows, a photo, a cursor), in
// PSNR against the frames, in bytes and in time, beside ffmpeg's one palette for the whole clip
// (palettegen stats_mode=diff, paletteuse without dithering, only the changed rectangle) on the
// same frames in the same run. Also Floyd-Steinberg diffusion with the same palette against none.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gif/color_lookup.h"
#include "gif/dithering.h"
#include "gif/frame_list.h"
#include "gif/recording_save.h"
#include "gif/reduced_frame_source.h"
#include "shared/rgb.h"
#include "support/giflib_frames.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/screen_recording.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 800, kHeight = 600, kFrames = 100, kTimerMs = 150;

const std::vector<TBitmap>& Frames() {
  static const std::vector<TBitmap> frames = [] {
    std::vector<TBitmap> all;
    for (int i = 0; i < kFrames; ++i)
      all.push_back(testing::ScreenRecordingFrame(kWidth, kHeight, i));
    return all;
  }();
  return frames;
}

// The frames as a full-colour source.
TFrameList FullColorFrames() {
  TFrameList list(kWidth, kHeight, 4);
  for (const TBitmap& frame : Frames()) {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(frame.Row(y), 4 * kWidth, pixels.data() + size_t(y) * kWidth * 4);
    list.Add(std::move(pixels), kTimerMs / 10);
  }
  return list;
}

// The frames as PPM files, read by both programs.
const fs::path& ImageFolder() {
  static const fs::path folder = [] {
    const fs::path path = ScratchFolder() / "images";
    fs::create_directories(path);
    for (int i = 0; i < kFrames; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%04d.ppm", i);
      std::ofstream file(path / name, std::ios::binary);
      file << "P6\n" << kWidth << " " << kHeight << "\n255\n";
      std::vector<char> row(size_t(kWidth) * 3);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
          for (int c = 0; c < 3; ++c)
            row[size_t(3 * x + c)] = char(Frames()[size_t(i)].Row(y)[4 * x + 2 - c]);
        file.write(row.data(), std::streamsize(row.size()));
      }
    }
    return path;
  }();
  return folder;
}

double Ours(const fs::path& output) {
  return RunProgram({QUILLON_BUILD_DIR "/quillon-gif", "encode", "--reduction", "8", "--timer",
                     std::to_string(kTimerMs), "-o", output.string(), ImageFolder().string()});
}

double Ffmpeg(const fs::path& output) {
  return RunProgram({"ffmpeg", "-y", "-loglevel", "error", "-framerate", "100/15", "-i",
                     (ImageFolder() / "%04d.ppm").string(), "-filter_complex",
                     "[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];"
                     "[b][p]paletteuse=dither=none:diff_mode=rectangle",
                     output.string()});
}

double Psnr(double squaredError, double samples) {
  return squaredError == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * samples / squaredError);
}

// The mean over the frames of each frame's PSNR against what the screen showed.
double FilePsnr(const fs::path& gif) {
  const testing::GiflibAnimation animation = testing::ReadWithGiflib(gif.string());
  // Joined repeats show one frame for several captures: match frames by time.
  std::vector<size_t> shown;
  for (size_t i = 0; i < animation.Frames.size(); ++i)
    for (int t = 0; t < std::max(1, int(std::lround(animation.Delays[i] / 15.0))); ++t)
      shown.push_back(i);
  double total = 0;
  for (int k = 0; k < kFrames; ++k) {
    const auto& screen = animation.Frames[shown[std::min(size_t(k), shown.size() - 1)]];
    double error = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = Frames()[size_t(k)].Row(y) + 4 * x;
        const uint32_t c = screen[size_t(y) * kWidth + size_t(x)];
        const int dr = int(c >> 16 & 255) - p[2], dg = int(c >> 8 & 255) - p[1],
                  db = int(c & 255) - p[0];
        error += dr * dr + dg * dg + db * db;
      }
    total += Psnr(error, 3.0 * kWidth * kHeight);
  }
  return total / kFrames;
}

struct TRun {
  double OursSeconds = 0, FfmpegSeconds = 0;
  fs::path Ours = ScratchFolder() / "ours.gif", Ffmpeg = ScratchFolder() / "ffmpeg.gif",
           FfmpegO3 = ScratchFolder() / "ffmpeg_O3.gif";
};

// Both files, made once per run.
const TRun& Files() {
  static const TRun run = [] {
    TRun made;
    ImageFolder();
    made.OursSeconds = Ours(made.Ours);
    made.FfmpegSeconds = Ffmpeg(made.Ffmpeg);
    RunProgram({"gifsicle", "-O3", made.Ffmpeg.string(), "-o", made.FfmpegO3.string()});
    return made;
  }();
  return run;
}

// Our PSNR (mode 8) minus ffmpeg's.
void quality_psnr_vs_ffmpeg_db(benchmark::State& state) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    ours = FilePsnr(Files().Ours);
    theirs = FilePsnr(Files().Ffmpeg);
  }
  state.counters["psnr_db"] = ours;
  state.counters["ffmpeg_psnr_db"] = theirs;
  state.counters["quality_psnr_vs_ffmpeg_db"] = ours - theirs;
}
BENCHMARK(quality_psnr_vs_ffmpeg_db)->Iterations(1)->Unit(benchmark::kMillisecond);

// Our file over ffmpeg's after gifsicle -O3.
void quality_size_vs_ffmpeg_O3(benchmark::State& state) {
  for (auto _ : state) Files();
  state.counters["bytes"] = double(fs::file_size(Files().Ours));
  state.counters["ffmpeg_O3_bytes"] = double(fs::file_size(Files().FfmpegO3));
  state.counters["quality_size_vs_ffmpeg_O3"] =
      double(fs::file_size(Files().Ours)) / double(fs::file_size(Files().FfmpegO3));
}
BENCHMARK(quality_size_vs_ffmpeg_O3)->Iterations(1)->Unit(benchmark::kMillisecond);

// `quillon-gif encode --reduction 8` wall time over ffmpeg's, both from the same image files.
void quality_time_vs_ffmpeg(benchmark::State& state) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    ours += Ours(ScratchFolder() / "timed.gif");
    theirs += Ffmpeg(ScratchFolder() / "timed_ffmpeg.gif");
  }
  state.counters["quality_time_vs_ffmpeg"] = ours / theirs;
}
BENCHMARK(quality_time_vs_ffmpeg)->Iterations(1)->Unit(benchmark::kMillisecond);

// Indices with a palette of their own, as a reduced source gives them.
class TPaletteFrames : public TFrameList {
 public:
  explicit TPaletteFrames(std::vector<TRgb> palette)
      : TFrameList(kWidth, kHeight), palette_(std::move(palette)) {}
  std::span<const TRgb> Palette() const override { return palette_; }

 private:
  std::vector<TRgb> palette_;
};

// A frame's colours mapped onto `palette`, with or without error diffusion.
std::vector<uint8_t> MappedIndices(const TBitmap& frame, const std::vector<TRgb>& palette,
                                   TDitherMode dither) {
  TFastColorLookup lookup(palette);
  const auto engine = CreateDitherEngine(dither, kWidth, lookup);
  std::vector<uint8_t> indices(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = engine->CurrentColumn(); x >= 0 && x < kWidth; x = engine->CurrentColumn()) {
      const uint8_t* p = frame.Row(y) + 4 * x;
      uint8_t red = p[2], green = p[1], blue = p[0];
      indices[size_t(y) * kWidth + size_t(x)] = uint8_t(engine->DitherPixel(red, green, blue));
    }
    engine->EndRow();
  }
  return indices;
}

// Floyd-Steinberg error diffusion against none, both over whole frames with mode 8's palette:
// PSNR and the saved file's size. Diffusing only where frames change can only do less of either.
// Worked out once for both figures.
struct TDitherFigures {
  double GainDb = 0, SizeRatio = 0;
};
const TDitherFigures& DitherFigures() {
  static const TDitherFigures figures = [] {
    TFrameList list = FullColorFrames();
    const TReducedFrameSource reduced(list, TReductionMode::QuantizeWindows);
    const std::vector<TRgb> palette(reduced.Palette().begin(), reduced.Palette().end());
    double psnr[2] = {0, 0};
    size_t bytes[2] = {0, 0};
    for (const int dithered : {0, 1}) {
      TPaletteFrames frames(palette);
      for (const TBitmap& frame : Frames()) {
        std::vector<uint8_t> indices = MappedIndices(
            frame, palette, dithered ? TDitherMode::FloydSteinberg : TDitherMode::Nearest);
        double error = 0;
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) {
            const uint8_t index = indices[size_t(y) * kWidth + size_t(x)];
            const uint8_t* p = frame.Row(y) + 4 * x;
            error += ColorDistance(palette[index], {p[2], p[1], p[0]});
          }
        psnr[dithered] += Psnr(error, 3.0 * kWidth * kHeight) / kFrames;
        frames.Add(std::move(indices), kTimerMs / 10);
      }
      TMemoryStream stream;
      SaveRecording(
          frames,
          {.Flags = ooCrop | ooMerge | ooCleanup | ooColorMap, .Threads = 0, .Progress = {}},
          stream);
      bytes[dithered] = stream.Size();
    }
    return TDitherFigures{psnr[1] - psnr[0], double(bytes[1]) / double(bytes[0])};
  }();
  return figures;
}

// PSNR with diffusion minus without.
void quality_dither_vs_none_db(benchmark::State& state) {
  for (auto _ : state) DitherFigures();
  state.counters["quality_dither_vs_none_db"] = DitherFigures().GainDb;
}
BENCHMARK(quality_dither_vs_none_db)->Iterations(1)->Unit(benchmark::kMillisecond);

// The file with diffusion over the file without.
void quality_dither_vs_none_size(benchmark::State& state) {
  for (auto _ : state) DitherFigures();
  state.counters["quality_dither_vs_none_size"] = DitherFigures().SizeRatio;
}
BENCHMARK(quality_dither_vs_none_size)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
