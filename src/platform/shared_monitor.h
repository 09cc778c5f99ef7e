#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon {

// A rectangle of the X11 root window, in the coordinates the viewfinder's hole is given in.
struct TRootRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const TRootRect&) const = default;
};

// Where a portal's stream lies in the compositor's logical layout, as far as the portal says.
struct TStreamPlace {
  std::optional<int> X, Y;    // missing when the portal omits the stream's position
  int Width = 0, Height = 0;  // 0 when the portal omits the stream's size
};

// The root-window rectangle that a portal's monitor stream shows, so that an area of the root
// window maps to the stream's pixels by its share of that rectangle. `monitors` are XWayland's
// RandR monitors. Under GNOME (and KDE by default) root coordinates are the logical layout;
// where X11 programs scale themselves they are device pixels, and the monitor lies at the
// logical place times its scale. Without a position and with several monitors the stream
// cannot be placed: nullopt, with `problem` set.
std::optional<TRootRect> SharedMonitor(const TStreamPlace& stream,
                                       const std::vector<TRootRect>& monitors,
                                       std::string& problem);

}  // namespace quillon
