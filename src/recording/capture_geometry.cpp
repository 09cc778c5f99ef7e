/*
 * Works out where the capture area lies inside a window, from a border width or from outer and
 * client widths, taking the toolbar off the bottom. It also scales rectangles to device pixels by
 * a percentage.
 */
#include "recording/capture_geometry.h"

#include <cmath>

namespace quillon {

TEdges SeeThroughRect(int width, int height, int e) {
  const int clientWidth = width - 2 * e;
  const int clientHeight = height - 2 * e;
  return {2 * e, 2 * e, clientWidth, clientHeight - kToolbarHeight};
}

TEdges CaptureArea(const TEdges& outer, int clientWidth) {
  // a is the frame width beyond the client area, used as the inset on every side.
  const int a = outer.Width() - clientWidth;
  return {outer.left + a, outer.top + a, outer.right - a, outer.bottom - (a + kToolbarHeight)};
}

TScaleFactors ScaleFactorsForRatio(double ratio) {
  if (!(ratio > 0) || !std::isfinite(ratio)) return {};
  // nearbyint rounds in the default mode: to nearest, ties to even.
  const int factor = int(std::nearbyint(ratio * 100.0));
  return {factor, factor};
}

// Integer division truncates, so width 101 at factor 150 gives 151.
TDeviceRect DeviceRect(const TEdges& area, TScaleFactors scale) {
  return {area.left * scale.sx / 100, area.top * scale.sy / 100, area.Width() * scale.sx / 100,
          area.Height() * scale.sy / 100};
}

}  // namespace quillon
