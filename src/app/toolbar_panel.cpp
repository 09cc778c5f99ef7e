#include "app/toolbar_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include "app/flat_button.h"
#include "app/hole_dialog.h"
#include "app/main_window.h"
#include "library/bitmap_image.h"
#include "library/file_actions.h"
#include "library/gif_folder.h"
#include "platform/control_shortcuts.h"
#include "platform/qt_frame_timer.h"
#include "platform/x11_hot_keys.h"
#include "platform/x11_window_picker.h"
#include "session/capture_geometry.h"
#include "settings/control_settings.h"
#include "settings/settings_window.h"
#include "shared/shared_names.h"
#include "shared/shared_values.h"
#include "shared/temporary_name.h"

namespace quillon {

namespace {

const QString kCaption = QStringLiteral("Quillon v1.0");

// The save's Cancel button, right of the notice label.
constexpr int kCancelSaveLeft = 350;
constexpr int kCancelSaveWidth = 60;

TRgb ButtonFace() {
  const QColor face = QApplication::palette().color(QPalette::Button);
  return {uint8_t(face.red()), uint8_t(face.green()), uint8_t(face.blue())};
}

}  // namespace

TToolbarPanel::TToolbarPanel(TMainWindow& window)
    : QWidget(&window), window_(window), viewfinder_(window), grabber_(window) {
  setFixedHeight(kToolbarHeight);
  settingsWindow_ = new TSettingsWindow(settingsStore_, &window);
  BuildControls();
  controller_ = std::make_unique<TToolbarController>(
      *this, viewfinder_, grabber_, settingsStore_, std::make_unique<TQtFrameTimer>(),
      std::make_unique<TQtFrameTimer>(), ButtonFace());
  holeSizeTimer_ = new QTimer(this);
  holeSizeTimer_->setSingleShot(true);
  holeSizeTimer_->setInterval(1500);
  connect(holeSizeTimer_, &QTimer::timeout, this, [this] {
    if (!controller_->Recording()) noticeLabel_->hide();
  });
  grabber_.OnFrame = [this](const TBitmap& frame) { controller_->FrameCaptured(frame); };
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window_);
  connect(escape, &QShortcut::activated, this, [this] { controller_->EscapePressed(); });
  grabber_.OnSnapshot = [this](const TBitmap& snapshot) { ShowSnapshot(snapshot); };
}

TToolbarPanel::~TToolbarPanel() {
  // The settings window edits the store, a member of this panel: it goes first.
  delete settingsWindow_;
}

void TToolbarPanel::BuildControls() {
  auto button = [this](int left, QChar glyph, int size, const char* hint, int value,
                       bool bold = false) {
    auto* b = new TFlatButton(glyph, size, QString::fromLatin1(hint), value, this, bold);
    b->move(left, 5);
    return b;
  };
  modeButton_ = button(5, u'1', 10, "Window (record/player)", 0);
  recordButton_ = button(30, u':', 10, "Start record", 0);
  snapshotButton_ = button(55, QChar(0xB5), 12, "A snapshot to the clipboard", 0);
  settingsButton_ = button(80, u'@', 10, "Setings", 1);
  playButton_ = button(120, u'4', 11, "Play", 0);
  pauseButton_ = button(145, u';', 11, "Pause", 0, true);
  stopButton_ = button(170, u'<', 10, "Stop", 0);
  showFileButton_ = button(195, u'5', 10, "Open parh gif", 0);
  pauseRecordingButton_ = button(105, u';', 11, "Pause record", 0, true);
  pauseRecordingButton_->hide();

  auto label = [this](int left, const char* style) {
    auto* l = new QLabel(this);
    l->setGeometry(left, 5, 105, 20);
    l->setStyleSheet(QString::fromLatin1(style));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  frameCountLabel_ = label(130, "color: white; background: transparent;");
  noticeLabel_ = label(240, "color: #ffd000; background: transparent; font-weight: bold;");
  noticeLabel_->hide();

  cancelSaveButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelSaveButton_->setGeometry(kCancelSaveLeft, 5, kCancelSaveWidth, 20);
  cancelSaveButton_->setToolTip(
      QStringLiteral("Stop saving; the recording is offered again at the next start"));
  cancelSaveButton_->hide();

  positionBar_ = new QSlider(Qt::Horizontal, this);
  positionBar_->setGeometry(230, 5, 375, 20);
  positionBar_->setRange(0, 10);
  positionBar_->setValue(0);
  ShowPlayerControls(false);

  connect(modeButton_, &TFlatButton::Clicked, this, [this] { controller_->ModeClicked(); });
  connect(recordButton_, &TFlatButton::Clicked, this, [this] { controller_->RecordClicked(); });
  connect(pauseRecordingButton_, &TFlatButton::Clicked, this,
          [this] { controller_->PauseRecordingClicked(); });
  connect(snapshotButton_, &TFlatButton::Clicked, this, [this] { controller_->SnapshotClicked(); });
  connect(settingsButton_, &TFlatButton::Clicked, this, [this] { settingsWindow_->Show(true); });
  connect(playButton_, &TFlatButton::Clicked, this, [this] { controller_->PlayClicked(); });
  connect(pauseButton_, &TFlatButton::Clicked, this, [this] { controller_->PauseClicked(); });
  connect(stopButton_, &TFlatButton::Clicked, this, [this] { controller_->StopClicked(); });
  connect(showFileButton_, &TFlatButton::Clicked, this,
          [this] { ShowInExplorer(SharedValue(kGifFileValue).AsText(), &window_); });
  connect(cancelSaveButton_, &QPushButton::clicked, this,
          [this] { controller_->CancelSaveClicked(); });
  connect(positionBar_, &QSlider::valueChanged, this,
          [this](int value) { controller_->PositionMoved(value); });
}

void TToolbarPanel::HandleStartup() {
  RemoveStaleTemporaries(GifsFolder());
  controller_->Startup();
}

void TToolbarPanel::StartupSettings() {
  settingsWindow_->HandleStartup();
  ApplyControlSettings();
}

void TToolbarPanel::ApplyControlSettings() {
  const TControlSettings settings = ReadControlSettings(settingsStore_.FilePath());
  controller_->SetCountdown(settings.Countdown);
  // Only on an X display: another platform (the tests' offscreen one) gets no global keys.
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
  hotKeys_ = std::make_unique<TX11HotKeys>();
  const std::vector<TShortcutRequest> requests = {{settings.StartStop, "start/stop"},
                                                  {settings.PauseResume, "pause/resume"},
                                                  {settings.Discard, "discard"}};
  const std::vector<TShortcutChoice> choices = ChooseShortcuts(requests);
  QStringList problems;
  auto grab = [&](size_t index, QString& hint, auto onPress) {
    const TShortcutChoice& choice = choices[index];
    if (!choice.Problem.empty()) problems << QString::fromStdString(choice.Problem);
    if (!choice.Chord) return;
    const QString shown = QString::fromStdString(requests[index].Text);
    const QString what = QString::fromStdString(requests[index].Action);
    switch (hotKeys_->Grab(*choice.Chord, onPress)) {
      case TX11HotKeys::TGrab::Done:
        hint = QStringLiteral(" (%1)").arg(shown);
        break;
      case TX11HotKeys::TGrab::Taken:
        problems << QStringLiteral("%1 (%2) is already used by another program.").arg(shown, what);
        break;
      case TX11HotKeys::TGrab::Failed:
        problems << QStringLiteral("%1 (%2) could not be set up.").arg(shown, what);
        break;
    }
  };
  grab(0, startStopHint_, [this] { controller_->StartStopPressed(); });
  grab(1, pauseHint_, [this] { controller_->PauseRecordingClicked(); });
  QString discardHint;  // the shortcut has no button to show it on
  grab(2, discardHint, [this] { controller_->DiscardPressed(); });
  ShowRecordingState(controller_->RecordingPaused() ? TRecordingState::Paused
                     : controller_->Recording()     ? TRecordingState::Recording
                                                    : TRecordingState::Stopped);
  if (!problems.isEmpty())
    Later([this, text = problems.join(QLatin1Char('\n'))] {
      QMessageBox::warning(&window_, kCaption,
                           QStringLiteral("Global shortcuts:\n\n%1\n\nChange them in the "
                                          "[Controls] section of Setings.ini.")
                               .arg(text));
    });
}

void TToolbarPanel::HandleClose() {
  controller_->Closing();
  settingsWindow_->SaveRequest();
}

void TToolbarPanel::HandleResize() {
  controller_->Resized();
  if (controller_->ViewfinderActive() && !controller_->Recording()) ShowHoleSize();
}

void TToolbarPanel::ShowHoleSize() {
  const TDeviceRect hole = grabber_.CurrentCaptureArea();
  noticeLabel_->setText(QStringLiteral("%1 x %2").arg(hole.Width).arg(hole.Height));
  noticeLabel_->show();
  holeSizeTimer_->start(1500);
}

TDeviceRect TToolbarPanel::ScreenArea() const {
  const QScreen* screen = window_.screen();
  if (!screen) return {0, 0, 1, 1};
  const QRect area = screen->geometry();
  const qreal ratio = screen->devicePixelRatio();
  return {qRound(area.x() * ratio), qRound(area.y() * ratio), qRound(area.width() * ratio),
          qRound(area.height() * ratio)};
}

void TToolbarPanel::AskHoleSize() {
  THoleDialog dialog(grabber_.ViewfinderHole(), ScreenArea(), &window_);
  if (dialog.exec() == QDialog::Accepted) controller_->PlaceHole(dialog.Hole());
}

void TToolbarPanel::PickWindowToFit() {
  if (!picker_) picker_ = std::make_unique<TX11WindowPicker>();
  const bool started = picker_->Pick([this](std::optional<TPickedWindow> picked) {
    if (!picked || picked->Client == window_.internalWinId()) return;
    const QRect frame = picked->Frame, screen = picked->Screen;
    const QMargins extents = picked->Extents;
    controller_->FitToWindow({frame.x(), frame.y(), frame.width(), frame.height()},
                             {extents.left(), extents.right(), extents.top(), extents.bottom()},
                             {screen.x(), screen.y(), screen.width(), screen.height()});
  });
  if (!started)
    QMessageBox::information(&window_, kCaption,
                             QStringLiteral("Another program holds the mouse pointer: a window "
                                            "cannot be picked now."));
}

void TToolbarPanel::HandleGifChosen(const QString&) {
  controller_->GifChosen();
}

void TToolbarPanel::ShowLook(TWindowLook look) {
  // Idle, recording, paused (amber), player.
  static constexpr QRgb kColors[] = {0x008080, 0xFF0000, 0xFFA000, 0x808080};
  window_.SetAreaColor(QColor(kColors[int(look)]));
  // The hole's size belongs to the viewfinder.
  if (look == TWindowLook::Player) {
    holeSizeTimer_->stop();
    noticeLabel_->hide();
  }
}

void TToolbarPanel::ShowRecordingState(TRecordingState state) {
  const bool recording = state != TRecordingState::Stopped;
  recordButton_->SetGlyph(recording ? u'<' : u':');
  recordButton_->setToolTip(
      (recording ? QStringLiteral("Stop record") : QStringLiteral("Start record")) +
      startStopHint_);
  const bool paused = state == TRecordingState::Paused;
  pauseRecordingButton_->setVisible(recording);
  pauseRecordingButton_->SetGlyph(paused ? u'4' : u';');
  pauseRecordingButton_->setToolTip(
      (paused ? QStringLiteral("Resume record") : QStringLiteral("Pause record")) + pauseHint_);
  noticeLabel_->setText(QStringLiteral("Paused"));
  noticeLabel_->setVisible(paused);
}

void TToolbarPanel::ShowCountdown(int seconds) {
  noticeLabel_->setText(QStringLiteral("Starts in %1").arg(seconds));
  noticeLabel_->setVisible(seconds > 0);
}

bool TToolbarPanel::PlayerControlsVisible() const {
  return !playButton_->isHidden();
}

void TToolbarPanel::ShowPlayerControls(bool visible) {
  for (QWidget* control : std::initializer_list<QWidget*>{playButton_, pauseButton_, stopButton_,
                                                          showFileButton_, positionBar_})
    control->setVisible(visible);
}

void TToolbarPanel::ShowBanner(bool visible) {
  window_.ShowBanner(visible);
}

void TToolbarPanel::ShowFrame(const TBitmap& frame) {
  window_.ShowFrame(frame);
}

void TToolbarPanel::ShowPosition(int position) {
  const QSignalBlocker quiet(positionBar_);
  positionBar_->setValue(position);
}

void TToolbarPanel::SetPositionMaximum(int maximum) {
  positionBar_->setMaximum(maximum);
}

void TToolbarPanel::ShowCount(const std::string& text) {
  frameCountLabel_->setText(QString::fromStdString(text));
}

void TToolbarPanel::ShowCountVisible(bool visible) {
  frameCountLabel_->setVisible(visible);
}

void TToolbarPanel::ShowProgress(int percent) {
  window_.SetProgress(percent);
}

void TToolbarPanel::ShowProgressVisible(bool visible) {
  window_.ShowProgress(visible);
  cancelSaveButton_->setVisible(visible);
}

// The recording's frames stay in its spool, which the next start offers to save.
void TToolbarPanel::ShowSaveFailure(const std::string& path, const std::string& reason) {
  QMessageBox::warning(
      &window_, kCaption,
      QStringLiteral("The recording could not be saved to\n%1\n\n%2\n\nIt is offered again at "
                     "the next start.")
          .arg(QString::fromStdString(path), QString::fromStdString(reason)));
}

void TToolbarPanel::ShowRecordingStopped(const std::string& reason) {
  QMessageBox::warning(
      &window_, kCaption,
      QStringLiteral("The recording stopped.\n\n%1").arg(QString::fromStdString(reason)));
}

void TToolbarPanel::ShowNotStarted(const std::string& reason) {
  QMessageBox::information(&window_, kCaption, QString::fromStdString(reason));
}

void TToolbarPanel::ShowSaveSummary(const std::string& summary, bool overBudget) {
  if (overBudget) {
    QMessageBox::warning(&window_, kCaption,
                         QStringLiteral("The GIF is larger than the size the Output section of "
                                        "the settings asks for, even at its smallest:\n\n%1")
                             .arg(QString::fromStdString(summary)));
    return;
  }
  noticeLabel_->setText(QString::fromStdString(summary));
  noticeLabel_->adjustSize();
  noticeLabel_->show();
  holeSizeTimer_->start(4000);
}

void TToolbarPanel::MakeTopmost() {
  window_.MakeTopmost();
}

void TToolbarPanel::PlaceHole(const TDeviceRect& hole) {
  window_.PlaceHole(hole);
}

bool TToolbarPanel::AskDiscard() {
  QMessageBox ask(QMessageBox::Question, kCaption, QStringLiteral("Discard this recording?"),
                  QMessageBox::Yes | QMessageBox::No, &window_);
  ask.setDefaultButton(QMessageBox::No);
  ask.setEscapeButton(QMessageBox::No);
  return ask.exec() == QMessageBox::Yes;
}

void TToolbarPanel::Later(std::function<void()> task) {
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void TToolbarPanel::ShowSnapshot(const TBitmap& snapshot) {
  QGuiApplication::clipboard()->setImage(ToQImage(snapshot));
  QMessageBox::information(&window_, QStringLiteral("Information"),
                           QStringLiteral("A snapshot of the selected area in the clipboard"));
}

void TToolbarPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0.0, QColor(0xC0, 0xC0, 0xC0));
  gradient.setColorAt(1.0, QColor(0x49, 0x49, 0x49));
  painter.fillRect(rect(), gradient);
}

void TToolbarPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  positionBar_->resize(std::max(0, width() - 230 - 20), positionBar_->height());
}

void TToolbarPanel::mousePressEvent(QMouseEvent* event) {
  // Other buttons go on to the window: a right click opens its popup menu.
  if (event->button() == Qt::LeftButton)
    window_.StartWindowMove(event->globalPosition());
  else
    event->ignore();
}

}  // namespace quillon
