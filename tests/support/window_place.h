#pragma once

#include <tuple>

namespace quillon::testing {

// A point of the screen in root coordinates.
struct TPoint {
  int X = 0, Y = 0;
};

// A window's client rectangle in root coordinates.
struct TWindowPlace {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const TWindowPlace&) const = default;
};

// The same with the window manager's frame around it (left, right, top, bottom).
struct TTruePlace : TWindowPlace {
  int Left = 0, Right = 0, Top = 0, Bottom = 0;

  std::tuple<int, int, int, int> Outer() const {
    return {X - Left, Y - Top, Width + Left + Right, Height + Top + Bottom};
  }
};

}  // namespace quillon::testing
