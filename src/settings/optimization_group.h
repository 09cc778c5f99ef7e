#pragma once

#include <QGroupBox>
#include <array>

#include "settings/settings_store.h"

class QCheckBox;

namespace quillon {

// "Optimize GIF": one check box per optimisation flag; a click stores 1 or 0 at once.
class TOptimizationGroup : public QGroupBox {
 public:
  TOptimizationGroup(TSettingsStore& store, QWidget* parent);

  // Checks each box whose flag is not 0 and stores the box state back, so every flag becomes 0
  // or 1.
  void Refresh();

 private:
  struct Flag {
    TSetting Setting;
    QCheckBox* Box;
  };

  TSettingsStore& store_;
  std::array<Flag, 4> flags_{};
};

}  // namespace quillon
