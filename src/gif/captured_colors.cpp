/*
 * Copies a rectangle of a 4-bytes-a-pixel picture (blue, green, red, unused) into a row-major list
 * of colours. Later calls can then read back any sub-rectangle of it. When the picture does not
 * hold the rectangle, nothing is copied.
 */
#include "gif/captured_colors.h"

namespace quillon {

TCapturedColors::TCapturedColors(std::span<const uint8_t> picture, int width,
                                 const TPixelRect& rect) {
  // Beyond bounds on the sides, the check needs enough bytes for the rectangle's bottom row. At
  // width 10 and Bottom 5, that is 5 x 10 x 4 = 200 bytes.
  const bool held = width > 0 && rect.Left >= 0 && rect.Top >= 0 && rect.Right <= width &&
                    !rect.IsEmpty() && size_t(rect.Bottom) * size_t(width) * 4 <= picture.size();
  if (!held) return;
  rect_ = rect;
  colors_.reserve(size_t(rect.Width()) * size_t(rect.Height()));
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const uint8_t* p = picture.data() + (size_t(y) * size_t(width) + size_t(rect.Left)) * 4;
    // Byte order is blue, green, red, reordered into TRgb's red, green, blue.
    for (int x = rect.Left; x < rect.Right; ++x, p += 4) colors_.push_back({p[2], p[1], p[0]});
  }
}

std::vector<TRgb> TCapturedColors::Inside(const TPixelRect& rect) const {
  if (rect.IsEmpty() || rect.Left < rect_.Left || rect.Top < rect_.Top ||
      rect.Right > rect_.Right || rect.Bottom > rect_.Bottom)
    return {};
  std::vector<TRgb> colors;
  colors.reserve(size_t(rect.Width()) * size_t(rect.Height()));
  // Reads rows of the kept rectangle `rect_`. With `rect_` (10,10)-(20,20) and `rect`
  // (12,15)-(14,16), a row starts at (15-10) x 10 + (12-10) = 52 and takes 2 colours.
  const size_t stride = size_t(rect_.Width());
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const auto row =
        colors_.begin() + long(size_t(y - rect_.Top) * stride + size_t(rect.Left - rect_.Left));
    colors.insert(colors.end(), row, row + rect.Width());
  }
  return colors;
}

}  // namespace quillon
