/*
 * Cuts each frame of a source down to a fixed rectangle. The constructor checks that the rectangle
 * fits inside the source's frames, and NextFrame copies the rectangle's rows out of each source
 * frame into one reused buffer, which TFrameFilter then hands on with the source frame's delay.
 */
#include "edit/frame_crop.h"

#include <cstring>
#include <stdexcept>

namespace quillon {

TFrameCrop::TFrameCrop(TFrameSource& inner, const TPixelRect& rect)
    : TFrameFilter(inner), rect_(rect) {
  if (rect.IsEmpty() || rect.Left < 0 || rect.Top < 0 || rect.Right > inner.Width() ||
      rect.Bottom > inner.Height())
    throw std::invalid_argument("the crop rectangle is empty or reaches outside the picture");
}

bool TFrameCrop::NextFrame(std::span<const uint8_t>& pixels, int64_t& delayCs) {
  std::span<const uint8_t> whole;
  uint16_t delay = 0;
  if (!inner_.NextView(whole, delay)) return false;
  const size_t bytes = size_t(BytesPerPixel());
  const size_t fromRow = size_t(inner_.Width()) * bytes, toRow = size_t(rect_.Width()) * bytes;
  // The row arithmetic below assumes a tightly packed frame of the source's size, so any other
  // size stops the read.
  if (whole.size() != fromRow * size_t(inner_.Height()))
    throw std::runtime_error("a frame of the wrong size");
  cut_.resize(toRow * size_t(rect_.Height()));
  // Example: 4-byte pixels, source 100 wide, rectangle left 10, top 5, width 20: row y copies 80
  // bytes from offset (5 + y) * 400 + 40.
  for (int y = 0; y < rect_.Height(); ++y)
    std::memcpy(cut_.data() + size_t(y) * toRow,
                whole.data() + size_t(rect_.Top + y) * fromRow + size_t(rect_.Left) * bytes, toRow);
  // The view points into cut_, so it stays valid only until the next frame is cut.
  pixels = cut_;
  delayCs = delay;
  return true;
}

}  // namespace quillon
