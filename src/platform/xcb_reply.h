#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quillon {

// An XCB reply (or error or event), which the caller owns and frees with free().
struct TXcbFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, TXcbFree>;

// A connection of our own to $DISPLAY and the root window of its screen.
struct TXcbDisplay {
  xcb_connection_t* Connection = nullptr;  // none without a display; the caller disconnects
  xcb_window_t Root = XCB_WINDOW_NONE;     // none when the display names no screen
};

inline TXcbDisplay ConnectToDisplay() {
  if (!std::getenv("DISPLAY")) return {};
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return {};
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  return {connection, screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE)};
}

}  // namespace quillon
