#pragma once

#include "session/capture_geometry.h"

namespace quillon {

// The window manager's frame around a window (the order of _NET_FRAME_EXTENTS).
struct TFrameExtents {
  int Left = 0;
  int Right = 0;
  int Top = 0;
  int Bottom = 0;
};

// The client area of a top-level window whose frame (decorations included) covers `frame`, in
// root device pixels, clipped to `screen`; empty (0 x 0) when none of it is on the screen.
TDeviceRect ClientAreaOnScreen(const TDeviceRect& frame, const TFrameExtents& extents,
                               const TDeviceRect& screen);

}  // namespace quillon
