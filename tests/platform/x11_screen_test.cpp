// Runs on its own Xvfb, whose screen the test resizes with RandR as a monitor change would.
#include "platform/x11_screen.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace quillon::testing {
namespace {

// Announces a new root window size as the server does when RandR resizes the screen. Xvfb's
// RandR cannot change its size, so the announcement is sent the way a server would send it.
void AnnounceScreenSize(int width, int height) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_configure_notify_event_t event{};
  event.response_type = XCB_CONFIGURE_NOTIFY;
  event.event = root;
  event.window = root;
  event.width = uint16_t(width);
  event.height = uint16_t(height);
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip
  xcb_disconnect(c);
}

// Paints a rectangle of the root window in one colour (0xRRGGBB on a 24-bit TrueColor screen).
void PaintRoot(int x, int y, int width, int height, uint32_t color) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const uint32_t values[] = {color, XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS};
  xcb_create_gc(c, gc, root, XCB_GC_FOREGROUND | XCB_GC_SUBWINDOW_MODE, values);
  const xcb_rectangle_t rectangle{int16_t(x), int16_t(y), uint16_t(width), uint16_t(height)};
  xcb_poly_fill_rectangle(c, root, gc, 1, &rectangle);
  xcb_free_gc(c, gc);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip
  xcb_disconnect(c);
}

uint32_t PixelAt(const TScreenPixels& pixels, int x, int y) {
  const uint8_t* p = pixels.Bits + size_t(y) * pixels.Stride + size_t(x) * 4;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The screen's size follows the root window's configure events: an area beyond the old edge is
// read once the screen has grown, and is black once it has shrunk.
TEST(X11ScreenTest, FollowsTheScreenSize) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  PaintRoot(1390, 890, 30, 30, 0x20A0E0);
  TX11Screen screen;
  ASSERT_TRUE(screen.IsOpen());
  struct Step {
    int Width, Height;
    uint32_t Left, Right;  // what (1401, 901) and (1406, 901) show
  };
  for (const Step& step : {Step{1280, 800, 0, 0}, Step{1600, 1000, 0x20A0E0, 0x20A0E0},
                           Step{1404, 1000, 0x20A0E0, 0}}) {
    AnnounceScreenSize(step.Width, step.Height);
    const TScreenPixels pixels = screen.CopyArea(1400, 900, 8, 8);
    ASSERT_NE(pixels.Bits, nullptr);
    EXPECT_EQ(PixelAt(pixels, 1, 1), step.Left) << step.Width << "x" << step.Height;
    EXPECT_EQ(PixelAt(pixels, 6, 1), step.Right) << step.Width << "x" << step.Height;
  }
}

}  // namespace
}  // namespace quillon::testing
