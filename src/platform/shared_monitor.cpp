#include "platform/shared_monitor.h"

namespace quillon {

std::optional<TRootRect> SharedMonitor(const TStreamPlace& stream,
                                       const std::vector<TRootRect>& monitors,
                                       std::string& problem) {
  const bool placed = stream.X && stream.Y;
  if (!placed) {
    if (monitors.size() == 1) return monitors.front();
    if (monitors.empty() && stream.Width > 0 && stream.Height > 0)
      return TRootRect{0, 0, stream.Width, stream.Height};
    if (monitors.empty()) return TRootRect{};  // sized by the stream's pictures
    problem =
        "The screen-cast portal does not say where the shared monitor lies, and there are " +
        std::to_string(monitors.size()) +
        " monitors. Use \"Choose the monitor again\" in the right-click menu to pick it anew.";
    return std::nullopt;
  }
  for (const TRootRect& monitor : monitors)
    if (monitor.X == *stream.X && monitor.Y == *stream.Y &&
        (stream.Width <= 0 || monitor.Width == stream.Width))
      return monitor;
  // Root coordinates in device pixels: the monitor at the logical place times its scale.
  if (stream.Width > 0)
    for (const TRootRect& monitor : monitors)
      if (long(monitor.X) * stream.Width == long(*stream.X) * monitor.Width &&
          long(monitor.Y) * stream.Width == long(*stream.Y) * monitor.Width)
        return monitor;
  // No monitor matches (no RandR, or a layout of its own): the logical place as the portal
  // says.
  return TRootRect{*stream.X, *stream.Y, stream.Width, stream.Height};
}

}  // namespace quillon
