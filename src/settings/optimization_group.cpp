#include "settings/optimization_group.h"

#include <QCheckBox>

#include "settings/control_geometry.h"

namespace quillon {

namespace {

struct FlagControl {
  TSetting setting;
  const char* caption;
  int top;
  int width;
  const char* tooltip;
};

constexpr FlagControl kFlagControls[] = {
    {TSetting::Crop, "Crop", 15, 50, "Crop the animated GIF frames."},
    {TSetting::Merge, "Merge", 35, 55, "Merge pixels of the same color"},
    {TSetting::Cleanup, "Cleanup", 55, 80, "Remove comments and application extensions"},
    {TSetting::ColorMap, "ColorMap", 75, 85, "Sort color map by usage and remove unused entries"},
};

}  // namespace

TOptimizationGroup::TOptimizationGroup(TSettingsStore& store, QWidget* parent)
    : QGroupBox(QStringLiteral("Optimize GIF"), parent), store_(store) {
  const int shift = PlaceGroup(this, 10, 10, 120, 104, kFlagControls[0].top);
  for (size_t i = 0; i < flags_.size(); ++i) {
    const FlagControl& control = kFlagControls[i];
    auto* box = new QCheckBox(QString::fromLatin1(control.caption), this);
    box->setToolTip(QString::fromLatin1(control.tooltip));
    box->setChecked(true);
    PlaceControl(box, 10, control.top + shift, control.width, 20);
    QObject::connect(box, &QCheckBox::clicked, this, [this, setting = control.setting](bool on) {
      store_.SetValue(setting, on ? 1 : 0);
    });
    flags_[i] = {control.setting, box};
  }
  GrowToContent(this, 10);
}

void TOptimizationGroup::Refresh() {
  for (const Flag& flag : flags_) {
    flag.box->setChecked(store_.Value(flag.setting) != 0);
    store_.SetValue(flag.setting, flag.box->isChecked() ? 1 : 0);
  }
}

}  // namespace quillon
