// What the colour reduction makes of a real desktop's frames (bench/support/desktop_frames.h), in
// PSNR against the frames, in bytes and in time, beside ffmpeg's one palette for the whole clip
// (palettegen stats_mode=diff, paletteuse without dithering, only the changed rectangle) and
// gifski at quality 90, all given the same raw frames in the same run. Also Floyd-Steinberg
// diffusion with the same palette against none.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gif/color_lookup.h"
#include "gif/dithering.h"
#include "gif/frame_list.h"
#include "gif/recording_save.h"
#include "gif/reduced_frame_source.h"
#include "shared/rgb.h"
#include "support/desktop_frames.h"
#include "support/giflib_frames.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr int kTimerMs = 150;
// The clip of the PSNR and size figures.
constexpr TDesktopClip kClip = kDesktop800x600;
constexpr int kWidth = kClip.Width, kHeight = kClip.Height, kFrames = kClip.Frames;

const std::vector<std::vector<uint8_t>>& Frames() {
  static const std::vector<std::vector<uint8_t>> frames = ReadDesktopFrames(kClip);
  return frames;
}

// The frames as a full-colour source.
TFrameList FullColorFrames() {
  TFrameList list(kWidth, kHeight, 4);
  for (const std::vector<uint8_t>& rgb : Frames()) {
    const TBitmap frame = CaptureOf(rgb, kClip);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(frame.Row(y), 4 * kWidth, pixels.data() + size_t(y) * kWidth * 4);
    list.Add(std::move(pixels), kTimerMs / 10);
  }
  return list;
}

// `quillon-gif encode --raw --reduction 8` with the clip's file as its standard input.
double Ours(const TDesktopClip& clip, const fs::path& output) {
  return RunProgram(
      {QUILLON_BUILD_DIR "/quillon-gif", "encode", "--raw", clip.SizeName(), "--reduction", "8",
       "--timer", std::to_string(kTimerMs), "-o", output.string(), "-"},
      DesktopFramesFile(clip).string());
}

double Ffmpeg(const TDesktopClip& clip, const fs::path& output) {
  std::vector<std::string> arguments = {"ffmpeg", "-y", "-loglevel", "error"};
  for (const std::string& input : FfmpegDesktopInput(clip)) arguments.push_back(input);
  arguments.insert(arguments.end(), {"-filter_complex",
                                     "[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];"
                                     "[b][p]paletteuse=dither=none:diff_mode=rectangle",
                                     output.string()});
  return RunProgram(arguments);
}

// gifski's program, unpacked into the build folder the first time; empty when it cannot be had.
const std::string& GifskiProgram() {
  static const std::string program = [] {
    const fs::path folder = fs::path(QUILLON_BUILD_DIR) / "bench" / "peers";
    std::error_code error;
    if (!fs::exists(folder / "gifski", error)) {
      const std::string command = "'" QUILLON_SOURCE_DIR "/bench/quality/unpack_gifski.sh' '" +
                                  folder.string() + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) return std::string();
    }
    return fs::exists(folder / "gifski", error) ? (folder / "gifski").string() : std::string();
  }();
  return program;
}

// gifski at quality 90 from the frames as PNG files (it reads no other input); false without it.
bool Gifski(const fs::path& output) {
  if (GifskiProgram().empty()) return false;
  const fs::path images = ScratchFolder() / "png";
  fs::create_directories(images);
  std::vector<std::string> convert = {"ffmpeg", "-y", "-loglevel", "error"};
  for (const std::string& input : FfmpegDesktopInput(kClip)) convert.push_back(input);
  convert.push_back((images / "%04d.png").string());
  RunProgram(convert);
  std::vector<std::string> arguments = {GifskiProgram(),
                                        "--quiet",
                                        "--quality",
                                        "90",
                                        "--fps",
                                        "6.6667",
                                        "--width",
                                        std::to_string(kWidth),
                                        "--height",
                                        std::to_string(kHeight),
                                        "-o",
                                        output.string()};
  for (int i = 1; i <= kFrames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.png", i);
    arguments.push_back((images / name).string());
  }
  RunProgram(arguments);
  return true;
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
    const uint8_t* p = Frames()[size_t(k)].data();
    double error = 0;
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i, p += 3) {
      const uint32_t c = screen[i];
      const int dr = int(c >> 16 & 255) - p[0], dg = int(c >> 8 & 255) - p[1],
                db = int(c & 255) - p[2];
      error += dr * dr + dg * dg + db * db;
    }
    total += Psnr(error, 3.0 * kWidth * kHeight);
  }
  return total / kFrames;
}

struct TRun {
  fs::path Ours = ScratchFolder() / "ours.gif", Ffmpeg = ScratchFolder() / "ffmpeg.gif",
           FfmpegO3 = ScratchFolder() / "ffmpeg_O3.gif", Gifski = ScratchFolder() / "gifski.gif";
  bool HasGifski = false;
};

// The files, made once per run.
const TRun& Files() {
  static const TRun run = [] {
    TRun made;
    Ours(kClip, made.Ours);
    Ffmpeg(kClip, made.Ffmpeg);
    RunProgram({"gifsicle", "-O3", made.Ffmpeg.string(), "-o", made.FfmpegO3.string()});
    made.HasGifski = Gifski(made.Gifski);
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

// Our PSNR (mode 8) minus gifski's at quality 90.
void quality_psnr_vs_gifski_q90_db(benchmark::State& state) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    if (!Files().HasGifski) return state.SkipWithError("no gifski");
    ours = FilePsnr(Files().Ours);
    theirs = FilePsnr(Files().Gifski);
  }
  state.counters["gifski_psnr_db"] = theirs;
  state.counters["quality_psnr_vs_gifski_q90_db"] = ours - theirs;
}
BENCHMARK(quality_psnr_vs_gifski_q90_db)->Iterations(1)->Unit(benchmark::kMillisecond);

// Our file over gifski's at quality 90.
void quality_size_vs_gifski_q90(benchmark::State& state) {
  for (auto _ : state)
    if (!Files().HasGifski) return state.SkipWithError("no gifski");
  state.counters["gifski_bytes"] = double(fs::file_size(Files().Gifski));
  state.counters["quality_size_vs_gifski_q90"] =
      double(fs::file_size(Files().Ours)) / double(fs::file_size(Files().Gifski));
}
BENCHMARK(quality_size_vs_gifski_q90)->Iterations(1)->Unit(benchmark::kMillisecond);

// Our wall time over ffmpeg's, each from the same raw frames, on both clips; the figure is the
// larger ratio.
void quality_time_vs_ffmpeg(benchmark::State& state) {
  double ratio = 0;
  for (auto _ : state) {
    for (const TDesktopClip& clip : {kDesktop800x600, kDesktop1080p}) {
      const double ours = Ours(clip, ScratchFolder() / "timed.gif");
      const double theirs = Ffmpeg(clip, ScratchFolder() / "timed_ffmpeg.gif");
      state.counters["ours_ms_" + clip.SizeName()] = ours * 1000;
      state.counters["ffmpeg_ms_" + clip.SizeName()] = theirs * 1000;
      state.counters["ratio_" + clip.SizeName()] = ours / theirs;
      ratio = std::max(ratio, ours / theirs);
    }
  }
  state.counters["quality_time_vs_ffmpeg"] = ratio;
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
std::vector<uint8_t> MappedIndices(const std::vector<uint8_t>& rgb,
                                   const std::vector<TRgb>& palette, TDitherMode dither) {
  TFastColorLookup lookup(palette);
  const auto engine = CreateDitherEngine(dither, kWidth, lookup);
  std::vector<uint8_t> indices(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = engine->CurrentColumn(); x >= 0 && x < kWidth; x = engine->CurrentColumn()) {
      const uint8_t* p = rgb.data() + (size_t(y) * kWidth + size_t(x)) * 3;
      uint8_t red = p[0], green = p[1], blue = p[2];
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
      for (const std::vector<uint8_t>& frame : Frames()) {
        std::vector<uint8_t> indices = MappedIndices(
            frame, palette, dithered ? TDitherMode::FloydSteinberg : TDitherMode::Nearest);
        double error = 0;
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) {
            const uint8_t index = indices[size_t(y) * kWidth + size_t(x)];
            const uint8_t* p = frame.data() + (size_t(y) * kWidth + size_t(x)) * 3;
            error += ColorDistance(palette[index], {p[0], p[1], p[2]});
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
