// The player's decoder against giflib on the same recordings, and the cost of opening a long one.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "player/playback_gif.h"

using namespace quillon;

namespace {

// giflib's write callback: EGifOpen hands `&out` over as UserData, so each block of encoded bytes
// is appended to that vector, and returning `count` reports the whole block as written.
int AppendToVector(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

// A screen recording: window-like blocks, text-like speckles, and a moving pointer-sized box,
// every frame full size with giflib's encoder and one global 256-colour table.
std::vector<uint8_t> Recording(int width, int height, int frames) {
  // A fixed seed gives every call the same speckles, so both decoders and every run see identical
  // bytes.
  std::mt19937 random(7);
  std::vector<uint8_t> screen(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Brightness steps every 160 columns and 120 rows; for example x = 320, y = 240 gives 16 +
      // 14 + 6 = 36.
      uint8_t v = uint8_t(16 + (x / 160) * 7 + (y / 120) * 3);  // panels
      // Speckles fall on 11 of every 18 rows, away from the first 21 columns of each 200, at about
      // one pixel in three, with indices 0 to 7.
      if ((y % 18) < 11 && (x % 200) > 20 && (random() % 3 == 0)) v = uint8_t(random() % 8);
      screen[size_t(y) * size_t(width) + size_t(x)] = v;
    }
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToVector, &error);
  if (!gif) throw std::runtime_error("giflib cannot open an encoder");
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 256; ++i)
    colors[size_t(i)] = {uint8_t(i * 7), uint8_t(i * 13), uint8_t(255 - i)};
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  // Selects GIF89, which the graphics control extensions written below need.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  // `frame` is never reset to `screen`, so each 32 x 32 box of index 200 stays and later frames
  // carry the trail of earlier boxes; the modulo wraps boxes that pass the right or bottom edge.
  std::vector<uint8_t> frame = screen;
  for (int f = 0; f < frames; ++f) {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        frame[size_t((f * 5 + y) % height) * size_t(width) + size_t((f * 7 + x) % width)] = 200;
    // A delay of 10 centiseconds and no transparent index; every frame covers the whole screen at
    // 0,0 and uses no local table.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 10, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    for (int y = 0; y < height; ++y)
      EGifPutLine(gif, frame.data() + size_t(y) * size_t(width), width);
  }
  // Closing writes the remaining data and the trailer through the callback, so `out` is complete
  // only after this call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

const std::vector<uint8_t>& File(int which) {
  // Built on first use and shared by every benchmark; 0 selects 800 x 600, any other value 1080p.
  static const std::vector<uint8_t> small = Recording(800, 600, 100);
  static const std::vector<uint8_t> large = Recording(1920, 1080, 100);
  return which == 0 ? small : large;
}

// Every frame decoded (to colour indices with their palette); returns the pixel count.
size_t DecodeOurs(const std::vector<uint8_t>& file) {
  TPlaybackGif gif;
  gif.ParseGifData(file);
  size_t pixels = 0;
  for (int i = 0; i < gif.FrameCount(); ++i) {
    // Asking for the frame image makes it decode; summing the sizes gives DoNotOptimize a result
    // that depends on every frame.
    const TBitmap& image = gif.FrameImage(*gif.Frame(i));
    pixels += size_t(image.Width()) * size_t(image.Height());
  }
  return pixels;
}

struct MemoryReader {
  const std::vector<uint8_t>* File;
  size_t Pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  // Never reads past the end: near the end fewer bytes than asked are copied, and at the end none.
  const size_t n = std::min(size_t(count), reader->File->size() - reader->Pos);
  std::memcpy(out, reader->File->data() + reader->Pos, n);
  reader->Pos += n;
  return int(n);
}

// Every frame with giflib (to colour indices, as DGifSlurp keeps them).
size_t DecodeGiflib(const std::vector<uint8_t>& file) {
  MemoryReader reader{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
  // DGifSlurp decodes every image into SavedImages, so giflib's time covers the full decode.
  if (!gif || DGifSlurp(gif) != GIF_OK) throw std::runtime_error("giflib cannot decode");
  size_t pixels = 0;
  for (int i = 0; i < gif->ImageCount; ++i)
    pixels +=
        size_t(gif->SavedImages[i].ImageDesc.Width) * size_t(gif->SavedImages[i].ImageDesc.Height);
  DGifCloseFile(gif, &error);
  return pixels;
}

// Both decoders on the same files in one run; the figure is our pixels per second over giflib's.
void Compare(benchmark::State& state, std::vector<int> files, const char* figure) {
  using Clock = std::chrono::steady_clock;
  // Times add up over iterations and files, so the figure is a ratio of totals.
  Clock::duration ours{}, theirs{};
  for (auto _ : state)
    for (int which : files) {
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(DecodeOurs(File(which)));
      const auto t1 = Clock::now();
      benchmark::DoNotOptimize(DecodeGiflib(File(which)));
      const auto t2 = Clock::now();
      ours += t1 - t0;
      theirs += t2 - t1;
    }
  // Both decoders produce the same pixels, so giflib's time over ours is our pixel rate over
  // theirs; giflib 300 ms against ours 200 ms gives 1.5, and above 1 means ours is faster.
  state.counters[figure] = double(theirs.count()) / double(ours.count());
}

// Opening 1000 frames: one pass over the bytes, only the first frame decoded.
void OpenLong(benchmark::State& state) {
  // Built once outside the timed loop, so only parsing is measured.
  static const std::vector<uint8_t> file = Recording(320, 240, 1000);
  for (auto _ : state) {
    TPlaybackGif gif;
    gif.ParseGifData(file);
    benchmark::DoNotOptimize(gif.FrameCount());
  }
  // Reports the file's bytes per iteration, so the framework shows parse throughput.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

// Runs during static initialisation so the four benchmarks exist before the runner lists them;
// Compare receives each one's file list and counter name as extra arguments.
const auto registered = [] {
  benchmark::RegisterBenchmark("decode_vs_giflib", Compare, std::vector<int>{0, 1},
                               "decode_vs_giflib")
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("decode_vs_giflib_800x600", Compare, std::vector<int>{0},
                               "decode_vs_giflib_800x600")
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("decode_vs_giflib_1080p", Compare, std::vector<int>{1},
                               "decode_vs_giflib_1080p")
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("open_1000_frames", OpenLong)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
