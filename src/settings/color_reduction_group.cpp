/*
 * Builds the Color reduction group box from kModeControls, one radio button per entry stacked 20
 * pixels apart. Each button's id in the QButtonGroup is its index in the table, which is the mode
 * number written to and read from the settings store.
 */
#include "settings/color_reduction_group.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "settings/control_geometry.h"

namespace quillon {

namespace {

// One radio button's caption, its width in pixels and its tooltip; the texts are read as Latin-1.
struct ModeControl {
  const char* Caption;
  int Width;
  const char* Tooltip;
};

// Top of the first button before the group's shift is added; PlaceGroup is given it too.
constexpr int kFirstTop = 20;

// In the order of the reduction mode numbers, 20 pixels apart. The tooltips say what each mode
// makes of a recording.
constexpr ModeControl kModeControls[] = {
    {"None", 55,
     "Record in full color: 256 colors built from the whole recording, exact when it has no "
     "more; a frame of at most 256 colors that they do not hold gets its own exact colors."},
    {"Windows20", 90, "Record in the 20 Windows system colors, each pixel the nearest one."},
    {"Windows256", 95,
     "Record in the fixed 256-color halftone palette (the default; smallest and fastest to "
     "save, but soft colors turn grey)."},
    {"WindowsGray", 90, "Record in the four Windows greys: black, dark grey, light grey, white."},
    {"Monochrome", 95, "Record in black and white, split at half brightness."},
    {"GrayScale", 100, "Record in 256 shades of grey by brightness."},
    {"Netscape", 95, "Record in the 216-color web palette (six levels of each channel)."},
    {"Quantize", 95,
     "Record in the 256 colors that best fit the whole recording, weighted towards what shows "
     "longest and what moves; exact when it has no more colors."},
    {"QuantizeWindows", 115,
     "As Quantize, with 236 colors that best fit the recording beside the 20 Windows system "
     "colors."},
};

}  // namespace

TColorReductionGroup::TColorReductionGroup(TSettingsStore& store, QWidget* parent)
    : QGroupBox(QStringLiteral("Color reduction"), parent),
      store_(store),
      buttons_(new QButtonGroup(this)) {
  // The shift PlaceGroup returns moves every button down by the same amount.
  const int shift = PlaceGroup(this, 140, 10, 148, 207, kFirstTop);
  int mode = 0;
  for (const ModeControl& control : kModeControls) {
    auto* button = new QRadioButton(QString::fromLatin1(control.Caption), this);
    button->setToolTip(QString::fromLatin1(control.Tooltip));
    // The index counts from 0, so WindowsGray, mode 3, sits at 20 + shift + 60.
    PlaceControl(button, 10, kFirstTop + shift + 20 * mode, control.Width, 20);
    // mode++ gives the buttons ids 0 to 8 with no gaps, in the table's order.
    buttons_->addButton(button, mode++);
  }
  GrowToContent(this, 10);
  // idClicked carries the clicked button's id, which becomes the stored ColorReduction value
  // unchanged.
  QObject::connect(buttons_, &QButtonGroup::idClicked, this,
                   [this](int id) { store_.SetValue(TSetting::ColorReduction, id); });
}

void TColorReductionGroup::Refresh() {
  const int32_t mode = store_.Value(TSetting::ColorReduction);
  // button() returns null for an id that no button has, which skips both the check and the write
  // below.
  if (QAbstractButton* button = buttons_->button(mode)) {
    button->setChecked(true);
    store_.SetValue(TSetting::ColorReduction, mode);
  }
}

}  // namespace quillon
