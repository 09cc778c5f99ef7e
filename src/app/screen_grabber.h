#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/recording_window.h"
#include "platform/screen_source.h"
#include "session/capture_geometry.h"
#include "session/toolbar_view.h"
#include "shared/bitmap.h"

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
  std::string ScreenLost() const override { return screen_ ? screen_->Lost() : std::string(); }

  TScaleFactors ScaleFactors() const;
  // The see-through area's device pixels on the screen, from where the window is now.
  TDeviceRect CurrentCaptureArea() const;
  // The viewfinder's hole for the window's outer rectangle now, in device pixels: in the player
  // too, as the viewfinder comes back at the player's outer rectangle.
  TDeviceRect ViewfinderHole() const;
  // The area with the cursor drawn in; empty when the area is empty or the screen cannot be
  // read. The result is reused by the next grab.
  const TBitmap& GrabArea(const TDeviceRect& device, TDepth depth);
  // Picks the screen source now rather than at the first grab (on a Wayland session the
  // screen-cast portal may ask the user). Returns what the user should be told, or "".
  std::string OpenScreen();

 private:
  // `area` (window coordinates, logical pixels) in root device pixels.
  TDeviceRect OnScreen(const TEdges& area) const;

  TRecordingWindow& window_;
  std::unique_ptr<TScreenSource> screen_;
  TBitmap grabbed_;
};

}  // namespace quillon
