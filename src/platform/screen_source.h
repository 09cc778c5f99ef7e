#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/screen_pixels.h"

namespace quillon {

// Where screen copies come from: the X server, the screen-cast portal or a wlroots compositor.
// Areas are in X11 root device pixels, the coordinates the windows know (through XWayland on a
// Wayland session).
class TScreenSource {
 public:
  virtual ~TScreenSource() = default;
  // Copies w x h device pixels from (x, y) with the mouse cursor drawn in; the part off the
  // screen is black. Empty when w or h is not positive or the screen cannot be read.
  virtual TScreenPixels CopyArea(int x, int y, int w, int h) = 0;
  // Why the source can no longer see the screen (the user ended the sharing); empty while it
  // can.
  virtual std::string Lost() const { return {}; }
};

struct TScreenSourceChoice {
  std::unique_ptr<TScreenSource> Source;
  // For the user when the source cannot see the whole screen (or none works); else empty.
  std::string Message;
};

bool InWaylandSession();

// An X11 session reads the X server. A Wayland session asks the screen-cast portal (its restore
// token kept in `tokenFile`), else uses wlr-screencopy, else reads the X server (only X11 windows
// show) and says so. Given why the portal failed already, it is not asked again.
TScreenSourceChoice OpenScreenSource(const std::string& tokenFile,
                                     std::optional<std::string> portalProblem = std::nullopt);

}  // namespace quillon
