/*
 * Places widgets at designed coordinates but lets them grow for the desktop font: controls widen
 * to their size hint, group boxes grow by their title overlap, and containers then enlarge to
 * enclose their children.
 */
#include "settings/control_geometry.h"

#include <QGroupBox>
#include <QRect>
#include <algorithm>

namespace quillon {

void PlaceControl(QWidget* control, int left, int top, int width, int height) {
  control->setGeometry(left, top, std::max(width, control->sizeHint().width()), height);
}

void GrowToContent(QWidget* container, int margin) {
  const QRect content = container->childrenRect();
  // right() is the last covered column, so children ending at x 119 with a margin of 10 need a
  // width of 130.
  const QSize size(std::max(container->width(), content.right() + 1 + margin),
                   std::max(container->height(), content.bottom() + 1 + margin));
  if (container->isWindow())
    container->setFixedSize(size);
  else
    container->resize(size);
}

int PlaceGroup(QGroupBox* group, int left, int top, int width, int height, int firstTop) {
  // For example, a top margin of 20 with the first control at 15 gives a shift of 5, and any
  // margin up to 15 gives 0.
  const int shift = std::max(0, group->contentsMargins().top() - firstTop);
  group->setGeometry(left, top, width, height + shift);
  return shift;
}

}  // namespace quillon
