#pragma once

#include <cstddef>
#include <cstdint>

// The rectangle of a frame that changed is found by ChangedRect, in the codec's frame_change.h.
#include "gif/frame_change.h"
#include "recording/spool_format.h"

namespace quillon {

// Copies a rectangle of a packed frame `frameWidth` pixels wide into a packed block, or back.
void CopyRectOut(const uint8_t* frame, int frameWidth, int pixelBytes, const TPixelRect& rect,
                 uint8_t* block);
void CopyRectIn(const uint8_t* block, const TPixelRect& rect, int frameWidth, int pixelBytes,
                uint8_t* frame);

}  // namespace quillon
