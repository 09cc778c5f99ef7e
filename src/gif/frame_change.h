#pragma once

#include <cstdint>
#include <vector>

#include "gif/gif_color_map.h"
#include "gif/gif_format.h"

namespace quillon {

// Two pictures of one size, one byte a pixel, rows from the top: the one on screen and the next,
// as the source gives them. Their pixels go into the file through `Map`; pixels are compared as
// given, so equal ones always show the same colour.
struct TPicturePair {
  const uint8_t* Previous = nullptr;
  const uint8_t* Current = nullptr;
  int Width = 0;
  int Height = 0;
  const TColorIndexMap* Map = nullptr;
};

// The bounds of the pixels that differ; empty when none do.
TPixelRect ChangedBounds(const TPicturePair& pictures);

// The current picture's pixels inside `rect`, mapped, rows from the top. With `transparent` >= 0,
// the pixels that equal the previous picture become `transparent` where they lie in a run of at
// least `minRun` such pixels (counted along the rows of the rectangle as they are encoded): a long
// run of one index encodes in few codes, while a short one only breaks the runs around it.
std::vector<uint8_t> ChangePixels(const TPicturePair& pictures, const TPixelRect& rect,
                                  int transparent = -1, int minRun = 1);

// ChangePixels with `transparent` and `minRun`, then each unchanged pixel switched between
// `transparent` and its own colour where only the other lets the current string of an LZW
// encoder with `minCodeSize` go on: the encoder finds longer strings.
std::vector<uint8_t> LzwFriendlyPixels(const TPicturePair& pictures, const TPixelRect& rect,
                                       int transparent, int minRun, int minCodeSize);

// A mapped index below `limit` that no pixel of the current picture inside `rect` maps to, or -1.
int UnusedIndex(const TPicturePair& pictures, const TPixelRect& rect, int limit);

}  // namespace quillon
