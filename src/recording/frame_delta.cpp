#include "recording/frame_delta.h"

#include <cstring>

namespace quillon {

TPixelRect ChangedRect(const uint8_t* before, const uint8_t* after, int width, int height,
                       int pixelBytes) {
  const size_t rowBytes = size_t(width) * size_t(pixelBytes);
  auto rowDiffers = [&](int y) {
    return std::memcmp(before + size_t(y) * rowBytes, after + size_t(y) * rowBytes, rowBytes) != 0;
  };
  int top = 0;
  while (top < height && !rowDiffers(top)) ++top;
  if (top == height) return {};
  int bottom = height;
  while (!rowDiffers(bottom - 1)) --bottom;

  // Column bounds in bytes: each row only needs checking outside what is known to change.
  size_t left = rowBytes, right = 0;
  for (int y = top; y < bottom; ++y) {
    const uint8_t* a = before + size_t(y) * rowBytes;
    const uint8_t* b = after + size_t(y) * rowBytes;
    if (left > 0 && std::memcmp(a, b, left) != 0) {
      size_t i = 0;
      while (a[i] == b[i]) ++i;
      left = i;
    }
    if (right < rowBytes && std::memcmp(a + right, b + right, rowBytes - right) != 0) {
      size_t i = rowBytes;
      while (a[i - 1] == b[i - 1]) --i;
      right = i;
    }
  }
  const int x0 = int(left / size_t(pixelBytes));
  const int x1 = int((right + size_t(pixelBytes) - 1) / size_t(pixelBytes));
  return {x0, top, x1, bottom};
}

void CopyRectOut(const uint8_t* frame, int frameWidth, int pixelBytes, const TPixelRect& rect,
                 uint8_t* block) {
  const size_t rowBytes = size_t(rect.Width()) * size_t(pixelBytes);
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
