/*
 * Keeps a pointer to the latest video picture and copies screen areas out of it into its own
 * buffer. Show only records the picture, so its memory must stay valid while CopyArea runs.
 * CopyArea maps view coordinates onto the picture and uses nearest-pixel sampling when the view
 * and the picture differ in size.
 */
#include "platform/video_frame.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {

// Whole pixels at a time, so the compiler can vectorise the swap of red and blue.
void CopyPixels(const uint8_t* source, uint8_t* target, int count, TVideoFormat format) {
  if (format == TVideoFormat::Bgrx) {
    std::memcpy(target, source, size_t(count) * 4);
    return;
  }
  for (int x = 0; x < count; ++x) {
    uint32_t pixel;
    std::memcpy(&pixel, source + x * 4, 4);
    // Swaps the first and third bytes and clears the fourth: on a little-endian machine the bytes
    // a, b, c, d become c, b, a, 0.
    pixel = (pixel & 0x0000FF00u) | (pixel >> 16 & 0xFFu) | (pixel & 0xFFu) << 16;
    std::memcpy(target + x * 4, &pixel, 4);
  }
}

}  // namespace

void TVideoFrame::Show(const uint8_t* data, size_t stride, int width, int height,
                       TVideoFormat format) {
  data_ = data;
  stride_ = stride;
  width_ = width;
  height_ = height;
  format_ = format;
}

TScreenPixels TVideoFrame::CopyArea(int x, int y, int w, int h, int viewWidth, int viewHeight) {
  if (w <= 0 || h <= 0 || IsEmpty() || viewWidth <= 0 || viewHeight <= 0) return {};
  const size_t stride = size_t(w) * 4;
  area_.resize(stride * h);
  const bool sampled = viewWidth != width_ || viewHeight != height_;
  const int left = std::max(x, 0), right = std::min(x + w, viewWidth);
  const int top = std::max(y, 0), bottom = std::min(y + h, viewHeight);
  // The buffer is zeroed only when the area reaches past the view, since otherwise the loop below
  // overwrites every byte.
  if (left != x || top != y || right != x + w || bottom != y + h)
    std::fill(area_.begin(), area_.end(), uint8_t(0));
  // Wholly beside the picture (on another monitor than the one shared): all black.
  if (left >= right || top >= bottom) return {area_.data(), stride, w, h};
  for (int row = top; row < bottom; ++row) {
    // Rows and columns scale by picture size over view size: with a 2160-row picture in a 1080-row
    // view, row 100 reads source row 200.
    const uint8_t* source = data_ + size_t(int64_t(row) * height_ / viewHeight) * stride_;
    uint8_t* target = area_.data() + size_t(row - y) * stride + size_t(left - x) * 4;
    if (!sampled) {
      CopyPixels(source + size_t(left) * 4, target, right - left, format_);
      continue;
    }
    for (int column = left; column < right; ++column)
      CopyPixels(source + size_t(int64_t(column) * width_ / viewWidth) * 4,
                 target + size_t(column - left) * 4, 1, format_);
  }
  return {area_.data(), stride, w, h};
}

}  // namespace quillon
