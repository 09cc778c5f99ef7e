#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

namespace quillon {

// Where a top-level window really is, as the X server and the window manager have it, in device
// pixels: a reparenting window manager places and moves the window without telling the toolkit
// where, so its own idea of the position can be stale.
struct TWindowPlacement {
  QRect Client;    // the window itself, in root coordinates
  QMargins Frame;  // the window manager's decorations around it (none when it has none)

  QRect Outer() const { return Client.marginsAdded(Frame); }
};

// Asks the X server; nothing when the window has no X window (not created yet, or not on X11).
std::optional<TWindowPlacement> QueryWindowPlacement(const QWidget& window);

// The decorations the window manager will give `window` when it is mapped, asked for before
// mapping (the window is created if need be); none without a window manager that answers.
QMargins RequestFrameExtents(QWidget& window);

// Asks for `window` at `clientDevice` (root device pixels). False when there is no X window to
// ask for.
bool RequestWindowGeometry(const QWidget& window, const QRect& clientDevice);

// Hands a move (no edges) or a size on `edges` to the window manager, which then follows the
// pointer from `pressDevicePos`, the press in root device pixels. False when there is no window
// manager that can do it.
bool StartWindowManagerDrag(const QWidget& window, Qt::Edges edges, QPoint pressDevicePos);

// Lets `window` show normally when it is next mapped. A minimise asked through the toolkit marks
// the window to start minimised (the start state of WM_HINTS), which stays after the desktop has
// restored it, and a window manager applies it at every later map, as each re-show is.
void ForgetMinimisedStart(const QWidget& window);

}  // namespace quillon
