#pragma once

#include <QImage>
#include <cstdint>

#include "support/giflib_frames.h"

namespace quillon::testing {

// Where a test finds the viewfinder's see-through area, in layout coordinates.
struct TWindowPlace {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const TWindowPlace&) const = default;
};

// Stripes 16 pixels wide over gradients, in colours the halftone palette holds near enough
// that a recording maps each to one known colour.
QImage Wallpaper(int width, int height);

// The halftone colour a recording turns `c` into, as 0xRRGGBB.
uint32_t HalftoneOf(QRgb c);

// Whether every frame of `gif` is `wallpaper` beneath `hole`.
bool ShowsTheWallpaperIn(const GiflibAnimation& gif, const TWindowPlace& hole,
                         const QImage& wallpaper);

}  // namespace quillon::testing
