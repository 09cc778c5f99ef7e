/*
 * Grabs the part of the screen that shows through the recording window. It computes the area's
 * device rectangle from the window's geometry and the screen's scale factors. It copies those
 * pixels from a screen source that is opened lazily. It converts them into a reused bitmap, either
 * halftone 8-bit or 32-bit. CaptureFrame and CaptureSnapshot pass a non-empty result to OnFrame or
 * OnSnapshot.
 */
#include "recording/screen_grabber.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstring>

#include "shared/halftone_palette.h"

namespace quillon {

TScreenGrabber::TScreenGrabber(TRecordingWindow& window) : window_(window) {}

TScreenGrabber::~TScreenGrabber() = default;

TScaleFactors TScreenGrabber::ScaleFactors() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen, the default scale factors are used.
  return screen ? ScaleFactorsForRatio(screen->devicePixelRatio()) : TScaleFactors{};
}

TDeviceRect TScreenGrabber::CurrentCaptureArea() const {
  // Within the window in logical pixels, then placed at the window's true device position.
  const QSize outer = window_.OuterRect().size();
  // The area is computed in logical pixels relative to the window and then scaled; the origin is
  // added only after scaling because it is already in device pixels.
  TDeviceRect device =
      DeviceRect(CaptureArea({0, 0, outer.width(), outer.height()}, window_.ClientSize().width()),
                 ScaleFactors());
  const QPoint origin = window_.OuterDeviceOrigin();
  device.x += origin.x();
  device.y += origin.y();
  return device;
}

std::string TScreenGrabber::OpenScreen() {
  TScreenSourceChoice choice = OpenScreenSource();
  screen_ = std::move(choice.source);
  return choice.message;
}

const TBitmap& TScreenGrabber::GrabArea(const TDeviceRect& device, TDepth depth) {
  // Opens the source lazily on the first grab; the message for the user that OpenScreen returns is
  // dropped on this path.
  if (!screen_) OpenScreen();
  const TScreenPixels pixels = screen_->CopyArea(device.x, device.y, device.width, device.height);
  if (!pixels.bits) {
    // An unreadable screen gives an empty bitmap, which both capture methods skip.
    grabbed_ = TBitmap();
    return grabbed_;
  }

  const TPixelFormat format = depth == TDepth::Halftone8 ? TPixelFormat::Pf8 : TPixelFormat::Pf32;
  // The bitmap is reallocated only when the size or format changes, and the halftone palette is
  // set only then.
  if (grabbed_.Width() != pixels.width || grabbed_.Height() != pixels.height ||
      grabbed_.PixelFormat() != format) {
    grabbed_ = TBitmap(pixels.width, pixels.height, format);
    if (format == TPixelFormat::Pf8)
      grabbed_.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
  }
  for (int y = 0; y < pixels.height; ++y) {
    // Source rows are stepped by the stride, so any padding at the end of a row is skipped.
    const uint8_t* source = pixels.bits + y * pixels.stride;
    if (format == TPixelFormat::Pf8)
      MapRowToHalftone(source, grabbed_.Row(y), size_t(pixels.width));
    else
      std::memcpy(grabbed_.Row(y), source, size_t(pixels.width) * 4);
  }
  return grabbed_;
}

void TScreenGrabber::CaptureFrame(bool fullColor) {
  const TBitmap& frame =
      GrabArea(CurrentCaptureArea(), fullColor ? TDepth::Display : TDepth::Halftone8);
  if (!frame.IsEmpty() && OnFrame) OnFrame(frame);
}

void TScreenGrabber::CaptureSnapshot() {
  const TBitmap& snapshot = GrabArea(CurrentCaptureArea(), TDepth::Display);
  if (!snapshot.IsEmpty() && OnSnapshot) OnSnapshot(snapshot);
}

}  // namespace quillon
