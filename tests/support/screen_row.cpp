/*
 * Reads the live screen back for tests. ScreenRow opens its own connection to the default X
 * display on each call, fetches a one-pixel-high Z-pixmap image of the root window and repacks
 * each 4-byte pixel as 0xRRGGBB. ProgressShown counts the pixels of exactly 0x008000 in the
 * viewfinder row that ProgressRowOf gives.
 */
#include "screen_row.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include "support/main_window.h"

namespace quillon::testing {

std::vector<uint32_t> ScreenRow(int left, int y, int width) {
  std::vector<uint32_t> row;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!xcb_connection_has_error(c)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(left),
                                          int16_t(y), uint16_t(width), 1, ~0u),
                            nullptr);
    if (image) {
      const uint8_t* p = xcb_get_image_data(image);  // blue, green, red, unused
      // Stops at whichever ends first, the asked width or the returned data, so a short reply
      // gives a shorter row.
      for (int x = 0; x < width && (x + 1) * 4 <= xcb_get_image_data_length(image); ++x, p += 4)
        row.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
      free(image);
    }
  }
  xcb_disconnect(c);
  return row;
}

int ProgressShown(const TWindowPlace& viewfinder) {
  const std::vector<uint32_t> row =
      ScreenRow(viewfinder.X, ProgressRowOf(viewfinder), viewfinder.Width);
  return int(std::count(row.begin(), row.end(), 0x008000u));
}

}  // namespace quillon::testing
