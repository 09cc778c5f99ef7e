#pragma once

class QGroupBox;
class QWidget;

namespace quillon {

// Places a control at its designed position and size, widened to its caption where the desktop
// font is wider than the one the layout was drawn for.
void PlaceControl(QWidget* control, int left, int top, int width, int height);

// Grows `container` (never shrinks it) until every child lies inside it with `margin` to spare on
// the right and at the bottom, so wide desktop fonts clip nothing.
void GrowToContent(QWidget* container, int margin);

// Sets a group box's designed geometry and returns how far its controls must move down so that
// the first one, designed at `firstTop`, clears the group's title in the desktop style; the group
// grows by the same amount.
int PlaceGroup(QGroupBox* group, int left, int top, int width, int height, int firstTop);

}  // namespace quillon
