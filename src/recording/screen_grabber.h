#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/screen_source.h"
#include "recording/capture_geometry.h"
#include "recording/recording_window.h"
#include "shared/bitmap.h"
#include "shared/shared_names.h"
#include "shared/shared_values.h"

namespace quillon {

// Copies what shows through the viewfinder, with the mouse cursor drawn in: one 8-bit
// halftone frame per capture tick, or one full-colour snapshot.
class TScreenGrabber {
 public:
  enum class TDepth { Halftone8, Display };

  explicit TScreenGrabber(TRecordingWindow& window);
  ~TScreenGrabber();

  // Outputs; the bitmap is valid only during the call.
  std::function<void(const TBitmap&)> OnFrame;
  std::function<void(const TBitmap&)> OnSnapshot;

  // One capture tick's frame, halftone unless the recorder wants full colour.
  void CaptureFrame(TDepth depth = TDepth::Halftone8);
  // Only in record mode ("mode" reads 1); nothing otherwise.
  void CaptureSnapshot();

  TScaleFactors ScaleFactors() const;
  // The see-through area's device pixels on the screen, from where the window is now.
  TDeviceRect CurrentCaptureArea() const;
  // The area with the cursor drawn in; empty when the area is empty or the screen cannot be
  // read. The result is reused by the next grab.
  const TBitmap& GrabArea(const TDeviceRect& device, TDepth depth);
  // Picks the screen source now rather than at the first grab (on a Wayland session the
  // screen-cast portal may ask the user). Returns what the user should be told, or "".
  std::string OpenScreen();

 private:
  TRecordingWindow& window_;
  SharedValue mode_{kModeValue};
  std::unique_ptr<TScreenSource> screen_;
  TBitmap grabbed_;
};

}  // namespace quillon
