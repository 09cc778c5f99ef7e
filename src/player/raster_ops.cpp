/*
 * Clips rectangles to a bitmap or mask and fills or draws into them. Masks are filled byte per
 * point, and 24-bit bitmaps are filled by writing the first clipped row and copying it to the
 * rest. Pictures are drawn row by row: 8-bit indices become blue, green and red bytes through a
 * table built from the palette, and masked points are left untouched.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "player/playback_gif.h"

namespace quillon {

namespace {

// The part of a width x height rectangle at (left, top) inside a bounds-sized area.
struct TClip {
  int X0, Y0, X1, Y1;
  bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
};

// Right and bottom edges are summed in 64 bits so that left plus width cannot overflow. For
// example, left -5, width 20 and bounds 10 give X0 0 and X1 10; a rectangle wholly outside gives
// an empty clip.
TClip ClipRect(int left, int top, int width, int height, int boundsWidth, int boundsHeight) {
  const int64_t x1 = std::min<int64_t>(int64_t(left) + width, boundsWidth);
  const int64_t y1 = std::min<int64_t>(int64_t(top) + height, boundsHeight);
  return {std::max(left, 0), std::max(top, 0), int(x1), int(y1)};
}

}  // namespace

TFrameMask::TFrameMask(int width, int height, bool set)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  bits_.assign(size_t(width_) * size_t(height_), set ? 1 : 0);
  // A zero or negative side leaves no bits, so both sides are zeroed to keep the sizes in step
  // with IsEmpty.
  if (bits_.empty()) width_ = height_ = 0;
}

bool TFrameMask::AnySet() const {
  return std::find(bits_.begin(), bits_.end(), uint8_t(1)) != bits_.end();
}

void TFrameMask::Fill(int left, int top, int width, int height, bool set) {
  const TClip c = ClipRect(left, top, width, height, width_, height_);
  if (c.Empty()) return;
  for (int y = c.Y0; y < c.Y1; ++y) std::memset(Row(y) + c.X0, set ? 1 : 0, size_t(c.X1 - c.X0));
}

void FillRect(TBitmap& target, int left, int top, int width, int height, TRgb color) {
  const TClip c = ClipRect(left, top, width, height, target.Width(), target.Height());
  if (c.Empty()) return;
  uint8_t* first = target.Row(c.Y0);
  for (int x = c.X0; x < c.X1; ++x) {
    first[3 * x] = color.B;
    first[3 * x + 1] = color.G;
    first[3 * x + 2] = color.R;
  }
  const size_t bytes = size_t(c.X1 - c.X0) * 3;
  for (int y = c.Y0 + 1; y < c.Y1; ++y)
    std::memcpy(target.Row(y) + 3 * c.X0, first + 3 * c.X0, bytes);
}

void DrawThroughMask(const TBitmap& picture, const TFrameMask* mask, TBitmap& target, int x,
                     int y) {
  const TClip c =
      ClipRect(x, y, picture.Width(), picture.Height(), target.Width(), target.Height());
  if (c.Empty()) return;
  const int count = c.X1 - c.X0;
  const bool indexed = picture.PixelFormat() == TPixelFormat::Pf8;
  // Blue, green, red per palette entry; indices past the palette show black.
  std::array<uint8_t, 256 * 3> bgr{};
  if (indexed)
    for (size_t i = 0; i < picture.Palette().size(); ++i) {
      bgr[3 * i] = picture.Palette()[i].B;
      bgr[3 * i + 1] = picture.Palette()[i].G;
      bgr[3 * i + 2] = picture.Palette()[i].R;
    }
  const int bytes = indexed ? 1 : 3;
  for (int ty = c.Y0; ty < c.Y1; ++ty) {
    // sy and c.X0 - x map the target point back into the picture; with x at -3, the first three
    // picture columns are skipped.
    const int sy = ty - y;
    const uint8_t* src = picture.Row(sy) + size_t(bytes) * size_t(c.X0 - x);
    uint8_t* dst = target.Row(ty) + 3 * size_t(c.X0);
    const uint8_t* see = mask ? mask->Row(sy) + (c.X0 - x) : nullptr;
    // Full-colour rows without a mask need no work per point and are copied whole.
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
