/*
 * Tells an X11 session from a Wayland one and opens the first screen source that works, falling
 * back from the portal to wlr-screencopy and then to the X server.
 */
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
  // Either variable marks Wayland, so a session with XDG_SESSION_TYPE unset but WAYLAND_DISPLAY
  // set still counts.
  return (session && std::strcmp(session, "wayland") == 0) || std::getenv("WAYLAND_DISPLAY");
}

TScreenSourceChoice OpenScreenSource(const std::string& tokenFile,
                                     std::optional<std::string> portalProblem) {
  if (!InWaylandSession()) return {std::make_unique<TX11ScreenSource>(), {}};
  if (!portalProblem) {
    portalProblem.emplace();
    if (auto portal = TPortalScreenSource::Open(tokenFile, X11Monitors(), *portalProblem))
      return {std::move(portal), {}};
  }
  std::string wlrProblem;
  if (auto wlr = TWlrScreenSource::Open(nullptr, wlrProblem)) return {std::move(wlr), {}};
  return {
      std::make_unique<TX11ScreenSource>(),
      "This is a Wayland session, and Quillon found no way to see the screen here (" +
          (portalProblem->empty() ? "the screen-cast portal cannot share here" : *portalProblem) +
          "; " + wlrProblem + "). It can record only the windows of X11 programs (XWayland)."};
}

}  // namespace quillon
