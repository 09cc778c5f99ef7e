#include "app/toolbar_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

#include "app/flat_button.h"
#include "app/main_window.h"
#include "library/bitmap_image.h"
#include "library/file_actions.h"
#include "library/gif_folder.h"
#include "platform/qt_frame_timer.h"
#include "recording/capture_geometry.h"
#include "settings/settings_window.h"
#include "shared/temporary_name.h"

namespace quillon {

void TModeCounter::Next() {
  value_ = value_ >= 1 ? 0 : value_ + 1;
  mode_.Set(value_);
}

TToolbarPanel::TToolbarPanel(TMainWindow& window)
    : QWidget(&window),
      window_(window),
      viewfinder_(window),
      grabber_(window),
      player_(std::make_unique<TQtFrameTimer>()) {
  setFixedHeight(kToolbarHeight);
  // Made first, so its refresh is the first listener of the settings' loaded notification.
  settingsWindow_ = new TSettingsWindow(settingsStore_, &window);
  BuildControls();
  ConnectComponents();
  captureTimer_.setTimerType(Qt::PreciseTimer);
  captureTimer_.setInterval(SpecOf(TSetting::Timer).defaultValue);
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

  frameCountLabel_ = new QLabel(this);
  frameCountLabel_->setGeometry(115, 5, 105, 20);
  frameCountLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  frameCountLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

  positionBar_ = new QSlider(Qt::Horizontal, this);
  positionBar_->setGeometry(230, 5, 375, 20);
  positionBar_->setRange(0, 10);
  positionBar_->setValue(0);
  ShowPlayerControls(false);

  connect(modeButton_, &TFlatButton::Clicked, this, [this] { ModeClicked(); });
  connect(recordButton_, &TFlatButton::Clicked, this, [this] { RecordClicked(); });
  connect(snapshotButton_, &TFlatButton::Clicked, this, [this] { SnapshotClicked(); });
  connect(settingsButton_, &TFlatButton::Clicked, this, [this] { SettingsClicked(); });
  connect(playButton_, &TFlatButton::Clicked, this, [this] { PlayClicked(); });
  connect(pauseButton_, &TFlatButton::Clicked, this, [this] { PauseClicked(); });
  connect(stopButton_, &TFlatButton::Clicked, this, [this] { StopClicked(); });
  connect(showFileButton_, &TFlatButton::Clicked, this, [this] { ShowFileClicked(); });
  connect(positionBar_, &QSlider::valueChanged, this, [this](int value) { PositionMoved(value); });
}

void TToolbarPanel::ConnectComponents() {
  modeCounter_.Holder().SetListener([this] { viewfinder_.SetMode(modeCounter_.Holder().AsInt()); });

  viewfinder_.OnColour = [this](const QColor& colour) {
    player_.Pause();
    SetPositionQuietly(0);
    window_.SetAreaColour(colour);
  };
  viewfinder_.OnPlayerControlsVisible = [this](bool visible) { ShowPlayerControls(visible); };
  viewfinder_.OnRecordGlyph = [this](const QString& glyph) {
    if (!glyph.isEmpty()) recordButton_->SetGlyph(glyph.front());
  };
  viewfinder_.OnRecordHint = [this](const QString& hint) { recordButton_->setToolTip(hint); };
  viewfinder_.OnStarted = [this] { captureTimer_.start(); };
  viewfinder_.OnOutputFileName = [this](const QString& name) { gifFile_.Set(name.toStdString()); };
  viewfinder_.OnStopped = [this] {
    captureTimer_.stop();
    recorder_.Finish();
  };
  viewfinder_.OnBannerVisible = [this](bool visible) { window_.ShowBanner(visible); };

  grabber_.OnFrame = [this](const TBitmap& frame) { recorder_.AddCapturedFrame(frame); };
  grabber_.OnSnapshot = [this](const TBitmap& snapshot) { ShowSnapshot(snapshot); };

  recorder_.OnCountText = [this](const std::string& text) {
    frameCountLabel_->setText(QString::fromStdString(text));
  };
  recorder_.OnLabelVisible = [this](bool visible) { frameCountLabel_->setVisible(visible); };
  recorder_.OnProgress = [this](int percent) { window_.SetProgress(percent); };
  recorder_.OnProgressVisible = [this](bool visible) { window_.ShowProgress(visible); };
  recorder_.OnDone = [this](const TRecordingResult& result) { RecordingEnded(result); };
  recorder_.RunPendingMessages = [] { QCoreApplication::processEvents(); };
  recorder_.OnMustStop = [this](const std::string& reason) {
    // From the event loop: the tick or the save that met the fault is still running.
    QTimer::singleShot(0, this, [this, reason = QString::fromStdString(reason)] {
      if (viewfinder_.Recording()) viewfinder_.ToggleRecording();
      QMessageBox::warning(&window_, QStringLiteral("Quillon v1.0"),
                           QStringLiteral("The recording stopped.\n\n%1").arg(reason));
    });
  };
  connect(&captureTimer_, &QTimer::timeout, this, [this] { CaptureTick(); });

  player_.OutputMode = TOutputMode::NewBitmap;
  player_.AutoPlay = true;
  player_.FallbackDelay = 83;
  const QColor face = QApplication::palette().color(QPalette::Button);
  player_.FillColor = {uint8_t(face.red()), uint8_t(face.green()), uint8_t(face.blue())};
  player_.FileNameInput = [this] { return std::optional<std::string>(gifFile_.AsText()); };
  player_.OnFrame = [this](const TBitmap* frame) {
    if (frame) ShowPlayerFrame(*frame);
  };

  settingsStore_.AddLoadedListener([this] {
    captureTimer_.setInterval(
        std::max(SpecOf(TSetting::Timer).minimum, settingsStore_.Value(TSetting::Timer)));
  });
}

void TToolbarPanel::HandleStartup() {
  RemoveStaleTemporaries(GifsFolder());
  settingsStore_.EnsureDefaultFile();
  modeCounter_.Next();
  window_.MakeTopmost();
}

void TToolbarPanel::StartupSettings() {
  settingsWindow_->HandleStartup();
}

void TToolbarPanel::HandleClose() {
  StopClicked();
  settingsWindow_->SaveRequest();
}

void TToolbarPanel::HandleResize() {
  if (modeCounter_.Value() == 1) viewfinder_.SetMode(1);
  viewfinder_.UpdateBanner();
}

void TToolbarPanel::HandleGifChosen(const QString&) {
  if (modeCounter_.Holder().AsInt() == 0) {
    player_.OpenFile();
    // The event's value read as a frame number: a path reads as 0.
    player_.SeekFrame(0);
    ShowPlayerControls(true);
    window_.ShowBanner(false);
  }
  PlayClicked();
}

void TToolbarPanel::ModeClicked() {
  modeCounter_.Next();
}

void TToolbarPanel::RecordClicked() {
  // The recording being saved owns the recorder until it is written.
  if (recorder_.IsFinishing()) return;
  viewfinder_.ToggleRecording();
}

void TToolbarPanel::SnapshotClicked() {
  grabber_.CaptureSnapshot();
}

void TToolbarPanel::SettingsClicked() {
  settingsWindow_->Show(true);
}

void TToolbarPanel::PlayClicked() {
  player_.OpenFile();
  player_.SeekFrame(playMemory_);
  positionBar_->setMaximum(player_.FrameCount());
  player_.Resume();
}

void TToolbarPanel::PauseClicked() {
  playMemory_ = player_.CurrentIndex();
  player_.Pause();
}

void TToolbarPanel::StopClicked() {
  playMemory_ = 0;
  player_.Pause();
  SetPositionQuietly(0);
}

void TToolbarPanel::ShowFileClicked() {
  ShowInExplorer(gifFile_.AsText(), &window_);
}

void TToolbarPanel::PositionMoved(int position) {
  player_.SeekFrame(position);
  playMemory_ = position;
}

void TToolbarPanel::ShowPlayerFrame(const TBitmap& frame) {
  window_.ShowBanner(false);
  window_.ShowFrame(frame);
  SetPositionQuietly(player_.CurrentIndex());
}

void TToolbarPanel::RecordingEnded(const TRecordingResult& result) {
  if (result.Outcome == TRecordingOutcome::Saved) return DoneSequence(result.Path);
  if (result.Outcome == TRecordingOutcome::Failed)
    QMessageBox::warning(
        &window_, QStringLiteral("Quillon v1.0"),
        QStringLiteral("The recording could not be saved to\n%1\n\n%2")
            .arg(QString::fromStdString(result.Path), QString::fromStdString(result.Reason)));
  // Nothing new to play: back to record mode (a Mode click during the save may have left it).
  if (modeCounter_.Value() == 0) modeCounter_.Next();
}

void TToolbarPanel::DoneSequence(const std::string& savedPath) {
  // The new recording becomes the current GIF, also when a file was picked in the Gifs list
  // while it was being saved.
  gifFile_.Set(savedPath);
  // Normally the counter goes from 1 to 0 here; a Mode click while the file was being saved
  // may already have left record mode, with the player's controls hidden as the file did not
  // exist yet.
  if (modeCounter_.Value() == 1) modeCounter_.Next();
  player_.OpenFile(savedPath);
  player_.SeekFrame(0);
  ShowPlayerControls(true);
  window_.ShowBanner(false);
}

bool TToolbarPanel::PlayerControlsVisible() const {
  return !playButton_->isHidden();
}

void TToolbarPanel::ShowPlayerControls(bool visible) {
  for (QWidget* control : std::initializer_list<QWidget*>{playButton_, pauseButton_, stopButton_,
                                                          showFileButton_, positionBar_})
    control->setVisible(visible);
}

void TToolbarPanel::SetPositionQuietly(int position) {
  const QSignalBlocker quiet(positionBar_);
  positionBar_->setValue(position);
}

void TToolbarPanel::CaptureTick() {
  // A tick that comes due while one is handled runs right after it, never inside it.
  if (inTick_) {
    tickPending_ = true;
    return;
  }
  if (recorder_.IsFinishing()) return;
  inTick_ = true;
  do {
    tickPending_ = false;
    grabber_.CaptureFrame(recorder_.WantsFullColor() ? TScreenGrabber::TDepth::Display
                                                     : TScreenGrabber::TDepth::Halftone8);
  } while (tickPending_ && captureTimer_.isActive());
  inTick_ = false;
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
  if (event->button() == Qt::LeftButton) window_.StartWindowMove(event->globalPosition());
}

}  // namespace quillon
