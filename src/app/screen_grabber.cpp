#include "app/screen_grabber.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstring>

#include "shared/halftone_palette.h"

namespace quillon {

TScreenGrabber::TScreenGrabber(TRecordingWindow& window) : window_(window) {}

TScreenGrabber::~TScreenGrabber() = default;

TScaleFactors TScreenGrabber::ScaleFactors() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? ScaleFactorsForRatio(screen->devicePixelRatio()) : TScaleFactors{};
}

TDeviceRect TScreenGrabber::CurrentCaptureArea() const {
  const QSize outer = window_.OuterRect().size();
  return OnScreen(CaptureArea({0, 0, outer.width(), outer.height()}, window_.ClientSize().width()));
}

TDeviceRect TScreenGrabber::ViewfinderHole() const {
  const QSize outer = window_.OuterRect().size();
  return OnScreen(SeeThroughRect(outer.width(), outer.height(), kViewfinderBorder));
}

// Within the window in logical pixels, then placed at the window's true device position.
TDeviceRect TScreenGrabber::OnScreen(const TEdges& area) const {
  TDeviceRect device = DeviceRect(area, ScaleFactors());
  const QPoint origin = window_.OuterDeviceOrigin();
  device.X += origin.x();
  device.Y += origin.y();
  return device;
}

std::string TScreenGrabber::OpenScreen() {
  TScreenSourceChoice choice = OpenScreenSource();
  screen_ = std::move(choice.Source);
  return choice.Message;
}

const TBitmap& TScreenGrabber::GrabArea(const TDeviceRect& device, TDepth depth) {
  if (!screen_) OpenScreen();
  const TScreenPixels pixels = screen_->CopyArea(device.X, device.Y, device.Width, device.Height);
  if (!pixels.Bits) {
    grabbed_ = TBitmap();
    return grabbed_;
  }

  const TPixelFormat format = depth == TDepth::Halftone8 ? TPixelFormat::Pf8 : TPixelFormat::Pf32;
  if (grabbed_.Width() != pixels.Width || grabbed_.Height() != pixels.Height ||
      grabbed_.PixelFormat() != format) {
    grabbed_ = TBitmap(pixels.Width, pixels.Height, format);
    if (format == TPixelFormat::Pf8)
      grabbed_.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
  }
  for (int y = 0; y < pixels.Height; ++y) {
    const uint8_t* source = pixels.Bits + y * pixels.Stride;
    if (format == TPixelFormat::Pf8)
      MapRowToHalftone(source, grabbed_.Row(y), size_t(pixels.Width));
    else
      std::memcpy(grabbed_.Row(y), source, size_t(pixels.Width) * 4);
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
