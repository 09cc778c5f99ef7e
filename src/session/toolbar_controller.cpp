#include "session/toolbar_controller.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <new>

#include "edit/editing_settings.h"
#include "settings/output_settings.h"
#include "shared/frame_delay.h"
#include "shared/program_folder.h"

namespace quillon {

namespace {

// Whether `path` names something that exists and is not a folder.
bool IsExistingFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error) &&
         !std::filesystem::is_directory(path, error);
}

constexpr int kCountdownSeconds = 3;
constexpr int kSecondMs = 1000;
constexpr int kShortestDelayCs = 2;

int64_t SteadyClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TRecorderOptions RecorderOptionsFrom(const TSettingsStore& settings) {
  TRecorderOptions options;
  options.TimerMs = settings.Value(TSetting::Timer);
  options.Reduction = TReductionMode(std::clamp(settings.Value(TSetting::ColorReduction), 0, 255));
  const std::pair<TSetting, TOptimizationFlags> flags[] = {{TSetting::Crop, ooCrop},
                                                           {TSetting::Merge, ooMerge},
                                                           {TSetting::Cleanup, ooCleanup},
                                                           {TSetting::ColorMap, ooColorMap}};
  for (const auto& [setting, flag] : flags)
    if (settings.Value(setting) == 1) options.Flags |= flag;
  options.CutStillEnds = ReadEditingSettings(settings.FilePath()).CutStillEnds;
  options.Output = ReadOutputSettings(settings.FilePath());
  return options;
}

TToolbarController::TToolbarController(TToolbarView& view, TViewfinderShape& viewfinder,
                                       TCaptureSource& screen, TSettingsStore& settings,
                                       std::unique_ptr<TFrameTimer> captureTimer,
                                       std::unique_ptr<TFrameTimer> playerTimer, TRgb playerFill)
    : view_(view),
      viewfinder_(viewfinder),
      screen_(screen),
      settings_(settings),
      captureTimer_(std::move(captureTimer)),
      player_(std::move(playerTimer)) {
  ClockMs = SteadyClockMs;
  captureTimer_->SetOnTimer([this] { CaptureTick(); });

  recorder_.OnCountText = [this](const std::string& text) { view_.ShowCount(text); };
  recorder_.OnLabelVisible = [this](bool visible) { view_.ShowCountVisible(visible); };
  recorder_.OnMustStop = [this](const std::string& reason) { StopForFault(reason); };

  player_.AutoPlay = true;
  player_.FillColor = playerFill;
  player_.FileNameInput = [this] { return std::optional<std::string>(gifFile_.AsText()); };
  player_.OnFrame = [this](const TBitmap& frame) {
    view_.ShowBanner(false);
    view_.ShowFrame(frame);
    view_.ShowPosition(player_.CurrentIndex());
  };
}

TToolbarController::~TToolbarController() = default;

TSessionState TToolbarController::State() const {
  if (saving_) return TSessionState::Saving;
  if (recording_) return TSessionState::Recording;
  return modeValue_ == 0 ? TSessionState::Player : TSessionState::Idle;
}

bool TToolbarController::Accepts(TCommand command) const {
  if (acquiring_) return false;
  switch (State()) {
    case TSessionState::Saving:
      // The save ends as it began: in the player on the new file, or back in the viewfinder.
      return command == TCommand::CancelSave;
    case TSessionState::Recording:
      // The recording's size is locked, and left-over recordings wait for the next start.
      return command != TCommand::PlaceHole && command != TCommand::SaveLeftOvers &&
             command != TCommand::CancelSave;
    case TSessionState::Idle:
    case TSessionState::Player:
      return command != TCommand::PauseRecording && command != TCommand::Discard &&
             command != TCommand::CancelSave;
  }
  return false;
}

void TToolbarController::Startup() {
  settings_.EnsureDefaultFile();
  NextMode();
  view_.MakeTopmost();
}

void TToolbarController::Closing() {
  StopPlayer();
}

void TToolbarController::Resized() {
  if (modeValue_ == 1) EnterViewfinder();
  UpdateBanner();
}

void TToolbarController::GifChosen() {
  if (!Accepts(TCommand::GifChosen)) return;
  gifChosen_ = true;
  if (mode_.AsInt() == 0) {
    player_.OpenFile();
    player_.SeekFrame(0);
    view_.ShowPlayerControls(true);
    view_.ShowBanner(false);
  }
  PlayClicked();
}

// A frame's delay is known when the next one comes: until then it waits. A frame due for less
// than two hundredths (a late tick caught up at once) gives way to the next, as viewers show
// shorter delays as a tenth of a second.
void TToolbarController::FrameCaptured(const TBitmap& frame) {
  if (!recording_ || countdown_ > 0 || timing_.Paused()) return;
  if (heldFrame_) {
    if (const int delayCs = timing_.TakeDelayUntil(ClockMs(), kShortestDelayCs); delayCs > 0)
      recorder_.AddCapturedFrame(*heldFrame_, FrameDelayCs(delayCs));
  }
  heldFrame_ = frame;
}

// The counter goes 0, 1, 0, 1, ... and every new value is written to the shared "mode".
void TToolbarController::NextMode() {
  modeValue_ = modeValue_ >= 1 ? 0 : modeValue_ + 1;
  mode_.Set(modeValue_);
  if (modeValue_ != 0)
    EnterViewfinder();
  else
    LeaveViewfinder();
}

void TToolbarController::EnterViewfinder() {
  active_ = true;
  view_.ShowPlayerControls(false);
  viewfinder_.Enter();
  ShowLook(TWindowLook::Idle);
}

void TToolbarController::LeaveViewfinder() {
  // Before the window changes its look: the resize that brings is no sizing of the hole.
  active_ = false;
  viewfinder_.Leave();
  ShowLook(TWindowLook::Player);
  // Something to play: the last recording, or a GIF chosen in the Gifs list, on its first frame.
  const bool chosen = gifChosen_ && IsExistingFile(gifFile_.AsText());
  const bool playable = chosen || IsExistingFile(lastOutputName_);
  if (chosen) player_.SeekFrame(0);
  view_.ShowPlayerControls(playable);
  view_.ShowBanner(!playable);
}

// Every change of look stops the player on its first frame.
void TToolbarController::ShowLook(TWindowLook look) {
  player_.Pause();
  view_.ShowPosition(0);
  view_.ShowLook(look);
}

void TToolbarController::UpdateBanner() {
  view_.ShowBanner(mode_.AsInt() != 1 && !IsExistingFile(gifFile_.AsText()) &&
                   viewfinder_.RoomForBanner());
}

void TToolbarController::ModeClicked() {
  if (Accepts(TCommand::Mode)) NextMode();
}

// The Timer setting as it is now, never below its floor.
int TToolbarController::CapturePeriodMs() const {
  return std::max(EntryOf(TSetting::Timer).Minimum, settings_.Value(TSetting::Timer));
}

void TToolbarController::StartStopPressed() {
  if (!Accepts(TCommand::StartStop)) return;
  if (modeValue_ == 0) NextMode();
  ToggleRecording();
}

void TToolbarController::RecordClicked() {
  if (Accepts(TCommand::Record)) ToggleRecording();
}

// Starts or stops a recording in record mode; nothing in player mode.
void TToolbarController::ToggleRecording() {
  if (!active_) return;
  if (recording_)
    StopRecording();
  else
    StartRecording();
}

// Makes the screen ready for a capture; false, with the user told why, when it cannot be seen.
bool TToolbarController::AcquireScreen() {
  acquiring_ = true;
  const std::string problem = screen_.Acquire();
  acquiring_ = false;
  if (problem.empty()) return true;
  screen_.Release();
  view_.ShowNotStarted(problem);
  return false;
}

void TToolbarController::StartRecording() {
  // Before the countdown, which waits for a portal's dialog.
  if (!AcquireScreen()) return;
  // The settings as they are now; the save takes them again at the stop.
  recorder_.Options = RecorderOptionsFrom(settings_);
  viewfinder_.LockSize(true);
  view_.ShowRecordingState(TRecordingState::Recording);
  recording_ = true;
  ShowLook(TWindowLook::Recording);
  if (!countdownOn_) return BeginCapture();
  countdown_ = kCountdownSeconds;
  view_.ShowCountdown(countdown_);
  captureTimer_->SetInterval(kSecondMs);
  captureTimer_->SetEnabled(true);
}

void TToolbarController::BeginCapture() {
  timing_.Start(ClockMs());
  heldFrame_.reset();
  captureTimer_->SetInterval(CapturePeriodMs());
  captureTimer_->SetEnabled(true);
}

void TToolbarController::StopRecording() {
  const int64_t now = ClockMs();
  captureTimer_->SetEnabled(false);
  // The last frame lasts until the stop; one that has no time left is dropped, unless it is the
  // only one.
  if (heldFrame_) {
    int delayCs = timing_.TakeDelayUntil(now);
    if (delayCs == 0 && recorder_.FrameTotal() == 0) delayCs = 1;
    if (delayCs > 0) recorder_.AddCapturedFrame(*heldFrame_, FrameDelayCs(delayCs));
  }
  EndCapture(now);
  lastOutputName_ = viewfinder_.NewOutputName();
  gifFile_.Set(lastOutputName_);
  if (std::optional<TSpoolFile> spool = recorder_.TakeSpool())
    return QueueSave(std::move(*spool), lastOutputName_);
  view_.ShowCountVisible(false);
  RecordingEnded({});
}

void TToolbarController::EndCapture(int64_t now) {
  captureTimer_->SetEnabled(false);
  if (countdown_ > 0) {
    countdown_ = 0;
    view_.ShowCountdown(0);
    captureTimer_->SetInterval(CapturePeriodMs());
  }
  heldFrame_.reset();
  timing_.Resume(now);
  viewfinder_.LockSize(false);
  view_.ShowRecordingState(TRecordingState::Stopped);
  recording_ = false;
  screen_.Release();
  ShowLook(TWindowLook::Idle);
}

void TToolbarController::DiscardPressed() {
  if (Accepts(TCommand::Discard)) DiscardRecording();
}

void TToolbarController::EscapePressed() {
  // The question waits while the recording goes on; it may have ended meanwhile.
  if (Accepts(TCommand::Discard) && view_.AskDiscard() && Accepts(TCommand::Discard))
    DiscardRecording();
}

void TToolbarController::DiscardRecording() {
  EndCapture(ClockMs());
  if (std::optional<TSpoolFile> spool = recorder_.TakeSpool()) spool->Remove();
  view_.ShowCountVisible(false);
}

void TToolbarController::QueueSave(TSpoolFile spool, const std::string& path) {
  pendingSaves_.push_back({std::move(spool), path});
  if (!saving_) StartNextSave();
}

void TToolbarController::StartNextSave() {
  TPendingSave next = std::move(pendingSaves_.front());
  pendingSaves_.pop_front();
  saving_ = true;
  view_.ShowProgress(0);
  view_.ShowProgressVisible(true);
  // The writer's thread reports through the event loop, to a session that may be gone by then.
  const std::weak_ptr<int> alive = alive_;
  writer_.Start(
      std::move(next.Spool), RecorderOptionsFrom(settings_), next.Path,
      [this, alive](int percent) {
        view_.Later([this, alive, percent] {
          if (alive.lock()) view_.ShowProgress(percent);
        });
      },
      [this, alive](const TRecordingResult& result) {
        view_.Later([this, alive, result] {
          if (alive.lock()) SaveEnded(result);
        });
      });
}

void TToolbarController::CancelSaveClicked() {
  if (!Accepts(TCommand::CancelSave)) return;
  // The recordings waiting behind it stay in their spools too.
  pendingSaves_.clear();
  writer_.Cancel();
}

void TToolbarController::SaveEnded(const TRecordingResult& result) {
  view_.ShowProgressVisible(false);
  view_.ShowCountVisible(false);
  if (pendingSaves_.empty()) saving_ = false;
  RecordingEnded(result);
  if (result.Outcome == TRecordingOutcome::Saved && !result.Summary.empty())
    view_.ShowSaveSummary(result.Summary, result.OverBudget);
  if (!pendingSaves_.empty()) StartNextSave();
}

void TToolbarController::PauseRecordingClicked() {
  if (!Accepts(TCommand::PauseRecording) || countdown_ > 0) return;
  const int64_t now = ClockMs();
  if (timing_.Paused()) {
    timing_.Resume(now);
    view_.ShowRecordingState(TRecordingState::Recording);
    ShowLook(TWindowLook::Recording);
    captureTimer_->SetEnabled(true);
  } else {
    captureTimer_->SetEnabled(false);
    timing_.Pause(now);
    view_.ShowRecordingState(TRecordingState::Paused);
    ShowLook(TWindowLook::Paused);
  }
}

void TToolbarController::SaveLeftOverRecordings(
    const std::function<bool(const TLeftOverRecording&)>& saveIt,
    const std::function<void(const std::string&)>& tell) {
  if (!Accepts(TCommand::SaveLeftOvers)) return;
  RecoverLeftOverRecordings(
      ProgramFolder(), saveIt,
      [this](TSpoolFile spool) { QueueSave(std::move(spool), viewfinder_.NewOutputName()); }, tell);
}

void TToolbarController::RecordingEnded(const TRecordingResult& result) {
  if (result.Outcome == TRecordingOutcome::Failed)
    view_.ShowSaveFailure(result.Path, result.Reason);
  if (result.Outcome == TRecordingOutcome::Saved) return ShowSavedRecording(result.Path);
  // Nothing new to play: back to record mode (a left-over recording saved before may have left
  // it).
  if (modeValue_ == 0) NextMode();
}

void TToolbarController::ShowSavedRecording(const std::string& path) {
  // The new recording becomes the last one and the current GIF.
  lastOutputName_ = path;
  gifFile_.Set(path);
  // The counter goes from 1 to 0 here, unless a left-over recording saved before left record
  // mode already.
  if (modeValue_ == 1) NextMode();
  player_.OpenFile(path);
  player_.SeekFrame(0);
  view_.ShowPlayerControls(true);
  view_.ShowBanner(false);
}

void TToolbarController::PlaceHole(const TDeviceRect& hole) {
  if (!Accepts(TCommand::PlaceHole) || hole.Width <= 0 || hole.Height <= 0) return;
  if (modeValue_ == 0) NextMode();
  view_.PlaceHole(hole);
}

void TToolbarController::FitToWindow(const TDeviceRect& frame, const TFrameExtents& extents,
                                     const TDeviceRect& screen) {
  PlaceHole(ClientAreaOnScreen(frame, extents, screen));
}

void TToolbarController::SnapshotClicked() {
  if (!Accepts(TCommand::Snapshot) || mode_.AsInt() != 1 || !AcquireScreen()) return;
  screen_.CaptureSnapshot();
  screen_.Release();
}

void TToolbarController::PlayClicked() {
  if (!Accepts(TCommand::Play)) return;
  player_.OpenFile();
  player_.SeekFrame(playMemory_);
  view_.SetPositionMaximum(player_.FrameCount());
  player_.Resume();
}

void TToolbarController::PauseClicked() {
  if (!Accepts(TCommand::Pause)) return;
  playMemory_ = player_.CurrentIndex();
  player_.Pause();
}

void TToolbarController::StopClicked() {
  if (Accepts(TCommand::Stop)) StopPlayer();
}

void TToolbarController::StopPlayer() {
  playMemory_ = 0;
  player_.Pause();
  view_.ShowPosition(0);
}

void TToolbarController::PositionMoved(int position) {
  if (!Accepts(TCommand::Position)) return;
  player_.SeekFrame(position);
  playMemory_ = position;
}

void TToolbarController::StopForFault(const std::string& reason) {
  // From the event loop: the tick or the save that met the fault is still running.
  view_.Later([this, reason] {
    if (recording_) ToggleRecording();
    view_.ShowRecordingStopped(reason);
  });
}

void TToolbarController::CaptureTick() {
  // A tick that comes due while one is handled runs right after it, never inside it.
  if (inTick_) {
    tickPending_ = true;
    return;
  }
  if (countdown_ > 0) {
    view_.ShowCountdown(--countdown_);
    if (countdown_ == 0) BeginCapture();
    return;
  }
  inTick_ = true;
  try {
    do {
      tickPending_ = false;
      // The recorder keeps full colour for every mode but the halftone one.
      screen_.CaptureFrame(recorder_.WantsFullColor());
    } while (tickPending_ && captureTimer_->Enabled());
  } catch (const std::bad_alloc&) {
    recorder_.CaptureOutOfMemory();
  }
  inTick_ = false;
  // What was kept is saved; the timer stops at once, so the fault is told once.
  if (const std::string lost = screen_.ScreenLost(); !lost.empty() && recording_) {
    captureTimer_->SetEnabled(false);
    StopForFault(lost);
  }
}

}  // namespace quillon
