#pragma once

class QWidget;

namespace quillon {

// Readies a top-level window, before it is first shown, for a Wayland session, where it runs on
// XWayland: a dialog window type, so tiling compositors float it rather than tile it; and an
// alpha channel with everything outside the window's mask (the viewfinder's hole) painted fully
// transparent, since compositors show the window's pixels there and ignore its X11 shape (the
// shape still lets clicks through). Nothing changes on an X11 session.
void PrepareForWayland(QWidget& window);

}  // namespace quillon
