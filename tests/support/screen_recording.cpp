/*
 * Draws desktop-like frames for recording tests into a 32-bit bitmap through a clipping TCanvas.
 * Each frame has a gradient wallpaper, an editor whose text scrolls, a photo viewer with smooth
 * grainy shading, a dialog dragged in bursts, a taskbar clock and a pointer. Every detail comes
 * from width, height, index and Hash, with no stored state, so an index always draws the same
 * picture. HalftoneIndices maps a capture to halftone palette indices row by row through
 * MapRowToHalftone.
 */
#include "support/screen_recording.h"

#include <algorithm>
#include <cmath>

#include "shared/halftone_palette.h"

namespace quillon::testing {

namespace {

// Writes blue, green, red, 0 into each pixel; Put drops points off the bitmap, so windows may hang
// over its edges.
struct TCanvas {
  TBitmap& Bitmap;

  void Put(int x, int y, TRgb c) {
    if (x < 0 || y < 0 || x >= Bitmap.Width() || y >= Bitmap.Height()) return;
    uint8_t* p = Bitmap.Row(y) + 4 * x;
    p[0] = c.B, p[1] = c.G, p[2] = c.R, p[3] = 0;
  }
  void Fill(int left, int top, int width, int height, TRgb c) {
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) Put(x, y, c);
  }
};

// Mixes two numbers into one, so glyphs, line lengths, grain and clock digits vary without any
// stored state.
uint32_t Hash(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0xC2B2AE3Du;
  return h ^ (h >> 13);
}

// A window: a frame, a title bar and a face.
void DrawWindow(TCanvas& canvas, int left, int top, int width, int height, TRgb title) {
  // The grey frame is one pixel wider on each side; the title bar and face are then painted over
  // its inside, leaving only a one-pixel border.
  canvas.Fill(left - 1, top - 1, width + 2, height + 2, {90, 90, 96});
  canvas.Fill(left, top, width, 24, title);
  for (int x = left + 8; x < left + 8 + std::min(120, width / 3); x += 7)
    canvas.Fill(x, top + 8, 5, 8, {250, 250, 250});  // the title text
  canvas.Fill(left, top + 24, width, height - 24, {252, 252, 250});
}

// Lines of text in glyph cells of 7 x 13; `scroll` pixels of the text have scrolled away.
void DrawText(TCanvas& canvas, int left, int top, int width, int height, int scroll) {
  constexpr int kLine = 16, kCell = 7;
  for (int y = top; y < top + height; ++y) {
    const int textY = y - top + scroll;
    // Each line is 16 rows tall; only rows 2..12 hold glyph pixels, leaving a gap between lines.
    const int line = textY / kLine, inLine = textY % kLine;
    if (inLine < 2 || inLine > 12) continue;
    // A line is 0 to width/7-1 cells long, chosen by hashing its number, so a line always has the
    // same length whatever the scroll.
    const int lineLength = int(Hash(uint32_t(line), 7) % uint32_t(width / kCell));
    for (int cell = 0; cell < lineLength; ++cell) {
      const uint32_t glyph = Hash(uint32_t(line), uint32_t(cell));
      if (glyph % 6 == 0) continue;  // a space
      for (int dx = 0; dx < kCell - 2; ++dx)
        if ((glyph >> ((inLine * 5 + dx) % 29)) & 1)
          canvas.Put(left + 4 + cell * kCell + dx, y,
                     line % 9 == 0 ? TRgb{30, 60, 170} : TRgb{20, 20, 24});
    }
  }
}

// A photo: soft light and shade with fine grain.
void DrawPhoto(TCanvas& canvas, int left, int top, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const double sky = 1.0 - v;
      const double hill = 0.5 + 0.5 * std::sin(u * 9.0 + v * 3.0);
      // The grain runs from -12 to 11 and is added to each channel, which is then clamped to
      // 0..255.
      const int grain = int(Hash(uint32_t(x), uint32_t(y)) % 24) - 12;
      const auto channel = [grain](double value) {
        return uint8_t(std::clamp(int(value) + grain, 0, 255));
      };
      canvas.Put(
          left + x, top + y,
          {channel(60 + 120 * sky * hill), channel(90 + 110 * hill), channel(80 + 160 * sky)});
    }
}

void DrawCursor(TCanvas& canvas, int x0, int y0) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x <= y / 2 + 1 && x < 10; ++x)
      canvas.Put(x0 + x, y0 + y,
                 x == 0 || x == y / 2 + 1 || y == 15 ? TRgb{0, 0, 0} : TRgb{255, 255, 255});
}

}  // namespace

TBitmap ScreenRecordingFrame(int width, int height, int index) {
  TBitmap bitmap(width, height, TPixelFormat::Pf32);
  TCanvas canvas{bitmap};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      canvas.Put(x, y,
                 {uint8_t(40 + 60 * y / height), uint8_t(70 + 50 * x / width),
                  uint8_t(130 + 60 * y / height)});

  // The editor on the left, scrolling for two thirds of the time.
  const int editorWidth = width * 45 / 100, editorHeight = height * 70 / 100;
  DrawWindow(canvas, 20, 20, editorWidth, editorHeight, {60, 90, 160});
  // The text scrolls 3 pixels a frame up to index 60, then 6 every three frames. Index 30 gives
  // 3*min(30, 40)=90, and index 90 gives 3*min(90, 80)=240.
  const int scroll = 3 * std::min(index, 2 * (index / 3) + 20);
  DrawText(canvas, 20, 44, editorWidth, editorHeight - 24, scroll);

  // The photo viewer on the right.
  const int photoLeft = width * 52 / 100, photoWidth = width * 40 / 100;
  DrawWindow(canvas, photoLeft, 40, photoWidth, height * 45 / 100, {70, 70, 80});
  DrawPhoto(canvas, photoLeft + 6, 70, photoWidth - 12, height * 45 / 100 - 36);

  // A dialog that is dragged across the screen in bursts.
  const int step = (index % 12) < 6 ? index % 12 : 6;
  const int burst = index / 12;
  // The offset is (18*n) mod width/2, with n=6*burst+step. For width 800 at index 14: n=8, 144 mod
  // 400 is 144, so x=200+144=344.
  const int dialogX = width / 4 + 18 * (6 * burst + step) % (width / 2);
  const int dialogY = height / 2 + 6 * (6 * burst + step) % (height / 4);
  DrawWindow(canvas, dialogX, dialogY, width / 5, height / 6, {150, 80, 60});
  DrawText(canvas, dialogX, dialogY + 24, width / 5, height / 6 - 24, 160);

  // The taskbar with a clock that ticks every ten frames.
  canvas.Fill(0, height - 30, width, 30, {32, 34, 40});
  // Five digit cells, each lit or dim from a hash of index/10, so the clock changes only every ten
  // frames.
  for (int digit = 0; digit < 5; ++digit)
    canvas.Fill(width - 80 + digit * 12, height - 22, 8, 14,
                Hash(uint32_t(index / 10), uint32_t(digit)) % 2 ? TRgb{230, 230, 230}
                                                                : TRgb{120, 120, 130});

  // The pointer moves 7 pixels right and 4 down each frame, wrapping within the middle half of the
  // width and the middle third of the height.
  DrawCursor(canvas, width / 3 + 7 * index % (width / 2), height / 3 + 4 * index % (height / 3));
  return bitmap;
}

std::vector<uint8_t> HalftoneIndices(const TBitmap& capture) {
  // One index per pixel, with the rows packed and no padding between them.
  std::vector<uint8_t> indices(size_t(capture.Width()) * size_t(capture.Height()));
  for (int y = 0; y < capture.Height(); ++y)
    MapRowToHalftone(capture.Row(y), indices.data() + size_t(y) * size_t(capture.Width()),
                     size_t(capture.Width()));
  return indices;
}

}  // namespace quillon::testing
