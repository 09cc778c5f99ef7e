#pragma once

#include <qnamespace.h>

class QRegion;
class QWidget;

namespace quillon {

// Readies a top-level window, before it is first shown, for a Wayland session, where it runs on
// XWayland: a dialog window type, so tiling compositors float it rather than tile it; and an
// alpha channel with everything outside the window's mask (the viewfinder's hole) painted fully
// transparent, since compositors show the window's pixels there and ignore its X11 shape (the
// shape still lets clicks through). Nothing changes on an X11 session.
void PrepareForWayland(QWidget& window);

// On a Wayland session, gives a shown window new flags without hiding it, and says so: a window
// shown again is a new one to the compositor, which places it anew (sway centres it), and a
// floating window there cannot move itself back. False on an X11 session or for a hidden window,
// where the toolkit's own way (hide, change, show) is the one to take.
bool ChangeFlagsInPlace(QWidget& window, Qt::WindowFlags flags);

// Gives the window the shape (an empty one: none). On a shown Wayland window what falls outside
// it is painted transparent first, as the window stays mapped and keeps its old pixels there.
void SetWindowShape(QWidget& window, const QRegion& shape);

}  // namespace quillon
