#pragma once

#include <functional>
#include <string>

#include "session/capture_geometry.h"
#include "shared/bitmap.h"

namespace quillon {

// What the window shows as its frame colour.
enum class TWindowLook { Idle, Recording, Paused, Player };

enum class TRecordingState { Stopped, Recording, Paused };

// The toolbar and the window around it, as the controller drives them.
class TToolbarView {
 public:
  virtual ~TToolbarView() = default;

  virtual void ShowLook(TWindowLook look) = 0;
  // The Record button stops a recording that runs or is paused and starts one otherwise; the
  // pause button shows only with a recording.
  virtual void ShowRecordingState(TRecordingState state) = 0;
  // The seconds left before the first frame; 0 hides the countdown.
  virtual void ShowCountdown(int seconds) = 0;
  virtual void ShowPlayerControls(bool visible) = 0;
  virtual void ShowBanner(bool visible) = 0;
  virtual void ShowFrame(const TBitmap& frame) = 0;
  // Moves the position bar without reporting the move back.
  virtual void ShowPosition(int position) = 0;
  virtual void SetPositionMaximum(int maximum) = 0;
  virtual void ShowCount(const std::string& text) = 0;
  virtual void ShowCountVisible(bool visible) = 0;
  virtual void ShowProgress(int percent) = 0;
  // The save's progress bar with its Cancel button.
  virtual void ShowProgressVisible(bool visible) = 0;
  virtual void ShowSaveFailure(const std::string& path, const std::string& reason) = 0;
  virtual void ShowRecordingStopped(const std::string& reason) = 0;
  // Why a recording or snapshot did not start.
  virtual void ShowNotStarted(const std::string& reason) = 0;
  // What the save did to make the file smaller ("10 fps, 50 % scale: 1.5 MB"), and whether the
  // file is still over the size it was to fit.
  virtual void ShowSaveSummary(const std::string& summary, bool overBudget) = 0;
  virtual void MakeTopmost() = 0;
  // Moves and sizes the viewfinder so its hole covers `hole`, in root device pixels.
  virtual void PlaceHole(const TDeviceRect& hole) = 0;
  // Asks whether to throw the running recording away; no unless the user says yes.
  virtual bool AskDiscard() = 0;
  // Runs `task` from the event loop, after whatever runs now; may be called from any thread.
  virtual void Later(std::function<void()> task) = 0;
};

// The window's see-through shape.
class TViewfinderShape {
 public:
  virtual ~TViewfinderShape() = default;

  // The frameless shape with the hole, for the window's size now, on top of other windows.
  virtual void Enter() = 0;
  // The normal decorated window.
  virtual void Leave() = 0;
  // Locked, the window keeps its size (it can still be moved).
  virtual void LockSize(bool locked) = 0;
  // A new path for a recording made now, in the Gifs folder; an earlier file is never named.
  virtual std::string NewOutputName() = 0;
  // Whether the window is large enough for the idle banner.
  virtual bool RoomForBanner() const = 0;
};

// The screen under the hole. Frames come back through the controller's FrameCaptured.
class TCaptureSource {
 public:
  virtual ~TCaptureSource() = default;
  // Full colour, or mapped to the halftone palette.
  virtual void CaptureFrame(bool fullColor) = 0;
  // A full-colour copy for the clipboard.
  virtual void CaptureSnapshot() = 0;
  // Makes the screen ready for a recording or snapshot that starts now (a screen-cast portal
  // may ask the user); what keeps it from being seen, or "".
  virtual std::string Acquire() { return {}; }
  // The recording or snapshot is done: a portal's session ends.
  virtual void Release() {}
  // Why the screen can no longer be seen (the user ended the sharing); empty while it can.
  virtual std::string ScreenLost() const { return {}; }
};

}  // namespace quillon
