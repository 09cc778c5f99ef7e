#include "settings/settings_window.h"

#include <algorithm>

#include <QApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>

#include "settings/color_reduction_group.h"
#include "settings/control_geometry.h"
#include "settings/optimization_group.h"
#include "settings/settings_table.h"
#include "settings/timer_text.h"

namespace quillon {

namespace {

// The client area of a 313 x 259 window once a title bar and a thin frame are taken off.
constexpr int kClientWidth = 305;
constexpr int kClientHeight = 232;

// The desktop's font (the application's, which follows it) at 8 points.
QFont WindowFont() {
  QFont font = QApplication::font();
  font.setPointSize(8);
  return font;
}

}  // namespace

// A dialog of the main window: window managers keep it above that window, which stays above all
// others and would otherwise cover it.
TSettingsWindow::TSettingsWindow(TSettingsStore& store, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      store_(store) {
  setWindowTitle(QStringLiteral("Seting"));  // spelt so on purpose: docs/compatibility.md
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(WindowFont());
  QPalette colors = palette();
  colors.setColor(QPalette::Window, colors.color(QPalette::Button));
  setPalette(colors);
  setAutoFillBackground(true);
  setFixedSize(kClientWidth, kClientHeight);
  move(35, 105);

  optimization_ = new TOptimizationGroup(store_, this);
  colorReduction_ = new TColorReductionGroup(store_, this);
  // Groups grown for a wide font push what lies right of and below them along.
  const QRect flags = optimization_->geometry();
  colorReduction_->move(std::max(colorReduction_->x(), flags.right() + 11), colorReduction_->y());
  const int below = std::max(0, flags.bottom() + 11 - 125);

  auto* label = new QLabel(QStringLiteral("Timer record ms:"), this);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  PlaceControl(label, 10, 125 + below, 82, 17);

  timerField_ = new QLineEdit(QString::number(EntryOf(TSetting::Timer).DefaultValue), this);
  timerField_->setAlignment(Qt::AlignCenter);
  timerField_->setGeometry(10, 145 + below, 50, 20);
  GrowToContent(this, 10);
  lastGoodTimerText_ = timerField_->text();
  lastGoodTimerCaret_ = timerField_->cursorPosition();
  connect(timerField_, &QLineEdit::textChanged, this,
          [this](const QString& text) { OnTimerTextChanged(text); });

  store_.AddLoadedListener([this] { Refresh(); });
}

void TSettingsWindow::Show(bool visible) {
  if (!visible) {
    hide();
    return;
  }
  if (!isVisible()) {
    QWidget* active = QApplication::activeWindow();
    previouslyActive_ = active != this ? active : nullptr;
  }
  show();
  raise();
  activateWindow();
}

void TSettingsWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Closing by the title-bar button comes here too.
  if (!event->spontaneous() && previouslyActive_ && previouslyActive_->isVisible())
    previouslyActive_->activateWindow();
}

void TSettingsWindow::HandleStartup() {
  store_.LoadSettings();
}

void TSettingsWindow::Refresh() {
  optimization_->Refresh();
  colorReduction_->Refresh();
  // Goes through the field's own test, which stores the value again.
  timerField_->setText(QString::number(store_.Value(TSetting::Timer)));
}

void TSettingsWindow::SaveRequest() {
  store_.SaveSettings();
}

// A text that is an integer is stored at once. One that could still become an integer (a lone
// sign, "$", "0x", or nothing, which shows as "0") stays and stores nothing; anything else
// returns to the last good text.
void TSettingsWindow::OnTimerTextChanged(const QString& text) {
  if (settingTimerText_) return;
  const std::string typed = text.toStdString();
  if (const auto value = ParseTimerText(typed)) {
    lastGoodTimerText_ = text;
    lastGoodTimerCaret_ = timerField_->cursorPosition();
    store_.SetValue(TSetting::Timer, *value);
  } else if (ParseTimerText(typed + "0")) {
    if (text.isEmpty()) SetTimerTextQuietly(QStringLiteral("0"), 1);
  } else {
    SetTimerTextQuietly(lastGoodTimerText_, lastGoodTimerCaret_);
  }
}

void TSettingsWindow::SetTimerTextQuietly(const QString& text, int caret) {
  settingTimerText_ = true;
  timerField_->setText(text);
  timerField_->setCursorPosition(caret);
  settingTimerText_ = false;
}

}  // namespace quillon
