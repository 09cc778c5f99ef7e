#include "platform/screen_source.h"

#include <cstdlib>
#include <cstring>

#include "platform/portal_screen_source.h"
#include "platform/wlr_screen_source.h"
#include "platform/x11_monitors.h"
#include "platform/x11_screen_source.h"

namespace quillon {

bool InWaylandSession() {
  const char* session = std::getenv("XDG_SESSION_TYPE");
  return (session && std::strcmp(session, "wayland") == 0) || std::getenv("WAYLAND_DISPLAY");
}

TScreenSourceChoice OpenScreenSource(const std::string& tokenFile, bool tryPortal) {
  if (!InWaylandSession()) return {std::make_unique<TX11ScreenSource>(), {}};
  std::string portalProblem = "the screen-cast portal cannot share here", wlrProblem;
  if (tryPortal) {
    if (auto portal = TPortalScreenSource::Open(tokenFile, X11Monitors(), portalProblem))
      return {std::move(portal), {}};
  }
  if (auto wlr = TWlrScreenSource::Open(nullptr, wlrProblem)) return {std::move(wlr), {}};
  return {std::make_unique<TX11ScreenSource>(),
          "This is a Wayland session, and Quillon found no way to see the screen here (" +
              portalProblem + "; " + wlrProblem +
              "). It can record only the windows of X11 programs (XWayland)."};
}

}  // namespace quillon
