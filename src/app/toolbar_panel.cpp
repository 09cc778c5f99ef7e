/*
 * A strip of controls for the main window. The constructor builds them once, and each click goes
 * through Run to the matching command in commands_; a command that is not bound is skipped. The
 * TToolbarView calls either update these controls or pass straight on to TMainWindow. The notice
 * label is shared by the hole size, the countdown and the "Paused" text, so the last caller
 * decides what it shows. The summary label shows notes, fitted to the width by PlaceNote and
 * hidden by summaryTimer_ unless a note is lasting. recordingState_ is kept so that later calls,
 * such as new shortcut hints or the hole-size timeout, can act on the current state.
 */
#include "app/toolbar_panel.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <algorithm>

#include "app/flat_button.h"
#include "app/main_window.h"
#include "session/toolbar_geometry.h"

namespace quillon {

namespace {

// The title of every message box the panel opens.
const QString kCaption = QStringLiteral("Quillon v1.0");

}  // namespace

TToolbarPanel::TToolbarPanel(TMainWindow& window) : QWidget(&window), window_(window) {
  setFixedHeight(kToolbarHeight);
  BuildControls();
  // The timers connect to labels, so they can only be set up after BuildControls has created them.
  summaryTimer_ = new QTimer(this);
  summaryTimer_->setSingleShot(true);
  // A note that is not lasting stays 4 s after its last ShowNote.
  summaryTimer_->setInterval(4000);
  connect(summaryTimer_, &QTimer::timeout, summaryLabel_, &QLabel::hide);
  holeSizeTimer_ = new QTimer(this);
  holeSizeTimer_->setSingleShot(true);
  holeSizeTimer_->setInterval(1500);
  // While a recording runs or is paused, the notice label may be showing "Paused", so the timeout
  // only hides it when the state is Stopped.
  connect(holeSizeTimer_, &QTimer::timeout, this, [this] {
    if (recordingState_ == TRecordingState::Stopped) noticeLabel_->hide();
  });
}

void TToolbarPanel::BuildControls() {
  // Places a TFlatButton at x = left on the row shared by every control, passing the glyph, size,
  // tooltip and value through unchanged.
  auto button = [this](int left, QChar glyph, int size, const char* hint, int value,
                       bool bold = false) {
    auto* b = new TFlatButton(glyph, size, QString::fromLatin1(hint), value, this, bold);
    b->move(left, kControlTop);
    return b;
  };
  modeButton_ = button(kModeButtonLeft, u'1', 10, "Window (record/player)", 0);
  recordButton_ = button(kRecordButtonLeft, u':', 10, "Start record", 0);
  snapshotButton_ = button(kSnapshotButtonLeft, QChar(0xB5), 12, "A snapshot to the clipboard", 0);
  settingsButton_ = button(kSettingsButtonLeft, u'@', 10, "Setings", 1);
  playButton_ = button(kPlayButtonLeft, u'4', 11, "Play", 0);
  pauseButton_ = button(kPauseButtonLeft, u';', 11, "Pause", 0, true);
  stopButton_ = button(kStopButtonLeft, u'<', 10, "Stop", 0);
  showFileButton_ = button(kShowFileButtonLeft, u'5', 10, "Open parh gif", 0);
  pauseRecordingButton_ = button(kPauseRecordingButtonLeft, u';', 11, "Pause record", 0, true);
  // Shown only while a recording runs or is paused; ShowRecordingState controls it.
  pauseRecordingButton_->hide();

  auto label = [this](int left, const char* style) {
    auto* l = new QLabel(this);
    l->setGeometry(left, kControlTop, kLabelWidth, kLabelHeight);
    l->setStyleSheet(QString::fromLatin1(style));
    // Presses on a label fall through to the panel, so they still start a window move.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  frameCountLabel_ = label(kFrameCountLeft, "color: white; background: transparent;");
  noticeLabel_ = label(kNoticeLeft, "color: #ffd000; background: transparent; font-weight: bold;");
  noticeLabel_->hide();
  // The player's position bar takes the toolbar once the file is saved: the summary covers it for
  // a moment.
  summaryLabel_ = label(kPositionBarLeft,
                        "color: #ffd000; background: #303030; font-weight: bold; padding: 0 6px;");
  summaryLabel_->hide();

  cancelSaveButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelSaveButton_->setGeometry(kCancelSaveLeft, kControlTop, kCancelSaveWidth, kLabelHeight);
  cancelSaveButton_->setToolTip(
      QStringLiteral("Stop saving; the recording is offered again at the next start"));
  cancelSaveButton_->hide();

  positionBar_ = new QSlider(Qt::Horizontal, this);
  // This width holds only until the first resizeEvent, which stretches the bar to the panel's
  // right edge.
  positionBar_->setGeometry(kPositionBarLeft, kControlTop, 375, kLabelHeight);
  // A placeholder range; SetPositionMaximum sets the real one.
  positionBar_->setRange(0, 10);
  positionBar_->setValue(0);
  // The player controls start hidden and appear together through ShowPlayerControls.
  ShowPlayerControls(false);

  // Clicks that arrive before SetCommands find empty functions, and Run ignores them.
  connect(modeButton_, &TFlatButton::Clicked, this, [this] { Run(commands_.Mode); });
  connect(recordButton_, &TFlatButton::Clicked, this, [this] { Run(commands_.Record); });
  connect(pauseRecordingButton_, &TFlatButton::Clicked, this,
          [this] { Run(commands_.PauseRecording); });
  connect(snapshotButton_, &TFlatButton::Clicked, this, [this] { Run(commands_.Snapshot); });
  connect(settingsButton_, &TFlatButton::Clicked, this, [this] { Run(commands_.Settings); });
  connect(playButton_, &TFlatButton::Clicked, this, [this] { Run(commands_.Play); });
  connect(pauseButton_, &TFlatButton::Clicked, this, [this] { Run(commands_.Pause); });
  connect(stopButton_, &TFlatButton::Clicked, this, [this] { Run(commands_.Stop); });
  connect(showFileButton_, &TFlatButton::Clicked, this, [this] { Run(commands_.ShowFile); });
  connect(cancelSaveButton_, &QPushButton::clicked, this, [this] { Run(commands_.CancelSave); });
  // Moves made by code come through ShowPosition, which blocks this signal, so only a drag by the
  // user sends Position.
  connect(positionBar_, &QSlider::valueChanged, this,
          [this](int value) { Run(commands_.Position, value); });
}

void TToolbarPanel::SetShortcutHints(const QString& startStop, const QString& pause) {
  startStopHint_ = startStop;
  pauseHint_ = pause;
  // Redraws with the stored state so that the tooltips already shown pick up the new suffix at
  // once.
  ShowRecordingState(recordingState_);
}

void TToolbarPanel::ShowHoleSize(const TDeviceRect& hole) {
  noticeLabel_->setText(QStringLiteral("%1 x %2").arg(hole.Width).arg(hole.Height));
  noticeLabel_->show();
  // Each call restarts the 1.5 s countdown, so during a drag the size stays on screen until 1.5 s
  // after the last change; a 640 by 480 hole reads "640 x 480".
  holeSizeTimer_->start(1500);
}

void TToolbarPanel::ShowLook(TWindowLook look) {
  // Idle, recording, paused (amber), player.
  static constexpr QRgb kColors[] = {0x008080, 0xFF0000, 0xFFA000, 0x808080};
  // The array is indexed by the enum's value, so its order must follow TWindowLook.
  window_.SetAreaColor(QColor(kColors[int(look)]));
  // The hole's size belongs to the viewfinder, the save's summary to the player.
  if (look == TWindowLook::Player) {
    // The timer is stopped as well, so a pending timeout cannot hide the notice later under
    // another look.
    holeSizeTimer_->stop();
    noticeLabel_->hide();
  } else {
    HideNote();
  }
}

void TToolbarPanel::ShowRecordingState(TRecordingState state) {
  recordingState_ = state;
  const bool recording = state != TRecordingState::Stopped;
  // One button both starts and stops; while recording or paused it offers Stop.
  recordButton_->SetGlyph(recording ? u'<' : u':');
  recordButton_->setToolTip(
      (recording ? QStringLiteral("Stop record") : QStringLiteral("Start record")) +
      startStopHint_);
  const bool paused = state == TRecordingState::Paused;
  // Paused still counts as recording, so the pause button stays visible and switches to a resume
  // glyph.
  pauseRecordingButton_->setVisible(recording);
  pauseRecordingButton_->SetGlyph(paused ? u'4' : u';');
  pauseRecordingButton_->setToolTip(
      (paused ? QStringLiteral("Resume record") : QStringLiteral("Pause record")) + pauseHint_);
  // The text is set on every call and visibility decides what shows, so any state other than
  // Paused hides a hole size or countdown left in the label.
  noticeLabel_->setText(QStringLiteral("Paused"));
  noticeLabel_->setVisible(paused);
}

void TToolbarPanel::ShowCountdown(int seconds) {
  noticeLabel_->setText(QStringLiteral("Starts in %1").arg(seconds));
  // Zero or less hides the label; 3 reads "Starts in 3".
  noticeLabel_->setVisible(seconds > 0);
}

bool TToolbarPanel::PlayerControlsVisible() const {
  // ShowPlayerControls switches all five controls together, so the play button stands for the
  // group.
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
  // The blocker lasts until the end of the function, so the player's own updates never loop back
  // as a Position command.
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
  // Cancel is offered exactly while the progress is shown.
  cancelSaveButton_->setVisible(visible);
}

// The recording's frames stay in its spool, which the next start offers to save.
void TToolbarPanel::ShowSaveFailure(const std::string& path, const std::string& reason) {
  // A modal box: the call returns only once the user has closed it.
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
  // A file over budget gets a modal warning and no note; any other summary shows as a note for 4
  // s.
  if (overBudget) {
    QMessageBox::warning(&window_, kCaption,
                         QStringLiteral("The GIF is larger than the size the Output section of "
                                        "the settings asks for, even at its smallest:\n\n%1")
                             .arg(QString::fromStdString(summary)));
    return;
  }
  ShowNote(QString::fromStdString(summary), false);
}

void TToolbarPanel::ShowNote(const QString& text, bool lasting) {
  // The whole text is kept so that PlaceNote can fit it again from scratch after a resize.
  note_ = text;
  PlaceNote();
  // The label shares its place with the position bar, so it must be raised to be seen over it.
  summaryLabel_->raise();
  summaryLabel_->show();
  if (lasting)
    summaryTimer_->stop();
  else
    summaryTimer_->start();
}

void TToolbarPanel::PlaceNote() {
  // The full text is set first so that sizeHint measures the whole note.
  summaryLabel_->setText(note_);
  // What the label adds around its text (the stylesheet padding); room never drops below it, so
  // room - padding cannot go negative.
  const int padding =
      summaryLabel_->sizeHint().width() - summaryLabel_->fontMetrics().horizontalAdvance(note_);
  const int room = std::max(width() - kPositionBarLeft, padding);
  // For example, with 300 px of room, 12 px of padding and a 400 px text, the hint is 412 px, so
  // the text is cut in the middle to 288 px and the label is made 300 px wide.
  if (summaryLabel_->sizeHint().width() > room)
    summaryLabel_->setText(
        summaryLabel_->fontMetrics().elidedText(note_, Qt::ElideMiddle, room - padding));
  summaryLabel_->resize(std::min(summaryLabel_->sizeHint().width(), room), kLabelHeight);
}

void TToolbarPanel::HideNote() {
  // The timer is stopped as well, so a timeout due later cannot interfere with a note shown after
  // this.
  summaryTimer_->stop();
  summaryLabel_->hide();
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
  // A queued call runs the task from the event loop once the current handler has returned.
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void TToolbarPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A vertical gradient, light grey at the top to dark grey at the bottom.
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0.0, QColor(0xC0, 0xC0, 0xC0));
  gradient.setColorAt(1.0, QColor(0x49, 0x49, 0x49));
  painter.fillRect(rect(), gradient);
}

void TToolbarPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bar fills from kPositionBarLeft to kPositionBarRightGap short of the right edge, and is 0
  // wide when the panel is narrower than that.
  positionBar_->resize(std::max(0, width() - kPositionBarLeft - kPositionBarRightGap),
                       positionBar_->height());
  // The room for the note depends on the width, so the note is fitted again.
  PlaceNote();
}

void TToolbarPanel::mousePressEvent(QMouseEvent* event) {
  // Other buttons go on to the window: a right click opens its popup menu.
  if (event->button() == Qt::LeftButton)
    window_.StartWindowMove(event->globalPosition());
  else
    event->ignore();
}

}  // namespace quillon
