#pragma once

#include <QGroupBox>

#include "settings/settings_store.h"

class QButtonGroup;

namespace quillon {

// "Color reduction": one radio button per reduction mode 0 to 8 (the button's id is the mode);
// a click stores the mode at once.
class TColorReductionGroup : public QGroupBox {
 public:
  TColorReductionGroup(TSettingsStore& store, QWidget* parent);

  // Selects the button of the stored mode; a mode outside 0 to 8 leaves the buttons as they are and
  // the value as read.
  void Refresh();

 private:
  TSettingsStore& store_;
  QButtonGroup* buttons_;
};

}  // namespace quillon
