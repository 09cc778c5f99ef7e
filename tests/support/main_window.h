#pragma once

#include "session/toolbar_geometry.h"
#include "support/window_place.h"

namespace quillon::testing {

// The program's main window as a test finds it, from its client rectangle in device pixels
// (`scale` of them a logical pixel). The viewfinder draws its sizing frame kViewfinderBorder wide
// and a border as wide again around the hole, the toolbar strip inside the frame along the
// bottom; the player has neither frame nor border.

// Its title, as xdotool searches it (a regular expression).
inline constexpr const char* kMainWindowTitle = "^Quillon v1.0$";

// The viewfinder's see-through area.
constexpr TWindowPlace HoleOf(const TWindowPlace& viewfinder, int scale = 1) {
  const int edge = 2 * kViewfinderBorder * scale;
  return {viewfinder.X + edge, viewfinder.Y + edge, viewfinder.Width - 2 * edge,
          viewfinder.Height - 2 * edge - kToolbarHeight * scale};
}

// The point of the viewfinder's toolbar `left` from the strip's left end, halfway up it.
constexpr TPoint ViewfinderToolbarAt(const TWindowPlace& viewfinder, int left, int scale = 1) {
  return {viewfinder.X + (kViewfinderBorder + left) * scale,
          viewfinder.Y + viewfinder.Height - (kViewfinderBorder + kToolbarHeight / 2) * scale};
}

// The middle of the viewfinder's button whose left edge is `left` (kRecordButtonLeft, ...).
constexpr TPoint ViewfinderButton(const TWindowPlace& viewfinder, int left, int scale = 1) {
  return ViewfinderToolbarAt(viewfinder, left + kButtonSide / 2, scale);
}

// The same in the player.
constexpr TPoint PlayerButton(const TWindowPlace& player, int left) {
  return {player.X + left + kButtonSide / 2, player.Y + player.Height - kToolbarHeight / 2};
}

// The middle of the player's button that saves a trimmed copy, at the strip's right end.
constexpr TPoint PlayerTrimButton(const TWindowPlace& player) {
  return {player.X + player.Width - kTrimButtonRightGap - kTrimButtonSide / 2,
          player.Y + player.Height - kToolbarHeight / 2};
}

// The player's position bar.
constexpr TWindowPlace PositionBarOf(const TWindowPlace& player) {
  return {player.X + kPositionBarLeft, player.Y + player.Height - kToolbarHeight + kControlTop,
          player.Width - kPositionBarLeft - kPositionBarRightGap, kButtonSide};
}

// A point of the player's picture area.
constexpr TPoint PlayerPicture(const TWindowPlace& player) {
  return {player.X + player.Width / 2, player.Y + player.Height / 3};
}

// Where a hand takes the viewfinder to drag it: the notice on the toolbar.
constexpr TPoint ToolbarGrip(const TWindowPlace& viewfinder) {
  return ViewfinderToolbarAt(viewfinder, kNoticeLeft + kLabelWidth / 2);
}

// A spot of the viewfinder's toolbar that holds no control: right of the save's Cancel button.
constexpr TPoint ToolbarBlank(const TWindowPlace& viewfinder) {
  return ViewfinderToolbarAt(viewfinder, kCancelSaveLeft + kCancelSaveWidth + kButtonSide);
}

// A point of the viewfinder's sizing frame, whose colour tells its state (teal idle, amber
// paused).
constexpr TPoint FrameOf(const TWindowPlace& viewfinder) {
  return {viewfinder.X + 1, viewfinder.Y + 40};
}

// The viewfinder's row where the save's progress bar shows, a few pixels above its bottom edge.
constexpr int ProgressRowOf(const TWindowPlace& viewfinder) {
  return viewfinder.Y + viewfinder.Height - kViewfinderBorder - 3;
}

}  // namespace quillon::testing
