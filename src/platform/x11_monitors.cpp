/*
 * Asks the RandR extension for its monitor list over a short-lived connection of its own and turns
 * each monitor into a root-coordinate rectangle; any failure gives an empty list.
 */
#include "platform/x11_monitors.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace quillon {

std::vector<TRootRect> X11Monitors(const char* display) {
  std::vector<TRootRect> monitors;
  // xcb_connect returns a connection object even when it fails, so the error path still has to
  // disconnect it.
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return monitors;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  xcb_randr_get_monitors_reply_t* reply = nullptr;
  if (screen)
    reply = xcb_randr_get_monitors_reply(
        connection, xcb_randr_get_monitors(connection, screen->root, 1), nullptr);
  if (reply) {
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
         xcb_randr_monitor_info_next(&it))
      monitors.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
    std::free(reply);
  }
  xcb_disconnect(connection);
  return monitors;
}

}  // namespace quillon
