/*
 * Paints a known, moving picture onto the X root window for capture tests. A background thread
 * opens its own XCB connection and draws the whole screen into a pixmap, which it sets as the
 * root's background. Each time the 20 ms pattern number changes, it redraws only the block in the
 * pixmap and clears that area so the root repaints from it. ColorAt is the pure function that
 * tests compare captures against. The constructor waits until the first paint is done or the
 * thread has given up, and the destructor stops the thread and joins it.
 */
#include "screen_painter.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace quillon::testing {

namespace {

bool InBlock(int x, int y) {
  // Half-open bounds: with the header's constants the block covers x 300..419 and y 180..259.
  return x >= TScreenPainter::kBlockLeft &&
         x < TScreenPainter::kBlockLeft + TScreenPainter::kBlockWidth &&
         y >= TScreenPainter::kBlockTop &&
         y < TScreenPainter::kBlockTop + TScreenPainter::kBlockHeight;
}

// Rows of 32-bit pixels (blue, green, red, unused) for the rectangle, as PutImage takes them.
std::vector<uint8_t> Pixels(int left, int top, int width, int height, int k,
                            TScreenPainter::TPicture picture) {
  // Four bytes a pixel, with rows following each other and no padding between them.
  std::vector<uint8_t> bytes(size_t(width) * height * 4);
  uint8_t* p = bytes.data();
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x, p += 4) {
      const TRgb c = TScreenPainter::ColorAt(x, y, k, picture);
      p[0] = c.B;
      p[1] = c.G;
      p[2] = c.R;
      p[3] = 0;
    }
  return bytes;
}

}  // namespace

TRgb TScreenPainter::ColorAt(int x, int y, int k, TPicture picture) {
  if (picture == TPicture::FewColors) {
    // The dark strokes are columns where x%9<2 in rows 3..10 of every 14, plus row 10 of each 14
    // running out to x%9<6.
    if ((x % 9 < 2 && y % 14 >= 3 && y % 14 < 11) || (y % 14 == 10 && x % 9 < 6))
      return {28, 33, 47};
    // The pattern k shifts the tile only inside the block. For x=48, y=20 outside it:
    // tile=(2+7)%40=9, giving {17+477%211, 29+873%199, 41+279%173} = {72, 106, 147}.
    const int tile = (x / 24 + 7 * (y / 20) + (InBlock(x, y) ? k : 0)) % 40;
    return {uint8_t(17 + tile * 53 % 211), uint8_t(29 + tile * 97 % 199),
            uint8_t(41 + tile * 31 % 173)};
  }
  if (InBlock(x, y))
    return {uint8_t(x * 4 + k * 37), uint8_t(y * 4 + k * 11), uint8_t(k * 53 + x + y)};
  return {uint8_t(x * 7), uint8_t(y * 5), uint8_t((x + y) * 3)};
}

TScreenPainter::TScreenPainter(TPicture picture) : picture_(picture), thread_([this] { Run(); }) {
  while (!started_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TScreenPainter::~TScreenPainter() {
  stop_ = true;
  thread_.join();
}

void TScreenPainter::Run() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    // Setting stop_ here also ends the constructor's wait.
    stop_ = true;
    xcb_disconnect(c);
    return;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const int width = screen->width_in_pixels, height = screen->height_in_pixels;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, uint16_t(width), uint16_t(height));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  auto put = [&](int left, int top, int w, int h, int k) {
    const std::vector<uint8_t> bytes = Pixels(left, top, w, h, k, picture_);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(w), uint16_t(h), int16_t(left),
                  int16_t(top), 0, screen->root_depth, uint32_t(bytes.size()), bytes.data());
  };
  // The background is drawn with pattern 0, in strips of 32 rows, so each request carries at most
  // width x 32 x 4 bytes.
  for (int top = 0; top < height; top += 32) put(0, top, width, std::min(32, height - top), 0);
  const uint32_t background[] = {pixmap};
  xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, background);
  xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
  // A round trip: its reply comes only after the server has handled every earlier request, so
  // started_ is set only once the background is in place.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  started_ = true;

  const auto start = std::chrono::steady_clock::now();
  int shown = 0;
  while (!stop_) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // At 1300 ms elapsed, 1300/20=65, and 65 mod 64 gives pattern 1.
    const int k = int(elapsed.count() / 20 % kPatterns);
    if (k != shown) {
      // The pixmap first, then the root repaints from it: a screen copy sees one pattern whole.
      put(kBlockLeft, kBlockTop, kBlockWidth, kBlockHeight, k);
      xcb_clear_area(c, 0, screen->root, kBlockLeft, kBlockTop, kBlockWidth, kBlockHeight);
      xcb_flush(c);
      shown = k;
    }
    // A 4 ms poll shows each new pattern within about 4 ms of its 20 ms step.
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, pixmap);
  xcb_disconnect(c);
}

}  // namespace quillon::testing
