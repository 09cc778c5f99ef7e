/*
 * Builds a test wallpaper and checks, pixel by pixel, that a recorded GIF shows exactly that
 * wallpaper through a window's see-through area.
 */
#include "wallpaper.h"

#include "support/halftone_rgb.h"

namespace quillon::testing {

QImage Wallpaper(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(
          x, y,
          qRgb((x / 16 % 2) * 255, (y * 255 / height) / 51 * 51, (x * 255 / width) / 51 * 51));
  return image;
}

bool ShowsTheWallpaperIn(const GiflibAnimation& gif, const TWindowPlace& hole,
                         const QImage& wallpaper) {
  if (gif.Width != hole.Width || gif.Height != hole.Height || gif.Frames.empty()) return false;
  const QImage beneath = wallpaper.copy(hole.X, hole.Y, hole.Width, hole.Height);
  for (const auto& frame : gif.Frames)
    for (int y = 0; y < hole.Height; ++y)
      for (int x = 0; x < hole.Width; ++x)
        if (frame[size_t(y) * hole.Width + x] != HalftoneOf(beneath.pixel(x, y))) return false;
  return true;
}

}  // namespace quillon::testing
