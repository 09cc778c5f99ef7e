/*
 * Turns the window's current geometry into a device-pixel rectangle on the screen and copies that
 * rectangle from the source the access object holds. The copy is kept as 32-bit pixels or mapped
 * to the halftone palette in an 8-bit bitmap. CaptureFrame and CaptureSnapshot both go through
 * CurrentCaptureArea and GrabArea, and pass only a non-empty result on. The bitmap is one member
 * reused by every grab.
 */
#include "app/screen_grabber.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstring>

#include "shared/halftone_palette.h"
#include "shared/program_folder.h"

namespace quillon {

TScreenGrabber::TScreenGrabber(TRecordingWindow& window)
    : window_(window), access_(ProgramFolder() + ".screencast-token") {}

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
  // The logical rectangle is scaled first; the origin is added after, as it is already in device
  // pixels.
  TDeviceRect device = DeviceRect(area, ScaleFactors());
  const QPoint origin = window_.OuterDeviceOrigin();
  device.X += origin.x();
  device.Y += origin.y();
  return device;
}

std::string TScreenGrabber::Acquire() {
  std::string problem;
  // The portal may ask which monitor to share: its dialog must not lie under the viewfinder.
  const bool mayAsk = access_.PicksAMonitor() && !access_.Current();
  // StepBack happens only when a monitor-picking source has no current source yet, and MakeTopmost
  // follows whether Acquire failed or not.
  if (mayAsk) window_.StepBack();
  access_.Acquire(problem);
  if (mayAsk) window_.MakeTopmost();
  return problem;
}

const TBitmap& TScreenGrabber::GrabArea(const TDeviceRect& device, TDepth depth) {
  // With no current source, only a source that needs no monitor pick is opened here; a
  // monitor-picking one is not, so the copy is skipped and an empty bitmap comes back.
  if (!access_.Current() && !access_.PicksAMonitor()) OpenScreen();
  TScreenSource* screen = access_.Current();
  const TScreenPixels pixels =
      screen ? screen->CopyArea(device.X, device.Y, device.Width, device.Height) : TScreenPixels();
  if (!pixels.Bits) {
    grabbed_ = TBitmap();
    return grabbed_;
  }

  const TPixelFormat format = depth == TDepth::Halftone8 ? TPixelFormat::Pf8 : TPixelFormat::Pf32;
  // The bitmap is rebuilt only when size or format changes, and each rebuild also calls
  // halftone_.Forget.
  if (grabbed_.Width() != pixels.Width || grabbed_.Height() != pixels.Height ||
      grabbed_.PixelFormat() != format) {
    grabbed_ = TBitmap(pixels.Width, pixels.Height, format);
    halftone_.Forget();
    if (format == TPixelFormat::Pf8)
      grabbed_.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
  }
  if (format == TPixelFormat::Pf8) {
    halftone_.Map(pixels.Bits, pixels.Stride, pixels.Width, pixels.Height, grabbed_.Row(0),
                  grabbed_.Stride());
    return grabbed_;
  }
  // Rows are copied one at a time because the source stride may be wider than width times four
  // bytes.
  for (int y = 0; y < pixels.Height; ++y)
    std::memcpy(grabbed_.Row(y), pixels.Bits + y * pixels.Stride, size_t(pixels.Width) * 4);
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
