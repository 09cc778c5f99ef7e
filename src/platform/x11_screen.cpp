/*
 * Copies rectangles of an X root window into 32-bit pixel buffers, reads the XFixes cursor image
 * and blends such a cursor into a copy. The constructor opens a private connection, records the
 * root's size and pixel format and probes MIT-SHM and XFixes. CopyArea drains queued root resize
 * events, clips the request and copies through a reused shared segment, or through plain GetImage
 * once sharing has failed. Each returned buffer borrows memory held by Impl (the segment, the last
 * reply or the padding vector), so it stays valid only until the next copy.
 */
#include "platform/x11_screen.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/xcb_reply.h"

namespace quillon {

namespace {

// Looks up the pixmap format for the root depth; 0 when the server lists none, which leaves the
// screen unreadable.
int BitsPerPixelOfDepth(const xcb_setup_t* setup, uint8_t depth) {
  auto it = xcb_setup_pixmap_formats_iterator(setup);
  for (; it.rem; xcb_format_next(&it))
    if (it.data->depth == depth) return it.data->bits_per_pixel;
  return 0;
}

}  // namespace

struct TX11Screen::Impl {
  xcb_connection_t* Connection = nullptr;
  xcb_window_t Root = 0;
  int Width = 0;
  int Height = 0;
  bool Readable = false;  // the root window uses 32 bits a pixel
  bool UseShm = false;
  bool HasXFixes = false;

  // The shared segment, kept between copies and grown when a larger area is asked for.
  xcb_shm_seg_t Segment = 0;
  uint8_t* ShmBits = nullptr;
  size_t ShmSize = 0;

  XcbReply<xcb_get_image_reply_t> PlainReply;  // the last plain GetImage, when MIT-SHM is off
  std::vector<uint8_t> Padded;                 // areas reaching past the screen edge

  // A constructor that failed to connect leaves Connection null, so there is nothing to release.
  ~Impl() {
    if (!Connection) return;
    ReleaseSegment();
    xcb_disconnect(Connection);
  }

  void ReleaseSegment() {
    if (!ShmBits) return;
    // The server's detach is flushed before the local one; with the segment already marked for
    // removal, it is freed once both sides have let go.
    xcb_shm_detach(Connection, Segment);
    xcb_flush(Connection);
    shmdt(ShmBits);
    ShmBits = nullptr;
    ShmSize = 0;
  }

  bool EnsureSegment(size_t size) {
    // Segments only grow: a 100 x 50 area needs 20000 bytes, and a later 80 x 40 area (12800
    // bytes) reuses the same segment.
    if (ShmBits && ShmSize >= size) return true;
    ReleaseSegment();
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    // Marked for removal at once: the segment goes away when both sides have detached.
    shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) return false;
    Segment = xcb_generate_id(Connection);
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(Connection, xcb_shm_attach_checked(Connection, Segment, id, 0)));
    if (error) {
      shmdt(address);
      return false;
    }
    ShmBits = static_cast<uint8_t*>(address);
    ShmSize = size;
    return true;
  }

  // Takes the size from the root window's configure events: RandR (a new resolution, another
  // monitor) resizes the root window.
  void FollowScreenChanges() {
    // Non-blocking: only events already queued are read, so a copy never waits here.
    while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) {
      // The mask clears the bit that marks events sent by other clients.
      if ((event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window == Root) {
          Width = configure->width;
          Height = configure->height;
        }
      }
      std::free(event);
    }
  }

  void RefreshScreenSize() {
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, Root), nullptr));
    if (!geometry) return;
    Width = geometry->width;
    Height = geometry->height;
  }

  TScreenPixels CopyClipped(int x, int y, int w, int h);
  void ReadCursor(xcb_xfixes_get_cursor_image_cookie_t cookie, TCursorImage& cursor);

  // Copies a rectangle that lies wholly on the screen.
  TScreenPixels CopyOnScreen(int x, int y, int w, int h) {
    // Four bytes a pixel holds only because IsOpen requires a 32-bit root format.
    const size_t stride = size_t(w) * 4;
    if (UseShm) {
      if (EnsureSegment(stride * h)) {
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            Connection,
            xcb_shm_get_image(Connection, Root, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h),
                              ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, Segment, 0),
            nullptr));
        // The buffer is the shared segment itself; the next copy overwrites it.
        if (reply) return {ShmBits, stride, w, h};
      }
      // A server that offers MIT-SHM but cannot share memory with us (another host, another
      // namespace): plain copies from now on.
      ReleaseSegment();
      UseShm = false;
    }
    PlainReply.reset(
        xcb_get_image_reply(Connection,
                            xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Root, int16_t(x),
                                          int16_t(y), uint16_t(w), uint16_t(h), ~0u),
                            nullptr));
    // A reply shorter than w x h x 4 bytes counts as a failure, so nothing past its end is read.
    if (!PlainReply || size_t(xcb_get_image_data_length(PlainReply.get())) < stride * h) return {};
    return {xcb_get_image_data(PlainReply.get()), stride, w, h};
  }
};

TX11Screen::TX11Screen(const char* display) : impl_(std::make_unique<Impl>()) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(display, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return;
  }
  impl_->Connection = connection;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  auto screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  // When that screen is missing, Connection is kept but Readable stays false, so IsOpen reports
  // false.
  if (!screens.rem) return;
  const xcb_screen_t* screen = screens.data;
  impl_->Root = screen->root;
  impl_->Width = screen->width_in_pixels;
  impl_->Height = screen->height_in_pixels;
  impl_->Readable = BitsPerPixelOfDepth(setup, screen->root_depth) == 32;
  const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // Structure events on the root bring the configure notifications that FollowScreenChanges reads.
  xcb_change_window_attributes(connection, impl_->Root, XCB_CW_EVENT_MASK, &events);

  XcbReply<xcb_shm_query_version_reply_t> shm(
      xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
  impl_->UseShm = shm != nullptr;
  XcbReply<xcb_xfixes_query_version_reply_t> xfixes(xcb_xfixes_query_version_reply(
      connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
  impl_->HasXFixes = xfixes != nullptr;
}

TX11Screen::~TX11Screen() = default;

bool TX11Screen::IsOpen() const {
  return impl_->Connection && impl_->Readable;
}
int TX11Screen::Width() const {
  return impl_->Width;
}
int TX11Screen::Height() const {
  return impl_->Height;
}

TScreenPixels TX11Screen::CopyArea(int x, int y, int w, int h, TCursorImage* cursor) {
  // Cleared first so the cursor is empty on every early return and whenever XFixes gives nothing.
  if (cursor) *cursor = TCursorImage();
  if (!IsOpen() || w <= 0 || h <= 0) return {};
  Impl& d = *impl_;
  // Asked for first and answered after the copy: one round trip serves both.
  d.FollowScreenChanges();
  std::optional<xcb_xfixes_get_cursor_image_cookie_t> cursorCookie;
  if (cursor && d.HasXFixes) cursorCookie = xcb_xfixes_get_cursor_image(d.Connection);
  TScreenPixels pixels = d.CopyClipped(x, y, w, h);
  if (!pixels.Bits) {
    // The screen may have changed its size since it was last read.
    d.RefreshScreenSize();
    // One retry only, with the size read straight from the server: GetImage fails on an area
    // reaching past the root, which happens when the root shrank and its configure event has not
    // arrived yet.
    pixels = d.CopyClipped(x, y, w, h);
  }
  if (cursorCookie) d.ReadCursor(*cursorCookie, *cursor);
  return pixels;
}

TScreenPixels TX11Screen::Impl::CopyClipped(int x, int y, int w, int h) {
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + w, Width);
  const int bottom = std::min(y + h, Height);
  // Areas that clipping leaves unchanged skip the extra copy into Padded.
  const bool whole = left == x && top == y && right == x + w && bottom == y + h;
  if (whole) return CopyOnScreen(x, y, w, h);

  // Part of the area is off the screen: copy what is on it into a black rectangle.
  const size_t stride = size_t(w) * 4;
  // Example on a 1920 x 1080 screen: x = -10, w = 100, h = 50 clips to left 0, right 90; Padded
  // gets 400-byte rows and each 360-byte screen row lands 40 bytes in.
  Padded.assign(stride * h, 0);
  // An area wholly off the screen needs no server call and comes back all black.
  if (left < right && top < bottom) {
    const TScreenPixels part = CopyOnScreen(left, top, right - left, bottom - top);
    // A failed partial copy returns an empty rectangle, not a black one.
    if (!part.Bits) return {};
    for (int row = 0; row < part.Height; ++row)
      std::memcpy(Padded.data() + (top - y + row) * stride + size_t(left - x) * 4,
                  part.Bits + row * part.Stride, size_t(part.Width) * 4);
  }
  return {Padded.data(), stride, w, h};
}

void TX11Screen::Impl::ReadCursor(xcb_xfixes_get_cursor_image_cookie_t cookie,
                                  TCursorImage& cursor) {
  XcbReply<xcb_xfixes_get_cursor_image_reply_t> reply(
      xcb_xfixes_get_cursor_image_reply(Connection, cookie, nullptr));
  if (!reply) return;
  const int count = xcb_xfixes_get_cursor_image_cursor_image_length(reply.get());
  // Guards against a reply holding fewer pixels than its stated size.
  if (count < int(reply->width) * reply->height) return;
  const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
  cursor.X = reply->x;
  cursor.Y = reply->y;
  cursor.HotX = reply->xhot;
  cursor.HotY = reply->yhot;
  cursor.Width = reply->width;
  cursor.Height = reply->height;
  cursor.Argb.assign(pixels, pixels + size_t(reply->width) * reply->height);
}

void DrawCursor(const TCursorImage& cursor, int left, int top, TScreenPixels pixels) {
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  // Clipping to both the rectangle and the cursor image keeps source and target indices in range;
  // a cursor wholly outside draws nothing.
  const int x1 = std::min(left + cursor.Width, pixels.Width);
  const int y1 = std::min(top + cursor.Height, pixels.Height);
  for (int y = y0; y < y1; ++y) {
    const uint32_t* source = cursor.Argb.data() + size_t(y - top) * cursor.Width;
    uint8_t* target = pixels.Bits + y * pixels.Stride;
    for (int x = x0; x < x1; ++x) {
      const uint32_t argb = source[x - left];
      const uint32_t alpha = argb >> 24;
      if (alpha == 0) continue;
      uint8_t* p = target + x * 4;
      // Premultiplied: result = cursor + screen * (1 - alpha).
      const uint32_t keep = 255 - alpha;
      // Channels 0 to 2 pair the cursor's three low bytes with the pixel's first three bytes, so
      // the copied pixels must share that byte order; the fourth byte is left alone.
      for (int c = 0; c < 3; ++c) {
        // Example: alpha 128, cursor channel 100, screen 200 gives keep 127 and (200 x 127 + 127)
        // / 255 = 100, so 200; the +127 rounds to nearest and the clamp caps sums above 255.
        const uint32_t value = ((argb >> (8 * c)) & 0xFF) + (p[c] * keep + 127) / 255;
        p[c] = uint8_t(std::min<uint32_t>(value, 255));
      }
    }
  }
}

}  // namespace quillon
