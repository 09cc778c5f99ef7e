#pragma once

#include <cstddef>
#include <cstdint>

#include "recording/spool_format.h"

namespace quillon {

// The smallest rectangle outside which two frames of width x height pixels of `pixelBytes` bytes
// each, rows packed, are equal; empty when they are equal everywhere.
TPixelRect ChangedRect(const uint8_t* before, const uint8_t* after, int width, int height,
                       int pixelBytes);

// Copies a rectangle of a packed frame `frameWidth` pixels wide into a packed block, or back.
void CopyRectOut(const uint8_t* frame, int frameWidth, int pixelBytes, const TPixelRect& rect,
                 uint8_t* block);
void CopyRectIn(const uint8_t* block, const TPixelRect& rect, int frameWidth, int pixelBytes,
                uint8_t* frame);

}  // namespace quillon
