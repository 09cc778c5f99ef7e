#include "platform/wayland_window.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

#include "platform/screen_source.h"

namespace quillon {

namespace {

// The dialog type as Qt's xcb plugin reads it from a window's "_q_xcb_wm_window_type" property
// when it makes the native window again.
constexpr int kQtXcbDialogType = 0x80;

// Clears what lies outside its window's mask (or the shape about to be the mask), above every
// other child.
class THoleClearer : public QWidget {
  Q_OBJECT

 public:
  explicit THoleClearer(QWidget& window) : QWidget(&window), window_(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    window.installEventFilter(this);
  }

  // Nothing is painted outside a window's mask, so a hole made in a shown window would keep its
  // old pixels, which compositors show: it is cleared with no mask, then the mask is set.
  void SetShape(const QRegion& shape) {
    coming_ = shape;
    window_.clearMask();
    window_.repaint();
    coming_ = QRegion();
    window_.setMask(shape);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                                event->type() == QEvent::ChildAdded)) {
      setGeometry(window_.rect());
      raise();
    }
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    const QRegion shape = coming_.isEmpty() ? window_.mask() : coming_;
    if (shape.isEmpty()) return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setClipRegion(QRegion(rect()) - shape);
    painter.fillRect(rect(), Qt::transparent);
  }

 private:
  QWidget& window_;
  QRegion coming_;
};

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

}  // namespace

void PrepareForWayland(QWidget& window) {
  if (!InWaylandSession()) return;
  window.setAttribute(Qt::WA_TranslucentBackground);
  new THoleClearer(window);

  window.winId();  // the native window, not shown yet
  window.windowHandle()->setProperty("_q_xcb_wm_window_type", kQtXcbDialogType);
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t types[] = {Atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG"),
                              Atom(connection, "_NET_WM_WINDOW_TYPE_NORMAL")};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
                      Atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 2, types);
  xcb_flush(connection);
}

bool ChangeFlagsInPlace(QWidget& window, Qt::WindowFlags flags) {
  QWindow* handle = window.windowHandle();
  if (!InWaylandSession() || !window.isVisible() || !handle) return false;
  // The native window learns the flags (decorations, staying on top) while it stays mapped; the
  // widget only records them.
  handle->setFlags(flags);
  window.overrideWindowFlags(flags);
  return true;
}

void SetWindowShape(QWidget& window, const QRegion& shape) {
  auto* clearer = window.findChild<THoleClearer*>(QString(), Qt::FindDirectChildrenOnly);
  if (shape.isEmpty())
    window.clearMask();
  else if (clearer && window.isVisible())
    clearer->SetShape(shape);
  else
    window.setMask(shape);
}

}  // namespace quillon

#include "wayland_window.moc"
