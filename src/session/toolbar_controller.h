#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "player/hi_gif.h"
#include "recording/background_writer.h"
#include "recording/recorder.h"
#include "recording/spool_recovery.h"
#include "session/frame_timing.h"
#include "session/toolbar_view.h"
#include "session/window_fit.h"
#include "settings/settings_store.h"
#include "shared/shared_names.h"
#include "shared/shared_values.h"

namespace quillon {

// The recorder's options as the settings give them (the output path aside).
TRecorderOptions RecorderOptionsFrom(const TSettingsStore& settings);

// What the session is doing, which decides the commands it takes.
enum class TSessionState { Idle, Recording, Saving, Player };

// Every command the session takes from the window, its shortcuts and its start-up.
enum class TCommand {
  Mode,
  Record,
  StartStop,
  PauseRecording,
  Discard,
  Snapshot,
  Play,
  Pause,
  Stop,
  Position,
  GifChosen,
  PlaceHole,
  SaveLeftOvers,
  CancelSave,
};

// The program's command centre: the mode, the recording and its save, the player's remembered
// frame and the capture timer. Every control's command runs here as a fixed sequence of steps;
// the window only forwards clicks and shows what it is told. A recording is saved on a thread of
// its own; the window answers meanwhile and hears of the save through TToolbarView::Later.
class TToolbarController {
 public:
  TToolbarController(TToolbarView& view, TViewfinderShape& viewfinder, TCaptureSource& screen,
                     TSettingsStore& settings, std::unique_ptr<TFrameTimer> captureTimer,
                     std::unique_ptr<TFrameTimer> playerTimer, TRgb playerFill);
  // Waits for a save that runs.
  ~TToolbarController();
  TToolbarController(const TToolbarController&) = delete;
  TToolbarController& operator=(const TToolbarController&) = delete;

  // The monotonic clock that times the frames, in milliseconds.
  std::function<int64_t()> ClockMs;
  // Counts 3, 2, 1 on the toolbar before the first frame.
  void SetCountdown(bool on) { countdownOn_ = on; }

  // Inputs from the window.
  void Startup();
  void Closing();
  void Resized();
  void GifChosen();
  void FrameCaptured(const TBitmap& frame);

  // Commands, one per control.
  void ModeClicked();
  void RecordClicked();
  // The global start/stop shortcut: Record, and from the player Mode first, so a new recording
  // starts from the viewfinder at the player's outer rectangle.
  void StartStopPressed();
  // Pauses a running recording or resumes a paused one; nothing otherwise.
  void PauseRecordingClicked();
  // The Discard shortcut: ends the recording and saves nothing; its spool is deleted and the
  // window is the idle viewfinder again.
  void DiscardPressed();
  // Escape on the window: while recording, discards it once the window's question says yes.
  void EscapePressed();
  // Stops the save that runs: no file is written and its spool stays for the next start.
  void CancelSaveClicked();
  void SnapshotClicked();
  void PlayClicked();
  void PauseClicked();
  void StopClicked();
  void PositionMoved(int position);
  void CaptureTick();
  // Saves the recordings a crash left in the program folder, asking `saveIt` for each first, as
  // a stopped recording is saved, one after the other: the progress bar moves, the window answers
  // meanwhile and the player then shows the file. Nothing while a recording runs or is saved:
  // the recordings are offered again at the next start.
  void SaveLeftOverRecordings(const std::function<bool(const TLeftOverRecording&)>& saveIt,
                              const std::function<void(const std::string&)>& tell = {});
  // Places the viewfinder's hole exactly over `hole` (root device pixels), in record mode; not
  // while a recording runs, whose size is locked.
  void PlaceHole(const TDeviceRect& hole);
  // Places the hole over the client area of the window whose frame covers `frame`, within
  // `screen`.
  void FitToWindow(const TDeviceRect& frame, const TFrameExtents& extents,
                   const TDeviceRect& screen);

  // Whether `command` is taken now: the one place that says what each state allows.
  bool Accepts(TCommand command) const;
  TSessionState State() const;

  // 1 in record mode, 0 in player mode.
  int Mode() const { return modeValue_; }
  bool ViewfinderActive() const { return active_; }
  bool Recording() const { return recording_; }
  bool Saving() const { return saving_; }
  bool RecordingPaused() const { return timing_.Paused(); }
  int CountdownLeft() const { return countdown_; }
  int PlayMemory() const { return playMemory_; }
  const std::string& LastOutputName() const { return lastOutputName_; }
  TRecorder& Recorder() { return recorder_; }
  THIGif& Player() { return player_; }
  TFrameTimer& CaptureTimer() { return *captureTimer_; }

 private:
  void NextMode();
  void EnterViewfinder();
  void LeaveViewfinder();
  void ShowLook(TWindowLook look);
  void UpdateBanner();
  void ToggleRecording();
  bool AcquireScreen();
  void StartRecording();
  void StopRecording();
  void DiscardRecording();
  // Stops the capture and shows the idle viewfinder; the recording's frames stay in the recorder.
  void EndCapture(int64_t now);
  void BeginCapture();
  void StopPlayer();
  // Writes `spool` to `path` after the saves before it.
  void QueueSave(TSpoolFile spool, const std::string& path);
  void StartNextSave();
  void SaveEnded(const TRecordingResult& result);
  void RecordingEnded(const TRecordingResult& result);
  // Ends the recording (what was kept is saved) and tells why, from the event loop.
  void StopForFault(const std::string& reason);
  void ShowSavedRecording(const std::string& path);
  int CapturePeriodMs() const;

  TToolbarView& view_;
  TViewfinderShape& viewfinder_;
  TCaptureSource& screen_;
  TSettingsStore& settings_;
  std::unique_ptr<TFrameTimer> captureTimer_;
  TRecorder recorder_;
  THIGif player_;

  struct TPendingSave {
    TSpoolFile Spool;
    std::string Path;
  };
  std::deque<TPendingSave> pendingSaves_;
  bool saving_ = false;
  // What the writer's thread hands the window checks this is still alive.
  std::shared_ptr<int> alive_ = std::make_shared<int>();

  int modeValue_ = 0;
  SharedValue mode_{kModeValue};
  SharedValue gifFile_{kGifFileValue};
  bool active_ = false;
  bool recording_ = false;
  // The screen is being made ready (a portal's dialog may be open): every command waits.
  bool acquiring_ = false;
  int playMemory_ = 0;
  bool inTick_ = false;
  bool tickPending_ = false;
  std::string lastOutputName_;
  bool gifChosen_ = false;  // a GIF was chosen in the Gifs list
  bool countdownOn_ = false;
  int countdown_ = 0;
  TFrameTiming timing_;
  // The latest capture waits here until the next one (or the stop) fixes its delay.
  std::optional<TBitmap> heldFrame_;
  // Last, so it is destroyed first: a save that runs ends before the rest goes.
  TBackgroundWriter writer_;
};

}  // namespace quillon
