// LZW encoding of one 1920 x 1080 frame, and the same indices through giflib's encoder.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <vector>

#include "gif/gif_encoder.h"

namespace quillon {
namespace {

// One 1920 x 1080 frame of 8-bit palette indices is 2,073,600 bytes, the size each benchmark
// encodes.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A desktop as a recording sees it: flat window areas, title bars, lines of text, a gradient.
std::vector<uint8_t> ScreenLikeFrame() {
  // Background index 215; one byte per pixel, so any index from 0 to 255 fits a 256-colour
  // palette.
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight, 215);
  // A fixed seed makes the frame the same on every run, so output sizes and times compare between
  // runs.
  std::mt19937 random(11);
  // Fills rows [y0, y1) and columns [x0, x1) with one index, without clipping, so callers keep
  // inside the frame.
  auto fill = [&](int x0, int y0, int x1, int y1, uint8_t index) {
    for (int y = y0; y < y1; ++y)
      std::fill_n(pixels.begin() + long(y) * kWidth + x0, x1 - x0, index);
  };
  // Two windows with title bars.
  fill(100, 80, 1100, 900, 255);
  // Drawn after the window body, so the first 30 rows become the title bar.
  fill(100, 80, 1100, 110, 43);
  // This window overlaps the first one, from x 900 to 1100 and y 300 to 900, and covers it there.
  fill(900, 300, 1800, 1000, 250);
  fill(900, 300, 1800, 330, 79);
  // Lines of text: glyph cells of short strokes on the window backgrounds.
  for (int line = 0; line < 40; ++line) {
    // Lines are 18 rows apart: the last starts at 130 + 39 * 18 = 832, and its cells end at row
    // 843, above the first window's bottom at 900.
    const int y0 = 130 + line * 18;
    for (int x0 = 120; x0 < 1080; x0 += 9) {
      if (random() % 7 == 0) continue;  // spaces
      const uint32_t glyph = random();
      // Only rows 0, 3, 6 and 9 of a 12-row cell can be set, each pixel reading bit (dy * 7 + dx)
      // mod 31 of the glyph; for example, dy 3 and dx 2 read bit 23.
      for (int dy = 0; dy < 12; ++dy)
        for (int dx = 0; dx < 7; ++dx)
          if ((glyph >> ((dy * 7 + dx) % 31)) & (dy % 3 == 0 ? 1 : 0)) {
            // Neighbouring columns alternate between 0 and 86, which breaks up runs.
            pixels[size_t(y0 + dy) * kWidth + size_t(x0 + dx)] = dx % 2 ? 0 : 86;
          }
    }
  }
  // A gradient band across the second window.
  for (int y = 350; y < 600; ++y)
    for (int x = 920; x < 1780; ++x)
      pixels[size_t(y) * kWidth + size_t(x)] = uint8_t(16 + (x - 920) / 4);
  return pixels;
}

// Uniform random indices give LZW hardly any repeats, the hard case next to the screen frame.
std::vector<uint8_t> NoiseFrame() {
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
  std::mt19937 random(13);
  for (auto& p : pixels) p = uint8_t(random());
  return pixels;
}

// Both frames are built on the first call, once per process, before any timing loop reaches them.
const std::vector<uint8_t>& Frame(bool screen) {
  static const std::vector<uint8_t> screenFrame = ScreenLikeFrame();
  static const std::vector<uint8_t> noiseFrame = NoiseFrame();
  return screen ? screenFrame : noiseFrame;
}

size_t EncodeOurs(const std::vector<uint8_t>& pixels) {
  TMemoryStream stream;
  EncodeImageData(stream, 8, 256, pixels, kWidth, kHeight);
  return stream.Size();
}

// Output callback for giflib: appends to the vector passed as UserData and reports every byte as
// written.
int AppendToVector(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

size_t EncodeGiflib(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToVector, &error);
  if (!gif) throw std::runtime_error("giflib cannot open an encoder");
  std::vector<GifColorType> colors(256);
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
  for (int y = 0; y < kHeight; ++y)
    EGifPutLine(gif, const_cast<GifPixelType*>(pixels.data()) + size_t(y) * kWidth, kWidth);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  // This count includes the GIF header, colour map, descriptor and trailer, while EncodeOurs
  // counts only the image data.
  return out.size();
}

void Encode(benchmark::State& state, bool screen, bool giflib) {
  const std::vector<uint8_t>& pixels = Frame(screen);
  size_t bytes = 0;
  for (auto _ : state) bytes = giflib ? EncodeGiflib(pixels) : EncodeOurs(pixels);
  // Throughput is counted in input index bytes, 2,073,600 per iteration.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
  state.counters["output_bytes"] = double(bytes);
}

// Both encoders on the same indices in one run; the figure is our throughput over giflib's.
void Compare(benchmark::State& state, bool screen, const char* figure) {
  const std::vector<uint8_t>& pixels = Frame(screen);
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(EncodeOurs(pixels));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(EncodeGiflib(pixels));
    const auto t2 = Clock::now();
    // Both encoders run back to back in each iteration, so they share the same machine conditions.
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  // Above 1 means ours is faster; for example, 15 ms for giflib over 10 ms for ours gives 1.5.
  state.counters[figure] = double(theirs.count()) / double(ours.count());
}

// Registration runs during static initialisation, before main, and the lambda's result only gives
// it a place to run.
const auto registered = [] {
  benchmark::RegisterBenchmark("lzw_vs_giflib", Compare, true, "lzw_vs_giflib")
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("lzw_vs_giflib_noise", Compare, false, "lzw_vs_giflib_noise")
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("lzw_encode_1080p_screen", Encode, true, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("lzw_encode_1080p_noise", Encode, false, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("giflib_encode_1080p_screen", Encode, true, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("giflib_encode_1080p_noise", Encode, false, true)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace quillon
