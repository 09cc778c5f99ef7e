#pragma once

#include <cstdint>
#include <vector>

#include "gif/gif_format.h"

namespace quillon {

// Two pictures of one size, one byte a pixel, rows from the top: the one on screen and the next.
struct TPicturePair {
  const uint8_t* Previous = nullptr;
  const uint8_t* Current = nullptr;
  int Width = 0;
  int Height = 0;
};

// The bounds of the pixels that differ; empty when none do.
TPixelRect ChangedBounds(const TPicturePair& pictures);

// The current picture's pixels inside `rect`, rows from the top. With `transparent` >= 0, the
// pixels that equal the previous picture become `transparent` where they lie in a run of at least
// `minRun` such pixels (counted along the rows of the rectangle as they are encoded): a long run
// of one index encodes in few codes, while a short one only breaks the runs around it.
std::vector<uint8_t> ChangePixels(const TPicturePair& pictures, const TPixelRect& rect,
                                  int transparent = -1, int minRun = 1);

// ChangePixels with `transparent` and `minRun`, then each unchanged pixel switched between
// `transparent` and its own colour where only the other lets the current string of an LZW
// encoder with `minCodeSize` go on: the encoder finds longer strings.
std::vector<uint8_t> LzwFriendlyPixels(const TPicturePair& pictures, const TPixelRect& rect,
                                       int transparent, int minRun, int minCodeSize);

// An index below `limit` that no pixel of the current picture inside `rect` uses, or -1.
int UnusedIndex(const TPicturePair& pictures, const TPixelRect& rect, int limit);

}  // namespace quillon
