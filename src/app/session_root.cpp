/*
 * Builds the program's parts and wires them together. The constructor makes the settings window
 * and the controller, with the panel, viewfinder, grabber, settings and two Qt frame timers. It
 * sends grabbed frames to the controller and snapshots to the clipboard, then binds window events
 * and toolbar commands to controller calls. Start shows the window, loads the settings and applies
 * the controls section: the countdown, plus on X three global hot keys and a remote control that
 * share one command mapping.
 */
#include "app/session_root.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>

#include "app/hole_dialog.h"
#include "app/player_edits.h"
#include "app/toolbar_panel.h"
#include "library/bitmap_image.h"
#include "library/file_actions.h"
#include "library/gif_folder.h"
#include "platform/control_shortcuts.h"
#include "platform/qt_frame_timer.h"
#include "platform/remote_control.h"
#include "platform/x11_hot_keys.h"
#include "platform/x11_window_picker.h"
#include "settings/control_settings.h"
#include "settings/settings_window.h"
#include "shared/shared_names.h"
#include "shared/shared_values.h"
#include "shared/temporary_name.h"

namespace quillon {

namespace {

const QString kCaption = QStringLiteral("Quillon v1.0");

// The application palette's button colour, passed to the controller as three bytes.
TRgb ButtonFace() {
  const QColor face = QApplication::palette().color(QPalette::Button);
  return {uint8_t(face.red()), uint8_t(face.green()), uint8_t(face.blue())};
}

}  // namespace

TSessionRoot::TSessionRoot() : panel_(window_.Toolbar()), viewfinder_(window_), grabber_(window_) {
  // Its controls refresh first when the settings load.
  settingsWindow_ = new TSettingsWindow(settingsStore_, &window_);
  // The controller keeps panel_, viewfinder_, grabber_ and settingsStore_, which are all declared,
  // and so built, before controller_.
  controller_ = std::make_unique<TToolbarController>(
      panel_, viewfinder_, grabber_, settingsStore_, std::make_unique<TQtFrameTimer>(),
      std::make_unique<TQtFrameTimer>(), ButtonFace());
  grabber_.OnFrame = [this](const TBitmap& frame) { controller_->FrameCaptured(frame); };
  grabber_.OnSnapshot = [this](const TBitmap& snapshot) { ShowSnapshot(snapshot); };
  BindWindow();
  BindCommands();
  // After the controller: it wraps the player's events the controller set.
  new TPlayerEdits(window_, *controller_, settingsStore_);
}

TSessionRoot::~TSessionRoot() {
  // The settings window edits the store: it goes first.
  delete settingsWindow_;
}

void TSessionRoot::BindWindow() {
  window_.OnCreated = [this] {
    // Stale temporaries in the GIF folder are removed before the controller's Startup runs.
    RemoveStaleTemporaries(GifsFolder());
    controller_->Startup();
  };
  window_.OnClosing = [this] { Closing(); };
  window_.OnGifChosen = [this](const QString&) { controller_->GifChosen(); };
  window_.OnSizeAndPosition = [this] { AskHoleSize(); };
  window_.OnFitToWindow = [this] { PickWindowToFit(); };
  window_.OnChooseMonitorAgain = [this] { grabber_.ForgetMonitor(); };
  // The window queries these when it needs them: the hole is locked while recording.
  window_.HoleLocked = [this] { return controller_->Recording(); };
  window_.PicksAMonitor = [this] { return grabber_.PicksAMonitor(); };
  window_.PlayerFrameCount = [this] { return controller_->Player().FrameCount(); };
  window_.SetResizeHandler([this] { Resized(); });
  // The shortcut is a child of the window with the default context, so Escape reaches the
  // controller only while the window is active.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window_);
  QObject::connect(escape, &QShortcut::activated, &window_,
                   [this] { controller_->EscapePressed(); });
}

void TSessionRoot::BindCommands() {
  // c is bound to the object controller_ owns, so these commands stay valid only while controller_
  // is not reset.
  TToolbarController& c = *controller_;
  panel_.SetCommands({
      .Mode = [&c] { c.ModeClicked(); },
      .Record = [&c] { c.RecordClicked(); },
      .PauseRecording = [&c] { c.PauseRecordingClicked(); },
      .Snapshot = [&c] { c.SnapshotClicked(); },
      .Settings = [this] { settingsWindow_->Show(true); },
      .Play = [&c] { c.PlayClicked(); },
      .Pause = [&c] { c.PauseClicked(); },
      .Stop = [&c] { c.StopClicked(); },
      .ShowFile = [this] { ShowInExplorer(SharedValue(kGifFileValue).AsText(), &window_); },
      .CancelSave = [&c] { c.CancelSaveClicked(); },
      .Position = [&c](int position) { c.PositionMoved(position); },
  });
}

void TSessionRoot::Start() {
  window_.Startup();
  settingsWindow_->HandleStartup();
  ApplyControlSettings();
}

void TSessionRoot::Closing() {
  controller_->Closing();
  settingsWindow_->SaveRequest();
}

void TSessionRoot::Resized() {
  controller_->Resized();
  // The panel's hole size follows each resize only while the viewfinder is up and nothing is
  // recording.
  if (controller_->ViewfinderActive() && !controller_->Recording())
    panel_.ShowHoleSize(grabber_.CurrentCaptureArea());
}

void TSessionRoot::ApplyControlSettings() {
  const TControlSettings settings = ReadControlSettings(settingsStore_.FilePath());
  controller_->SetCountdown(settings.Countdown);
  // Only on an X display: another platform (the tests' offscreen one) gets no global keys and
  // takes no commands.
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
  hotKeys_ = std::make_unique<TX11HotKeys>();
  const std::vector<TShortcutRequest> requests = {{settings.StartStop, "start/stop"},
                                                  {settings.PauseResume, "pause/resume"},
                                                  {settings.Discard, "discard"}};
  const std::vector<TShortcutChoice> choices = ChooseShortcuts(requests);
  QStringList problems;
  // grab returns a button hint such as " (text)" from the request's text when the key was grabbed.
  // It returns empty when no chord was chosen or grabbing failed. Each choice problem and each
  // failed grab adds one line to problems.
  auto grab = [&](size_t index, auto onPress) {
    QString hint;
    const TShortcutChoice& choice = choices[index];
    if (!choice.Problem.empty()) problems << QString::fromStdString(choice.Problem);
    if (!choice.Chord) return hint;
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
    return hint;
  };
  // One mapping serves both routes: the remote control and all three hot keys call the same
  // controller methods.
  const auto run = [this](TRemoteCommand command) {
    switch (command) {
      case TRemoteCommand::StartStop:
        return controller_->StartStopPressed();
      case TRemoteCommand::PauseResume:
        return controller_->PauseRecordingClicked();
      case TRemoteCommand::Discard:
        return controller_->DiscardPressed();
    }
  };
  remoteControl_ = std::make_unique<TRemoteControl>(run);
  // Indices follow the order of requests: 0 start/stop, 1 pause/resume, 2 discard.
  const QString startStopHint = grab(0, [run] { run(TRemoteCommand::StartStop); });
  const QString pauseHint = grab(1, [run] { run(TRemoteCommand::PauseResume); });
  grab(2, [run] { run(TRemoteCommand::Discard); });  // no button shows its hint
  panel_.SetShortcutHints(startStopHint, pauseHint);
  if (!problems.isEmpty())
    panel_.Later([this, text = problems.join(QLatin1Char('\n'))] {
      QMessageBox::warning(&window_, kCaption,
                           QStringLiteral("Global shortcuts:\n\n%1\n\nChange them in the "
                                          "[Controls] section of Setings.ini.")
                               .arg(text));
    });
}

TDeviceRect TSessionRoot::ScreenArea() const {
  const QScreen* screen = window_.screen();
  // With no screen, a one-pixel area at the origin is returned rather than an empty one.
  if (!screen) return {0, 0, 1, 1};
  const QRect area = screen->geometry();
  // Logical geometry is scaled to device pixels; at ratio 1.5, a 1920x1080 screen at 0,0 gives
  // 0,0,2880,1620.
  const qreal ratio = screen->devicePixelRatio();
  return {qRound(area.x() * ratio), qRound(area.y() * ratio), qRound(area.width() * ratio),
          qRound(area.height() * ratio)};
}

void TSessionRoot::AskHoleSize() {
  THoleDialog dialog(grabber_.ViewfinderHole(), ScreenArea(), &window_);
  // Only an accepted dialog moves the hole.
  if (dialog.exec() == QDialog::Accepted) controller_->PlaceHole(dialog.Hole());
}

void TSessionRoot::PickWindowToFit() {
  // The picker is made on first use and kept for later picks.
  if (!picker_) picker_ = std::make_unique<TX11WindowPicker>();
  const bool started = picker_->Pick([this](std::optional<TPickedWindow> picked) {
    // No pick, or a pick of this window itself, does nothing. Otherwise the frame, the extents as
    // left, right, top, bottom, and the screen go to the controller.
    if (!picked || picked->Client == window_.internalWinId()) return;
    const QRect frame = picked->Frame, screen = picked->Screen;
    const QMargins extents = picked->Extents;
    controller_->FitToWindow({frame.x(), frame.y(), frame.width(), frame.height()},
                             {extents.left(), extents.right(), extents.top(), extents.bottom()},
                             {screen.x(), screen.y(), screen.width(), screen.height()});
  });
  // A false start of Pick means no pick will come, so the user is told why.
  if (!started)
    QMessageBox::information(&window_, kCaption,
                             QStringLiteral("Another program holds the mouse pointer: a window "
                                            "cannot be picked now."));
}

void TSessionRoot::ShowSnapshot(const TBitmap& snapshot) {
  QGuiApplication::clipboard()->setImage(ToQImage(snapshot));
  QMessageBox::information(&window_, QStringLiteral("Information"),
                           QStringLiteral("A snapshot of the selected area in the clipboard"));
}

}  // namespace quillon
