#pragma once

#include <cstdint>
#include <span>
#include <utility>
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

// The smallest rectangle outside which two pictures of width x height pixels of `pixelBytes`
// bytes each, rows packed, are equal; empty when they are equal everywhere.
TPixelRect ChangedRect(const uint8_t* before, const uint8_t* after, int width, int height,
                       int pixelBytes);

// The bytes from the first to past the last where two rows of `count` bytes differ; first == end
// when they are equal.
std::pair<size_t, size_t> DifferingBytes(const uint8_t* a, const uint8_t* b, size_t count);

// Whether two pictures `width` pixels wide agree inside `rect`.
bool EqualInside(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width,
                 const TPixelRect& rect);

// The current picture's pixels inside `rect`, mapped, rows from the top, in the forms a frame may
// store them.
struct TChangePixels {
  std::vector<uint8_t> Opaque;  // every pixel in its colour
  // With a transparent index: the pixels that equal the previous picture are transparent where
  // they lie in a run of at least the given length (counted along the rows of the rectangle as
  // they are encoded), since a long run of one index encodes in few codes while a short one only
  // breaks the runs around it; a run of one colour next to a changed pixel of that colour needs
  // four times the length. Others holds what each pixel may be written as instead: an unchanged
  // pixel the other of transparent and its colour, a changed one itself. Empty without one.
  std::vector<uint8_t> Transparent;
  std::vector<uint8_t> Others;
};

// The pixels of `rect`; the transparent forms only with `transparent` >= 0.
TChangePixels ChangePixels(const TPicturePair& pictures, const TPixelRect& rect,
                           int transparent = -1, int minRun = 1);

// The colours of a small table of the frame's own, when the pixels it writes fit one at least
// three bits narrower than `globalBits` and are many enough to earn its bytes back: its codes
// then start that much narrower. The pixels it writes are those of the transparent form, else
// of the opaque one. They are renumbered into the table, most used first and the transparent
// index after them; with the transparent form, the opaque one no longer fits and is emptied, and
// other choices outside the table become transparent. Empty, changing nothing, when it does not
// pay.
std::vector<TRgb> OwnTable(TChangePixels& change, int& transparent, std::span<const TRgb> colors,
                           int globalBits);

// A mapped index below `limit` that no pixel of the current picture inside `rect` maps to, or -1.
int UnusedIndex(const TPicturePair& pictures, const TPixelRect& rect, int limit);

}  // namespace quillon
