#pragma once

#include <QDialog>

#include "session/capture_geometry.h"

class QSpinBox;

namespace quillon {

// Asks for the viewfinder's hole exactly: x, y, width and height in screen pixels, with buttons
// for the common sizes.
class THoleDialog : public QDialog {
 public:
  // Starts at `hole`; the values stay within `screen`.
  THoleDialog(const TDeviceRect& hole, const TDeviceRect& screen, QWidget* parent);

  TDeviceRect Hole() const;

 private:
  QSpinBox* x_;
  QSpinBox* y_;
  QSpinBox* width_;
  QSpinBox* height_;
};

}  // namespace quillon
