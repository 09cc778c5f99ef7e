#include "recording/window_fit.h"

#include <algorithm>

namespace quillon {

// Clips a window's client area, its frame less the frame extents on each side, to a screen
// rectangle, and returns an empty rectangle when they do not overlap.
TDeviceRect ClientAreaOnScreen(const TDeviceRect& frame, const TFrameExtents& extents,
                               const TDeviceRect& screen) {
  const int left = std::max(frame.x + extents.left, screen.x);
  const int top = std::max(frame.y + extents.top, screen.y);
  const int right = std::min(frame.x + frame.width - extents.right, screen.x + screen.width);
  const int bottom = std::min(frame.y + frame.height - extents.bottom, screen.y + screen.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace quillon
