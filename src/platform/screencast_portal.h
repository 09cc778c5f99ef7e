#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/shared_monitor.h"

namespace quillon {

// What the screen-cast portal hands over for one monitor: a PipeWire remote (a file descriptor
// the caller owns), the node that plays the monitor, and where the monitor lies in the
// compositor's logical layout as far as the portal says.
struct TScreenCast {
  int Fd = -1;
  uint32_t Node = 0;
  TStreamPlace Place;
};

// A session of org.freedesktop.portal.ScreenCast on the session bus: one monitor, the cursor
// drawn into the pictures. The portal's restore token is kept in `tokenFile` (readable by the
// user alone), so the user is asked only the first time; a token the portal refuses is dropped.
// Closing the object closes the session.
class TScreenCastPortal {
 public:
  explicit TScreenCastPortal(std::string tokenFile);
  ~TScreenCastPortal();
  TScreenCastPortal(const TScreenCastPortal&) = delete;
  TScreenCastPortal& operator=(const TScreenCastPortal&) = delete;

  // Runs CreateSession, SelectSources, Start and OpenPipeWireRemote; nullopt with `problem`
  // set when the portal is missing, refuses or the user cancels.
  std::optional<TScreenCast> Start(std::string& problem);
  // Whether the last Start failed because the user cancelled the portal's dialog.
  bool CancelledByTheUser() const { return cancelled_; }
  // Whether the session bus has a screen-cast portal (asks nothing, opens nothing).
  static bool Offered();

 private:
  // One try of Start with `token` (none when empty); `tokenRefused` tells whether the portal
  // refused the sources with the token.
  std::optional<TScreenCast> StartWith(const std::string& token, uint32_t version,
                                       std::optional<uint32_t> cursorMode, bool& tokenRefused,
                                       std::string& problem);
  void CloseSession();

  std::string tokenFile_;
  std::string session_;
  bool cancelled_ = false;
};

}  // namespace quillon
