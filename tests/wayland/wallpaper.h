#pragma once

#include <QImage>

#include "support/giflib_frames.h"
#include "support/window_place.h"

namespace quillon::testing {

// Stripes 16 pixels wide over gradients, in colours the halftone palette holds near enough
// that a recording maps each to one known colour.
QImage Wallpaper(int width, int height);

// Whether every frame of `gif` is `wallpaper` beneath `hole`.
bool ShowsTheWallpaperIn(const GiflibAnimation& gif, const TWindowPlace& hole,
                         const QImage& wallpaper);

}  // namespace quillon::testing
