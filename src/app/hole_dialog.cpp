/*
 * Builds a form of four spin boxes that starts at the current hole and stays within the screen
 * rectangle, plus buttons that set the width and height to fixed sizes. OK and Cancel map to
 * accept and reject, and Hole() reads the four values back once the dialog has closed.
 */
#include "app/hole_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quillon {

namespace {

// A preset sets only width and height, and the spin boxes clamp what they are given: on a screen
// 800 pixels wide, 1280x720 becomes 800x720.
constexpr QSize kPresets[] = {{640, 480}, {800, 600}, {1280, 720}};
// The smallest hole the window's own minimum size leaves.
constexpr int kSmallestSide = 16;

QSpinBox* Field(int minimum, int maximum, int value, QWidget* parent) {
  auto* field = new QSpinBox(parent);
  // The maximum never falls below the minimum, so a screen smaller than kSmallestSide leaves the
  // range at the minimum alone. setValue then clamps a starting value that lies outside the range.
  field->setRange(minimum, std::max(minimum, maximum));
  field->setValue(value);
  return field;
}

}  // namespace

THoleDialog::THoleDialog(const TDeviceRect& hole, const TDeviceRect& screen, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Size and position"));
  // X runs from the screen's left edge to the last spot where a kSmallestSide-wide hole still
  // fits: a screen at X 0 that is 1920 wide gives 0..1904.
  x_ = Field(screen.X, screen.X + screen.Width - kSmallestSide, hole.X, this);
  y_ = Field(screen.Y, screen.Y + screen.Height - kSmallestSide, hole.Y, this);
  width_ = Field(kSmallestSide, screen.Width, hole.Width, this);
  height_ = Field(kSmallestSide, screen.Height, hole.Height, this);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("X:"), x_);
  form->addRow(QStringLiteral("Y:"), y_);
  form->addRow(QStringLiteral("Width:"), width_);
  form->addRow(QStringLiteral("Height:"), height_);

  auto* presets = new QHBoxLayout;
  for (const QSize size : kPresets) {
    auto* preset =
        new QPushButton(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), this);
    // Without this, Enter pressed in a spin box could trigger a preset instead of OK.
    preset->setAutoDefault(false);
    connect(preset, &QPushButton::clicked, this, [this, size] {
      width_->setValue(size.width());
      height_->setValue(size.height());
    });
    presets->addWidget(preset);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(presets);
  layout->addWidget(buttons);
}

TDeviceRect THoleDialog::Hole() const {
  return {x_->value(), y_->value(), width_->value(), height_->value()};
}

}  // namespace quillon
