/*
 * Opens a screen source through the screen-cast portal and reads areas of the root window from its
 * PipeWire stream. Open starts the portal, places the shared monitor, opens the stream and waits
 * for a first picture. After that, CopyArea and Lost only consult the stream.
 */
#include "platform/portal_screen_source.h"

#include <unistd.h>

namespace quillon {

namespace {
constexpr int kFirstFrameTimeoutMs = 3000;
}

std::unique_ptr<TPortalScreenSource> TPortalScreenSource::Open(
    const std::string& tokenFile, const std::vector<TRootRect>& monitors, std::string& problem) {
  TPortalRefusal refusal;
  return Open(tokenFile, monitors, problem, refusal);
}

std::unique_ptr<TPortalScreenSource> TPortalScreenSource::Open(
    const std::string& tokenFile, const std::vector<TRootRect>& monitors, std::string& problem,
    TPortalRefusal& refusal) {
  // Every failure counts as unavailable unless the user cancelled or the monitor could not be
  // placed.
  refusal = TPortalRefusal::Unavailable;
  std::unique_ptr<TPortalScreenSource> source(new TPortalScreenSource(tokenFile));
  const std::optional<TScreenCast> cast = source->portal_.Start(problem);
  if (!cast) {
    if (source->portal_.CancelledByTheUser()) refusal = TPortalRefusal::ByTheUser;
    return nullptr;
  }
  const std::optional<TRootRect> monitor = SharedMonitor(cast->Place, monitors, problem);
  // The fd is closed here because no stream has taken it over yet.
  if (!monitor) {
    ::close(cast->Fd);
    refusal = TPortalRefusal::ByTheUser;
    return nullptr;
  }
  source->monitor_ = *monitor;
  source->stream_ = std::make_unique<TPipeWireStream>(cast->Fd, cast->Node);
  if (!source->stream_->IsOpen() ||
      !source->stream_->WithLatestFrame(kFirstFrameTimeoutMs, [](TVideoFrame&) {})) {
    // The message names 3 seconds, so it must follow kFirstFrameTimeoutMs.
    problem = "the shared screen sent no picture within 3 seconds";
    return nullptr;
  }
  return source;
}

TScreenPixels TPortalScreenSource::CopyArea(int x, int y, int w, int h) {
  TScreenPixels pixels;
  if (stream_->HasEnded()) return pixels;
  // No waiting here: a stream that stopped (the user ended the sharing) must not stall the
  // capture timer; the area is then empty.
  stream_->WithLatestFrame(0, [&](TVideoFrame& frame) {
    const int viewWidth = monitor_.Width > 0 ? monitor_.Width : frame.Width();
    const int viewHeight = monitor_.Height > 0 ? monitor_.Height : frame.Height();
    // Root coordinates become the monitor's own: a monitor at X 1920 turns x 2000 into 80. A
    // monitor without a size uses the picture's size.
    pixels = frame.CopyArea(x - monitor_.X, y - monitor_.Y, w, h, viewWidth, viewHeight);
  });
  return pixels;
}

std::string TPortalScreenSource::Lost() const {
  return stream_->HasEnded()
             ? "The screen sharing ended, so Quillon cannot see the screen any more."
             : std::string();
}

}  // namespace quillon
