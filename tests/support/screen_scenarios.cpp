/*
 * Builds small synthetic recordings and the screens a GIF of them should show. Every capture is a
 * 64x48 32-bit bitmap made by Desktop, sometimes with squares stamped on it or replaced by noise.
 * ScreenScenarios lists them in a fixed order that tests index into. HalftoneScreen maps a capture
 * through the nearest halftone colour, and JoinTimeline merges equal neighbours so that files
 * which keep or drop repeated frames compare alike.
 */
#include "support/screen_scenarios.h"

#include "shared/halftone_palette.h"

namespace quillon::testing {

namespace {

// All scenarios share this size, which the raw-pipe tests pass as 64x48.
constexpr int kWidth = 64, kHeight = 48;

// A desktop: a soft gradient with a window holding lines of "text".
TBitmap Desktop(int textShift) {
  TBitmap bitmap(kWidth, kHeight, TPixelFormat::Pf32);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = bitmap.Row(y);
    for (int x = 0; x < kWidth; ++x) {
      const bool inWindow = x >= 8 && x < 56 && y >= 6 && y < 42;
      // Lines repeat every 6 rows, shifted by textShift: band rows 0 to 2 hold ink and 3 to 5 stay
      // blank. With textShift 2, screen row 4 falls on band row 0.
      const int line = (y + textShift) % 6;
      const bool ink = inWindow && line < 3 && ((x * 7 + (y + textShift) / 6 * 13) % 11) < 6;
      uint8_t* p = row + 4 * x;
      if (ink) {
        p[0] = 40, p[1] = 30, p[2] = 20;
      } else if (inWindow) {
        p[0] = 250, p[1] = 248, p[2] = 245;
      } else {
        // The wallpaper gradient stays below 256 at this size; the red byte peaks at 30 + 63 + 47
        // = 140.
        p[0] = uint8_t(120 + y), p[1] = uint8_t(80 + x), p[2] = uint8_t(30 + x + y);
      }
    }
  }
  return bitmap;
}

void DrawSquare(TBitmap& bitmap, int left, int top, int size, TRgb color) {
  for (int y = top; y < top + size && y < bitmap.Height(); ++y)
    for (int x = left; x < left + size && x < bitmap.Width(); ++x)
      bitmap.SetPixelColor(x, y, color);
}

// Fills every byte, the unused fourth one included, from a linear congruential step, taking the
// top byte each time; the same seed always gives the same bitmap.
TBitmap Noise(uint32_t seed) {
  TBitmap bitmap(kWidth, kHeight, TPixelFormat::Pf32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth * 4; ++x) {
      seed = seed * 1664525u + 1013904223u;
      bitmap.Row(y)[x] = uint8_t(seed >> 24);
    }
  return bitmap;
}

}  // namespace

std::vector<ScreenScenario> ScreenScenarios() {
  std::vector<ScreenScenario> scenarios;
  scenarios.push_back({"one_frame", {Desktop(0)}});
  scenarios.push_back({"identical_frames", {Desktop(0), Desktop(0), Desktop(0), Desktop(0)}});
  ScreenScenario cursor{"moving_cursor", {}};
  for (int i = 0; i < 6; ++i) {
    TBitmap screen = Desktop(0);
    // A 6-pixel white square with a 4-pixel black one inset by one pixel, moving 7 right and 5
    // down per tick; at i = 5 it starts at (39, 28), still inside the bitmap.
    DrawSquare(screen, 4 + 7 * i, 3 + 5 * i, 6, {255, 255, 255});
    DrawSquare(screen, 5 + 7 * i, 4 + 5 * i, 4, {0, 0, 0});
    cursor.Captures.push_back(screen);
    if (i == 2) cursor.Captures.push_back(screen);  // the cursor rests for a tick
  }
  scenarios.push_back(cursor);
  ScreenScenario text{"scrolling_text", {}};
  for (int i = 0; i < 6; ++i) text.Captures.push_back(Desktop(2 * i));
  scenarios.push_back(text);
  scenarios.push_back({"full_screen_change", {Desktop(0), Noise(1), Noise(2), Desktop(0)}});
  // A caret that blinks for single ticks and a tooltip that shows for two, then text that
  // scrolls under a caret that moves.
  const auto with = [](TBitmap screen, bool caret, bool tooltip, int caretX = 30) {
    if (caret) DrawSquare(screen, caretX, 20, 3, {0, 0, 0});
    if (tooltip) DrawSquare(screen, 12, 30, 10, {255, 255, 0});
    return screen;
  };
  scenarios.push_back(
      {"transient_caret_and_tooltip",
       {Desktop(0), with(Desktop(0), true, false), Desktop(0), with(Desktop(0), false, true),
        with(Desktop(0), false, true), with(Desktop(0), true, false), Desktop(0), Desktop(2),
        with(Desktop(2), true, false), with(Desktop(2), true, false, 34)}});
  return scenarios;
}

std::vector<uint32_t> HalftoneScreen(const TBitmap& capture) {
  std::vector<uint32_t> screen;
  for (int y = 0; y < capture.Height(); ++y)
    for (int x = 0; x < capture.Width(); ++x) {
      const TRgb c = HalftonePalette()[NearestHalftoneIndex(capture.PixelColor(x, y))];
      screen.push_back(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B);
    }
  return screen;
}

Timeline JoinTimeline(const std::vector<std::vector<uint32_t>>& screens,
                      const std::vector<int>& delays) {
  Timeline timeline;
  for (size_t i = 0; i < screens.size(); ++i) {
    // Only an exact match of whole screens merges; delays needs an entry for every screen.
    if (!timeline.empty() && timeline.back().first == screens[i])
      timeline.back().second += delays[i];
    else
      timeline.emplace_back(screens[i], delays[i]);
  }
  return timeline;
}

}  // namespace quillon::testing
