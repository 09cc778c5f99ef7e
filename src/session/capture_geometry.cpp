/*
 * Converts viewfinder window geometry into the rectangles a capture uses, from logical coordinates
 * to device pixels.
 */
#include "session/capture_geometry.h"

#include <cmath>

namespace quillon {

TEdges SeeThroughRect(int width, int height, int e) {
  const int clientWidth = width - 2 * e;
  const int clientHeight = height - 2 * e;
  return {2 * e, 2 * e, clientWidth, clientHeight - kToolbarHeight};
}

TEdges CaptureArea(const TEdges& outer, int clientWidth) {
  const int a = outer.Width() - clientWidth;
  return {outer.Left + a, outer.Top + a, outer.Right - a, outer.Bottom - (a + kToolbarHeight)};
}

TScaleFactors ScaleFactorsForRatio(double ratio) {
  // NaN fails ratio > 0, so it also gets the default of 100.
  if (!(ratio > 0) || !std::isfinite(ratio)) return {};
  // nearbyint rounds in the default mode: to nearest, ties to even.
  const int factor = int(std::nearbyint(ratio * 100.0));
  return {factor, factor};
}

// For example, Left 3 at factor 125 gives 375 / 100 = 3, so fractional device pixels are dropped.
TDeviceRect DeviceRect(const TEdges& area, TScaleFactors scale) {
  return {area.Left * scale.Sx / 100, area.Top * scale.Sy / 100, area.Width() * scale.Sx / 100,
          area.Height() * scale.Sy / 100};
}

}  // namespace quillon
