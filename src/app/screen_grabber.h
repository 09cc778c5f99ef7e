#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/recording_window.h"
#include "platform/screen_access.h"
#include "session/capture_geometry.h"
#include "session/toolbar_view.h"
#include "shared/bitmap.h"
#include "shared/halftone_frames.h"

namespace quillon {

// Copies what shows through the viewfinder, with the mouse cursor drawn in: one 8-bit
// halftone frame per capture tick, or one full-colour snapshot.
class TScreenGrabber : public TCaptureSource {
 public:
  enum class TDepth { Halftone8, Display };

  explicit TScreenGrabber(TRecordingWindow& window);
  ~TScreenGrabber() override;

  // Outputs; the bitmap is valid only during the call.
  std::function<void(const TBitmap&)> OnFrame;
  std::function<void(const TBitmap&)> OnSnapshot;

  // One capture tick's frame: full colour or mapped to the halftone palette.
  void CaptureFrame(bool fullColor) override;
  void CaptureSnapshot() override;
  std::string Acquire() override;
  void Release() override { access_.Release(); }
  std::string ScreenLost() const override {
    return access_.Current() ? access_.Current()->Lost() : std::string();
  }

  TScaleFactors ScaleFactors() const;
  // The see-through area's device pixels on the screen, from where the window is now.
  TDeviceRect CurrentCaptureArea() const;
  // The viewfinder's hole for the window's outer rectangle now, in device pixels: in the player
  // too, as the viewfinder comes back at the player's outer rectangle.
  TDeviceRect ViewfinderHole() const;
  // The area with the cursor drawn in; empty when the area is empty or the screen cannot be
  // read. The result is reused by the next grab.
  const TBitmap& GrabArea(const TDeviceRect& device, TDepth depth);
  // Picks the kind of screen source now rather than at the first grab. Returns what the user
  // should be told, or "".
  std::string OpenScreen() { return access_.Open(); }
  // Whether the screen comes through a portal that shares one monitor the user picked.
  bool PicksAMonitor() const { return access_.PicksAMonitor(); }
  // The next recording asks the portal's user which monitor to share.
  void ForgetMonitor() { access_.ForgetMonitor(); }

 private:
  // `area` (window coordinates, logical pixels) in root device pixels.
  TDeviceRect OnScreen(const TEdges& area) const;

  TRecordingWindow& window_;
  TScreenAccess access_;
  TBitmap grabbed_;
  THalftoneFrames halftone_;
};

}  // namespace quillon
