#include "settings/color_reduction_group.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "settings/control_geometry.h"

namespace quillon {

namespace {

struct ModeControl {
  const char* caption;
  int width;
  const char* tooltip;
};

constexpr int kFirstTop = 20;

// In the order of the reduction mode numbers, 20 pixels apart.
constexpr ModeControl kModeControls[] = {
    {"None", 55, "Do not perform any color reduction."},
    {"Windows20", 90, "Reduce to the Windows 20 color system palette."},
    {"Windows256", 95,
     "Reduce to the Windows 256 color halftone palette. This only works in 256 color display mode"},
    {"WindowsGray", 90, "Reduce to the Windows 4 grayscale colors"},
    {"Monochrome", 95, "Reduce to a black/white monochrome palette"},
    {"GrayScale", 100, "Reduce to a uniform 256 shade grayscale palette"},
    {"Netscape", 95, "Reduce to the Netscape 216 color palette"},
    {"Quantize", 95, "Reduce to an optimal 2^n color palette"},
    {"QuantizeWindows", 115, "Reduce to an optimal 256 color windows palette"},
};

}  // namespace

TColorReductionGroup::TColorReductionGroup(TSettingsStore& store, QWidget* parent)
    : QGroupBox(QStringLiteral("Color reduction"), parent),
      store_(store),
      buttons_(new QButtonGroup(this)) {
  const int shift = PlaceGroup(this, 140, 10, 148, 207, kFirstTop);
  int mode = 0;
  for (const ModeControl& control : kModeControls) {
    auto* button = new QRadioButton(QString::fromLatin1(control.caption), this);
    button->setToolTip(QString::fromLatin1(control.tooltip));
    PlaceControl(button, 10, kFirstTop + shift + 20 * mode, control.width, 20);
    buttons_->addButton(button, mode++);
  }
  GrowToContent(this, 10);
  QObject::connect(buttons_, &QButtonGroup::idClicked, this,
                   [this](int id) { store_.SetValue(TSetting::ColorReduction, id); });
}

void TColorReductionGroup::Refresh() {
  const int32_t mode = store_.Value(TSetting::ColorReduction);
  if (QAbstractButton* button = buttons_->button(mode)) {
    button->setChecked(true);
    store_.SetValue(TSetting::ColorReduction, mode);
  }
}

}  // namespace quillon
