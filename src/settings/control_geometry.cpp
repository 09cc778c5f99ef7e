#include "settings/control_geometry.h"

#include <QGroupBox>
#include <algorithm>

namespace quillon {

void PlaceControl(QWidget* control, int left, int top, int width, int height) {
  const int room = control->parentWidget()->width() - left - 2;
  const int wanted = std::max(width, control->sizeHint().width());
  control->setGeometry(left, top, std::max(width, std::min(wanted, room)), height);
}

int PlaceGroup(QGroupBox* group, int left, int top, int width, int height, int firstTop) {
  const int shift = std::max(0, group->contentsMargins().top() - firstTop);
  group->setGeometry(left, top, width, height + shift);
  return shift;
}

}  // namespace quillon
