#include "platform/video_frame.h"

#include <algorithm>
#include <cstring>

namespace quillon {

void TVideoFrame::Store(const uint8_t* data, size_t stride, int width, int height,
                        TVideoFormat format) {
  const size_t rowBytes = size_t(width) * 4;
  picture_.resize(rowBytes * height);
  width_ = width;
  height_ = height;
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = data + y * stride;
    uint8_t* target = picture_.data() + y * rowBytes;
    if (format == TVideoFormat::Bgrx) {
      std::memcpy(target, source, rowBytes);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      target[x * 4 + 0] = source[x * 4 + 2];
      target[x * 4 + 1] = source[x * 4 + 1];
      target[x * 4 + 2] = source[x * 4 + 0];
    }
  }
}

TScreenPixels TVideoFrame::CopyArea(int x, int y, int w, int h, int viewWidth, int viewHeight) {
  if (w <= 0 || h <= 0 || IsEmpty() || viewWidth <= 0 || viewHeight <= 0) return {};
  const size_t stride = size_t(w) * 4;
  area_.assign(stride * h, 0);
  const bool sampled = viewWidth != width_ || viewHeight != height_;
  const int left = std::max(x, 0), right = std::min(x + w, viewWidth);
  const int top = std::max(y, 0), bottom = std::min(y + h, viewHeight);
  for (int row = top; row < bottom; ++row) {
    const int sourceRow = int(int64_t(row) * height_ / viewHeight);
    const uint8_t* source = picture_.data() + size_t(sourceRow) * width_ * 4;
    uint8_t* target = area_.data() + size_t(row - y) * stride + size_t(left - x) * 4;
    if (!sampled) {
      std::memcpy(target, source + size_t(left) * 4, size_t(right - left) * 4);
      continue;
    }
    for (int column = left; column < right; ++column)
      std::memcpy(target + size_t(column - left) * 4,
                  source + size_t(int64_t(column) * width_ / viewWidth) * 4, 4);
  }
  return {area_.data(), stride, w, h};
}

}  // namespace quillon
