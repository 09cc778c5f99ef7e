/*
 * Takes the window manager's frame extents off the window's frame and clips what is left to the
 * screen's rectangle.
 */
#include "session/window_fit.h"

#include <algorithm>

namespace quillon {

TDeviceRect ClientAreaOnScreen(const TDeviceRect& frame, const TFrameExtents& extents,
                               const TDeviceRect& screen) {
  const int left = std::max(frame.X + extents.Left, screen.X);
  const int top = std::max(frame.Y + extents.Top, screen.Y);
  const int right = std::min(frame.X + frame.Width - extents.Right, screen.X + screen.Width);
  const int bottom = std::min(frame.Y + frame.Height - extents.Bottom, screen.Y + screen.Height);
  // A clipped side that meets or passes its opposite would give a zero or negative size, so the
  // empty rectangle is returned instead.
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace quillon
