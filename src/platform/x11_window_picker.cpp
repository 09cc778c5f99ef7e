/*
 * Lets the user click a top-level window, then reports its client window, frame rectangle, frame
 * widths and the root size. The constructor opens its own connection, builds a crosshair cursor
 * and hooks a socket notifier to ReadEvents. Pick grabs the pointer and keyboard on the root and
 * stores the callback. ReadEvents ends the grab at the first button or key press and calls the
 * callback once, with Describe's result for a left click.
 */
#include "platform/x11_window_picker.h"

#include <xcb/xcb.h>

#include <QSocketNotifier>
#include <cstdlib>
#include <string_view>

#include "platform/xcb_reply.h"

namespace quillon {

namespace {

constexpr uint16_t kCrosshairGlyph = 34;  // in the X cursor font

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
  XcbReply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool HasProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, property, XCB_ATOM_ANY, 0, 0), nullptr));
  return reply && reply->type != XCB_ATOM_NONE;
}

// The window a program made inside the window manager's frame `window`: the one with WM_STATE,
// searched a few levels down; `window` itself when none has it.
xcb_window_t ClientOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t wmState, int depth = 3) {
  // Window managers set WM_STATE on the windows programs make, so its presence marks the client.
  if (HasProperty(c, window, wmState)) return window;
  // The search stops three levels below the start by default, which bounds the round trips.
  if (depth == 0) return XCB_WINDOW_NONE;
  XcbReply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
  if (!tree) return XCB_WINDOW_NONE;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  // QueryTree lists children bottom to top, so walking from the end tries the top-most child
  // first.
  for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
    if (const xcb_window_t client = ClientOf(c, children[i], wmState, depth - 1)) return client;
  return XCB_WINDOW_NONE;
}

QMargins FrameExtents(xcb_connection_t* c, xcb_window_t window) {
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
      nullptr));
  // Zero margins when the property is missing or short.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16) return {};
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  // The property's order: left, right, top, bottom.
  return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

}  // namespace

TX11WindowPicker::TX11WindowPicker() {
  const TXcbDisplay display = ConnectToDisplay();
  connection_ = display.Connection;
  root_ = display.Root;
  // Without a connection or root no cursor or notifier is made, and Pick returns false.
  if (!connection_ || !root_) return;
  const xcb_font_t font = xcb_generate_id(connection_);
  xcb_open_font(connection_, font, 6, "cursor");
  cursor_ = xcb_generate_id(connection_);
  // The mask glyph follows its source glyph in the cursor font; the foreground is black and the
  // background white.
  xcb_create_glyph_cursor(connection_, cursor_, font, font, kCrosshairGlyph, kCrosshairGlyph + 1, 0,
                          0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
  xcb_close_font(connection_, font);
  notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

TX11WindowPicker::~TX11WindowPicker() {
  // The notifier goes before the connection so it never watches a closed socket.
  notifier_.reset();
  if (connection_) xcb_disconnect(connection_);
}

bool TX11WindowPicker::Pick(std::function<void(std::optional<TPickedWindow>)> onPicked) {
  if (!connection_ || !root_) return false;
  XcbReply<xcb_grab_pointer_reply_t> grab(xcb_grab_pointer_reply(
      connection_,
      xcb_grab_pointer(connection_, 0, root_, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                       XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, cursor_, XCB_CURRENT_TIME),
      nullptr));
  // When the pointer is not taken nothing is stored, so the callback never runs.
  if (!grab || grab->status != XCB_GRAB_STATUS_SUCCESS) return false;
  // Keys too, so that a key press cancels (without the keyboard a click still picks).
  XcbReply<xcb_grab_keyboard_reply_t> keyboard(
      xcb_grab_keyboard_reply(connection_,
                              xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                              nullptr));
  onPicked_ = std::move(onPicked);
  return true;
}

void TX11WindowPicker::ReadEvents() {
  while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
    const uint8_t type = event->response_type & 0x7F;
    // Other events, and presses after the callback has run, are dropped.
    if ((type != XCB_BUTTON_PRESS && type != XCB_KEY_PRESS) || !onPicked_) continue;
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    std::optional<TPickedWindow> picked;
    const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event.get());
    // Only the left button over a child of the root picks; a click on the bare root, another
    // button or a key gives nothing.
    if (type == XCB_BUTTON_PRESS && press->detail == XCB_BUTTON_INDEX_1 &&
        press->child != XCB_WINDOW_NONE)
      picked = Describe(press->child);
    // The callback is cleared before it runs, so it may start a new Pick, and later presses in
    // this batch cannot call it again.
    std::exchange(onPicked_, nullptr)(picked);
  }
}

std::optional<TPickedWindow> TX11WindowPicker::Describe(uint32_t topLevel) {
  // A top-level window's parent is the root, so its x and y are already root coordinates.
  XcbReply<xcb_get_geometry_reply_t> frame(
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, topLevel), nullptr));
  XcbReply<xcb_get_geometry_reply_t> root(
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
  if (!frame || !root) return std::nullopt;
  TPickedWindow picked;
  picked.Screen = QRect(0, 0, root->width, root->height);
  const xcb_window_t client = ClientOf(connection_, topLevel, Atom(connection_, "WM_STATE"));
  picked.Client = client ? client : topLevel;
  const int border = frame->border_width;
  // With a frame, the rectangle spans the outer edge including the border on both sides: 800 wide
  // with a 1-pixel border gives 802.
  if (client && client != topLevel) {
    picked.Frame = QRect(frame->x, frame->y, frame->width + 2 * border, frame->height + 2 * border);
    picked.Extents = FrameExtents(connection_, client);
  } else {
    // A window that is its own top level has no frame but its X border, whatever it says.
    picked.Frame = QRect(frame->x + border, frame->y + border, frame->width, frame->height);
  }
  return picked;
}

}  // namespace quillon
