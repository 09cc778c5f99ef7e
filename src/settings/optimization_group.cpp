/*
 * Builds one check box per entry of a fixed table inside a group box, binds each box to its
 * setting, and writes to the store on every click; Refresh later pulls the values from the store.
 * PlaceGroup runs first so that its shift can lower every box before GrowToContent sizes the
 * group.
 */
#include "settings/optimization_group.h"

#include <QCheckBox>

#include "settings/control_geometry.h"

namespace quillon {

namespace {

struct FlagControl {
  TSetting Setting;
  const char* Caption;
  int Top;
  int Width;
  const char* Tooltip;
};

// Four entries, one for each slot of flags_, which the constructor fills by the same index.
constexpr FlagControl kFlagControls[] = {
    {TSetting::Crop, "Crop", 15, 50, "Crop the animated GIF frames."},
    {TSetting::Merge, "Merge", 35, 55, "Merge pixels of the same color"},
    {TSetting::Cleanup, "Cleanup", 55, 80, "Remove comments and application extensions"},
    {TSetting::ColorMap, "ColorMap", 75, 85, "Sort color map by usage and remove unused entries"},
};

}  // namespace

TOptimizationGroup::TOptimizationGroup(TSettingsStore& store, QWidget* parent)
    : QGroupBox(QStringLiteral("Optimize GIF"), parent), store_(store) {
  const int shift = PlaceGroup(this, 10, 10, 120, 104, kFlagControls[0].Top);
  for (size_t i = 0; i < flags_.size(); ++i) {
    const FlagControl& control = kFlagControls[i];
    auto* box = new QCheckBox(QString::fromLatin1(control.Caption), this);
    box->setToolTip(QString::fromLatin1(control.Tooltip));
    // Boxes start checked until Refresh replaces this with the stored value.
    box->setChecked(true);
    PlaceControl(box, 10, control.Top + shift, control.Width, 20);
    QObject::connect(box, &QCheckBox::clicked, this, [this, setting = control.Setting](bool on) {
      store_.SetValue(setting, on ? 1 : 0);
    });
    flags_[i] = {control.Setting, box};
  }
  GrowToContent(this, 10);
}

void TOptimizationGroup::Refresh() {
  for (const Flag& flag : flags_) {
    flag.Box->setChecked(store_.Value(flag.Setting) != 0);
    // Writing back normalizes the value: a stored 5 checks the box and is stored again as 1.
    store_.SetValue(flag.Setting, flag.Box->isChecked() ? 1 : 0);
  }
}

}  // namespace quillon
