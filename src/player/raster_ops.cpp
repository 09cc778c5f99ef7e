#include <algorithm>
#include <array>
#include <cstring>

#include "player/playback_gif.h"

namespace quillon {

namespace {

// The part of a width x height rectangle at (left, top) inside a bounds-sized area.
struct TClip {
  int x0, y0, x1, y1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

TClip ClipRect(int left, int top, int width, int height, int boundsWidth, int boundsHeight) {
  const int64_t x1 = std::min<int64_t>(int64_t(left) + width, boundsWidth);
  const int64_t y1 = std::min<int64_t>(int64_t(top) + height, boundsHeight);
  return {std::max(left, 0), std::max(top, 0), int(x1), int(y1)};
}

}  // namespace

TFrameMask::TFrameMask(int width, int height, bool set)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  bits_.assign(size_t(width_) * size_t(height_), set ? 1 : 0);
  if (bits_.empty()) width_ = height_ = 0;
}

bool TFrameMask::AnySet() const {
  return std::find(bits_.begin(), bits_.end(), uint8_t(1)) != bits_.end();
}

void TFrameMask::Fill(int left, int top, int width, int height, bool set) {
  const TClip c = ClipRect(left, top, width, height, width_, height_);
  if (c.Empty()) return;
  for (int y = c.y0; y < c.y1; ++y) std::memset(Row(y) + c.x0, set ? 1 : 0, size_t(c.x1 - c.x0));
}

void FillRect(TBitmap& target, int left, int top, int width, int height, TRgb color) {
  const TClip c = ClipRect(left, top, width, height, target.Width(), target.Height());
  if (c.Empty()) return;
  uint8_t* first = target.Row(c.y0);
  for (int x = c.x0; x < c.x1; ++x) {
    first[3 * x] = color.b;
    first[3 * x + 1] = color.g;
    first[3 * x + 2] = color.r;
  }
  const size_t bytes = size_t(c.x1 - c.x0) * 3;
  for (int y = c.y0 + 1; y < c.y1; ++y)
    std::memcpy(target.Row(y) + 3 * c.x0, first + 3 * c.x0, bytes);
}

void DrawThroughMask(const TBitmap& picture, const TFrameMask* mask, TBitmap& target, int x,
                     int y) {
  const TClip c =
      ClipRect(x, y, picture.Width(), picture.Height(), target.Width(), target.Height());
  if (c.Empty()) return;
  const int count = c.x1 - c.x0;
  const bool indexed = picture.PixelFormat() == TPixelFormat::Pf8;
  // Blue, green, red per palette entry; indices past the palette show black.
  std::array<uint8_t, 256 * 3> bgr{};
  if (indexed)
    for (size_t i = 0; i < picture.Palette().size(); ++i) {
      bgr[3 * i] = picture.Palette()[i].b;
      bgr[3 * i + 1] = picture.Palette()[i].g;
      bgr[3 * i + 2] = picture.Palette()[i].r;
    }
  const int bytes = indexed ? 1 : 3;
  for (int ty = c.y0; ty < c.y1; ++ty) {
    const int sy = ty - y;
    const uint8_t* src = picture.Row(sy) + size_t(bytes) * size_t(c.x0 - x);
    uint8_t* dst = target.Row(ty) + 3 * size_t(c.x0);
    const uint8_t* see = mask ? mask->Row(sy) + (c.x0 - x) : nullptr;
    if (!indexed && !see) {
      std::memcpy(dst, src, size_t(count) * 3);
      continue;
    }
    for (int i = 0; i < count; ++i) {
      if (see && see[i]) continue;
      const uint8_t* color = indexed ? &bgr[3 * size_t(src[i])] : src + 3 * i;
      dst[3 * i] = color[0];
      dst[3 * i + 1] = color[1];
      dst[3 * i + 2] = color[2];
    }
  }
}

}  // namespace quillon
