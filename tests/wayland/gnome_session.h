#pragma once

#include <QImage>
#include <chrono>

#include "desktop_session.h"

namespace quillon::testing {

// A headless GNOME Shell (Mutter's virtual monitor, XWayland, software rendering) with
// PipeWire and GNOME's own screen-cast portal. `wallpaper`, of the monitor's size, is the
// desktop's background.
class TGnomeSession : public TDesktopSession {
 public:
  explicit TGnomeSession(const QImage& wallpaper)
      : TDesktopSession(QUILLON_GNOME_SESSION_SCRIPT, wallpaper) {}

  // Answers the portal's "Screen Share" dialog as a person would: picks the monitor and presses
  // Share. False when no dialog came within `wait`.
  bool ShareTheMonitor(std::chrono::seconds wait) const;
  // Whether a dialog of the portal shows now.
  bool AsksToShare() const;
  // How many screen casts Mutter has open (what the desktop's sharing indicator shows).
  int OpenScreenCasts() const;
};

}  // namespace quillon::testing
