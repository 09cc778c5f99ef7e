#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "shared/bitmap.h"

namespace quillon {

// A photograph stand-in: smooth colour gradients with soft round shapes and sensor noise, so
// nearly every pixel differs from its neighbours.
inline TBitmap PhotoLikeImage(int width, int height, TPixelFormat format) {
  TBitmap image(width, height, TPixelFormat::Pf32);
  std::mt19937 random(1080);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.Row(y);
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width;
      const double v = double(y) / height;
      const double wave = std::sin(9 * u + 4 * v) * std::cos(7 * v - 3 * u);
      const double blob = std::exp(-((u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4)) * 12);
      const auto channel = [&](double base) {
        const double noisy = base * 255 + int(random() % 13) - 6;
        return uint8_t(std::clamp(noisy, 0.0, 255.0));
      };
      row[4 * x] = channel(0.5 + 0.35 * wave * (1 - v));
      row[4 * x + 1] = channel(0.3 + 0.4 * v + 0.25 * blob);
      row[4 * x + 2] = channel(0.2 + 0.6 * u * (1 - blob) + 0.2 * wave);
    }
  }
  image.SetPixelFormat(format);
  return image;
}

// A desktop stand-in: flat panels, a title bar gradient, lines of text-like marks with
// anti-aliased edges, and an icon grid.
inline TBitmap ScreenLikeImage(int width, int height, TPixelFormat format) {
  TBitmap image(width, height, TPixelFormat::Pf32);
  std::mt19937 random(1920);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.Row(y);
    for (int x = 0; x < width; ++x) {
      uint8_t r = 240, g = 240, b = 236;  // window background
      if (y < 32) {
        r = uint8_t(40 + x * 60 / width);
        g = uint8_t(70 + x * 80 / width);
        b = uint8_t(140 + x * 90 / width);
      } else if (x < 260) {
        r = 52, g = 56, b = 64;  // side bar
        if ((y / 40) % 5 == 2 && x > 24 && x < 56 && y % 40 > 8 && y % 40 < 32)
          r = uint8_t(200 - (y % 40) * 3), g = uint8_t(90 + x), b = 60;  // icons
      } else if (y % 22 > 5 && y % 22 < 17 && (x / 7 + y / 22) % 9 != 0 && x < 1700) {
        // text: glyph strokes with grey anti-aliased edges
        const int stroke = (x * 5 + (y % 22) * 3 + int(random() % 3)) % 7;
        const uint8_t ink = stroke == 0 ? 30 : stroke == 1 ? 140 : stroke == 2 ? 200 : 240;
        r = g = ink;
        b = uint8_t(std::min(255, ink + 4));
      }
      row[4 * x] = b;
      row[4 * x + 1] = g;
      row[4 * x + 2] = r;
    }
  }
  image.SetPixelFormat(format);
  return image;
}

}  // namespace quillon
