/*
 * Keeps a copy of the previous frame's pixels and its size; Map compares each row with that copy
 * and sends only changed spans to MapRowToHalftone, while Forget clears the size so the next call
 * maps everything.
 */
#include "shared/halftone_frames.h"

#include <cstring>

#include "shared/halftone_palette.h"

namespace quillon {

void THalftoneFrames::Forget() {
  width_ = height_ = 0;
  previous_.clear();
}

void THalftoneFrames::Map(const uint8_t* bgrx, size_t stride, int width, int height,
                          uint8_t* indices, size_t indexStride) {
  if (width <= 0 || height <= 0) return;
  const size_t rowBytes = size_t(width) * 4;
  // A new size, or the zero size Forget leaves, maps every row and saves it as the reference.
  if (width != width_ || height != height_) {
    previous_.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
      const uint8_t* source = bgrx + size_t(y) * stride;
      MapRowToHalftone(source, indices + size_t(y) * indexStride, size_t(width));
      std::memcpy(&previous_[size_t(y) * size_t(width)], source, rowBytes);
    }
    width_ = width;
    height_ = height;
    return;
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = bgrx + size_t(y) * stride;
    uint32_t* before = &previous_[size_t(y) * size_t(width)];
    // An unchanged row keeps the indices the previous call wrote.
    if (std::memcmp(source, before, rowBytes) == 0) continue;
    // Only the span between the first and the last changed pixel is mapped again.
    int left = 0, right = width;
    while (std::memcmp(source + 4 * size_t(left), before + left, 4) == 0) ++left;
    while (std::memcmp(source + 4 * size_t(right - 1), before + right - 1, 4) == 0) --right;
    // The row differs somewhere, so both scans stop inside it and left stays below right.
    const size_t count = size_t(right - left);
    MapRowToHalftone(source + 4 * size_t(left), indices + size_t(y) * indexStride + size_t(left),
                     count);
    // Only the remapped span is copied; the rest of the saved row already equals the source.
    std::memcpy(before + left, source + 4 * size_t(left), 4 * count);
  }
}

}  // namespace quillon
