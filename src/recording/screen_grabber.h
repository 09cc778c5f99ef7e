#pragma once

#include <functional>
#include <memory>

#include "platform/x11_screen.h"
#include "recording/capture_geometry.h"
#include "recording/recording_window.h"
#include "recording/toolbar_view.h"
#include "shared/bitmap.h"

namespace quillon {

// Copies what shows through the viewfinder, with the mouse cursor drawn in: one 8-bit
// halftone frame per capture tick, or one full-colour snapshot.
class TScreenGrabber : public TScreenSource {
 public:
  enum class TDepth { Halftone8, Display };

  explicit TScreenGrabber(TRecordingWindow& window);
  ~TScreenGrabber() override;

  // Outputs; the bitmap is valid only during the call.
  std::function<void(const TBitmap&)> OnFrame;
  std::function<void(const TBitmap&)> OnSnapshot;

  void CaptureFrame() override;
  void CaptureSnapshot() override;

  TScaleFactors ScaleFactors() const;
  // The see-through area's device pixels on the screen, from where the window is now.
  TDeviceRect CurrentCaptureArea() const;
  // The area with the cursor drawn in; empty when the area is empty or the screen cannot be
  // read. The result is reused by the next grab.
  const TBitmap& GrabArea(const TDeviceRect& device, TDepth depth);

 private:
  TRecordingWindow& window_;
  std::unique_ptr<TX11Screen> screen_;
  TCursorImage cursor_;
  TBitmap grabbed_;
};

}  // namespace quillon
