#pragma once

#include <QImage>
#include <chrono>

#include "desktop_session.h"

namespace quillon::testing {

// KDE Plasma's KWin (with XWayland) nested in an Xvfb screen, with PipeWire and KDE's own
// screen-cast portal. Without OpenGL, KWin's monitor streams open but carry no pictures: the
// session serves the portal's handshake and its restore token, not recordings.
class TKdeSession : public TDesktopSession {
 public:
  TKdeSession(int width, int height)
      : TDesktopSession(QUILLON_KDE_SESSION_SCRIPT, QImage(width, height, QImage::Format_RGB32)),
        width_(width),
        height_(height) {}

  // Answers the portal's "Screen Sharing" dialog as a person would, on the screen KWin draws
  // into: picks the monitor and presses Share. False when no dialog came within `wait`.
  bool ShareTheMonitor(std::chrono::seconds wait) const;
  // Whether a dialog of the portal shows now (asked of KWin's window list).
  bool AsksToShare() const;

 private:
  int width_, height_;
};

}  // namespace quillon::testing
