#pragma once

#include "session/toolbar_geometry.h"

namespace quillon {

// A rectangle by its edges; right and bottom are exclusive.
struct TEdges {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TEdges&, const TEdges&) = default;
};

// The see-through rectangle of the viewfinder in window coordinates, for an outer size of
// width x height and a sizing frame e wide: 2e from the left, top and right edges, 2e plus the
// toolbar from the bottom.
TEdges SeeThroughRect(int width, int height, int e);

// The screen area a capture reads, in logical screen coordinates: the window's outer rectangle
// less a = outer width - client width on the left, top and right, and less a plus the toolbar at
// the bottom. In the viewfinder shape this is exactly the see-through rectangle.
TEdges CaptureArea(const TEdges& outer, int clientWidth);

// Device pixels per logical pixel, times 100, per axis.
struct TScaleFactors {
  int Sx = 100;
  int Sy = 100;
  friend bool operator==(const TScaleFactors&, const TScaleFactors&) = default;
};

// The factors for a device pixel ratio, rounded to the nearest integer, a half going to the even
// neighbour; 100 for a ratio that is not a positive number.
TScaleFactors ScaleFactorsForRatio(double ratio);

// A rectangle of device pixels.
struct TDeviceRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TDeviceRect&, const TDeviceRect&) = default;
};

// The device pixels a logical area covers, each division truncating toward zero.
TDeviceRect DeviceRect(const TEdges& area, TScaleFactors scale);

}  // namespace quillon
