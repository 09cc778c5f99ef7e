#pragma once

// Where the toolbar's controls sit, in logical pixels from the strip's top-left corner, and the
// sizes around it. The toolbar lays itself out by these; the tests that click it read them too.
namespace quillon {

// Height of the toolbar strip along the bottom of the main window.
constexpr int kToolbarHeight = 30;
// Thickness of the viewfinder's sizing frame.
constexpr int kViewfinderBorder = 4;

// Every control's top edge, and the square buttons' side.
constexpr int kControlTop = 5;
constexpr int kButtonSide = 20;

// The buttons' left edges.
constexpr int kModeButtonLeft = 5;
constexpr int kRecordButtonLeft = 30;
constexpr int kSnapshotButtonLeft = 55;
constexpr int kSettingsButtonLeft = 80;
constexpr int kPauseRecordingButtonLeft = 105;
constexpr int kPlayButtonLeft = 120;
constexpr int kPauseButtonLeft = 145;
constexpr int kStopButtonLeft = 170;
constexpr int kShowFileButtonLeft = 195;

// The labels: the frame count, and the notice (countdown, pause, the hole's size).
constexpr int kFrameCountLeft = 130;
constexpr int kNoticeLeft = 240;
constexpr int kLabelWidth = 105;
constexpr int kLabelHeight = 20;

// The save's Cancel button, right of the notice.
constexpr int kCancelSaveLeft = 350;
constexpr int kCancelSaveWidth = 60;

// The position bar runs from its left edge to this far from the strip's right end.
constexpr int kPositionBarLeft = 230;
constexpr int kPositionBarRightGap = 20;

// The player's button that saves a trimmed copy, in that gap at the strip's right end.
constexpr int kTrimButtonSide = 18;
constexpr int kTrimButtonTop = 6;
constexpr int kTrimButtonRightGap = 1;

}  // namespace quillon
