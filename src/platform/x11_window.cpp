#include "platform/x11_window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/xcb_reply.h"

namespace quillon {

namespace {

// The toolkit's own connection: a pointer grab that has to be given up belongs to it.
xcb_connection_t* Connection() {
  const auto* x11 =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t* c, std::string_view name) {
  XcbReply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Atoms live as long as the server: each is asked for once, as the capture asks at every tick.
enum class TAtom { Supported, FrameExtents, RequestFrameExtents, MoveResize, Count };

xcb_atom_t Atom(xcb_connection_t* c, TAtom atom) {
  static constexpr std::string_view kNames[] = {"_NET_SUPPORTED", "_NET_FRAME_EXTENTS",
                                                "_NET_REQUEST_FRAME_EXTENTS", "_NET_WM_MOVERESIZE"};
  static xcb_atom_t atoms[size_t(TAtom::Count)] = {};
  xcb_atom_t& known = atoms[size_t(atom)];
  if (known == XCB_ATOM_NONE) known = InternAtom(c, kNames[size_t(atom)]);
  return known;
}

// The window's X window as it is now. The toolkit makes a new one when some flags change (such as
// staying on top) and does not tell the widget, whose own id is then stale.
xcb_window_t LiveWindow(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle && handle->handle() ? xcb_window_t(handle->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window) {
  XcbReply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  return geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Whether the running window manager lists `atom` among what it supports.
bool Supports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, Atom(c, TAtom::Supported), XCB_ATOM_ATOM, 0, 4096), nullptr));
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (atoms[i] == atom) return true;
  return false;
}

std::optional<QMargins> ReadFrameExtents(xcb_connection_t* c, xcb_window_t window) {
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, Atom(c, TAtom::FrameExtents), XCB_ATOM_CARDINAL, 0, 4),
      nullptr));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
    return std::nullopt;
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  // The property's order: left, right, top, bottom.
  return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

void SendToWindowManager(xcb_connection_t* c, xcb_window_t root, xcb_window_t window,
                         xcb_atom_t type, std::initializer_list<uint32_t> data) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = type;
  int i = 0;
  for (uint32_t value : data) message.data.data32[i++] = value;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
}

// The _NET_WM_MOVERESIZE direction for a drag on `edges`, or the move.
uint32_t MoveResizeDirection(Qt::Edges edges) {
  const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
  const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
  if (top && left) return 0;
  if (top && right) return 2;
  if (bottom && right) return 4;
  if (bottom && left) return 6;
  if (top) return 1;
  if (right) return 3;
  if (bottom) return 5;
  if (left) return 7;
  return 8;
}

}  // namespace

std::optional<TWindowPlacement> QueryWindowPlacement(const QWidget& window) {
  xcb_connection_t* c = Connection();
  const xcb_window_t id = LiveWindow(window);
  if (!c || !id) return std::nullopt;
  XcbReply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
  if (!geometry) return std::nullopt;
  XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr));
  if (!origin) return std::nullopt;
  TWindowPlacement placement;
  placement.Client = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
  placement.Frame = ReadFrameExtents(c, id).value_or(QMargins());
  return placement;
}

QMargins RequestFrameExtents(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c) return {};
  window.winId();  // made if need be
  const xcb_window_t id = LiveWindow(window);
  const xcb_window_t root = RootOf(c, id);
  const xcb_atom_t request = Atom(c, TAtom::RequestFrameExtents);
  if (!root || !Supports(c, root, request)) return {};
  xcb_delete_property(c, id, Atom(c, TAtom::FrameExtents));
  SendToWindowManager(c, root, id, request, {});
  // The window manager answers by setting the property; give it a moment, not a hang.
  using namespace std::chrono_literals;
  const auto end = std::chrono::steady_clock::now() + 500ms;
  do {
    if (const std::optional<QMargins> extents = ReadFrameExtents(c, id)) return *extents;
    std::this_thread::sleep_for(5ms);
  } while (std::chrono::steady_clock::now() < end);
  return {};
}

bool RequestWindowGeometry(const QWidget& window, const QRect& clientDevice) {
  xcb_connection_t* c = Connection();
  const xcb_window_t id = LiveWindow(window);
  if (!c || !id) return false;
  const uint32_t values[] = {uint32_t(clientDevice.x()), uint32_t(clientDevice.y()),
                             uint32_t(clientDevice.width()), uint32_t(clientDevice.height())};
  xcb_configure_window(c, id,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  xcb_flush(c);
  return true;
}

bool StartWindowManagerDrag(const QWidget& window, Qt::Edges edges, QPoint pressDevicePos) {
  xcb_connection_t* c = Connection();
  const xcb_window_t id = LiveWindow(window);
  if (!c || !id) return false;
  const xcb_window_t root = RootOf(c, id);
  const xcb_atom_t moveResize = Atom(c, TAtom::MoveResize);
  if (!root || !Supports(c, root, moveResize)) return false;
  // The window manager can take the pointer only once the press's implicit grab is given up.
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  SendToWindowManager(c, root, id, moveResize,
                      {uint32_t(pressDevicePos.x()), uint32_t(pressDevicePos.y()),
                       MoveResizeDirection(edges), XCB_BUTTON_INDEX_1, 1});
  return true;
}

void ForgetMinimisedStart(const QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c || !window.internalWinId()) return;
  const auto id = xcb_window_t(window.internalWinId());
  // The property's nine 32-bit fields: flags, input, start state, then the icon and group.
  constexpr uint32_t kStateHint = 1u << 1, kNormalState = 1, kIconicState = 3, kFields = 9;
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kFields), nullptr));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 12) return;
  const auto* read = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  if (!(read[0] & kStateHint) || read[2] != kIconicState) return;
  uint32_t hints[kFields] = {};
  std::copy(read, read + std::min(count, int(kFields)), hints);
  hints[2] = kNormalState;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                      uint32_t(std::min(count, int(kFields))), hints);
  xcb_flush(c);
}

}  // namespace quillon
