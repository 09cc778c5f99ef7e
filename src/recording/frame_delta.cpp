/*
 * Copies a rectangle between a full frame and a packed block one row at a time; block rows are
 * rect width times pixel bytes long, with no gap between them.
 */
#include "recording/frame_delta.h"

#include <cstring>

namespace quillon {

void CopyRectOut(const uint8_t* frame, int frameWidth, int pixelBytes, const TPixelRect& rect,
                 uint8_t* block) {
  const size_t rowBytes = size_t(rect.Width()) * size_t(pixelBytes);
  // The rectangle must lie inside the frame. Offsets are (row times frameWidth plus Left) times
  // pixelBytes, computed in size_t.
  for (int y = 0; y < rect.Height(); ++y)
    std::memcpy(block + size_t(y) * rowBytes,
                frame + (size_t(rect.Top + y) * size_t(frameWidth) + size_t(rect.Left)) *
                            size_t(pixelBytes),
                rowBytes);
}

void CopyRectIn(const uint8_t* block, const TPixelRect& rect, int frameWidth, int pixelBytes,
                uint8_t* frame) {
  const size_t rowBytes = size_t(rect.Width()) * size_t(pixelBytes);
  for (int y = 0; y < rect.Height(); ++y)
    std::memcpy(frame + (size_t(rect.Top + y) * size_t(frameWidth) + size_t(rect.Left)) *
                            size_t(pixelBytes),
                block + size_t(y) * rowBytes, rowBytes);
}

}  // namespace quillon
