#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <functional>

#include "recording/recording_window.h"
#include "shared/shared_names.h"
#include "shared/shared_values.h"

namespace quillon {

// Turns the main window into the see-through viewfinder and back, starts and stops
// recordings, names the output files and decides when the idle banner shows.
class TViewfinder {
 public:
  static constexpr QRgb kIdleColour = 0x008080;
  static constexpr QRgb kRecordingColour = 0xFF0000;
  static constexpr QRgb kPlayerColour = 0x808080;

  explicit TViewfinder(TRecordingWindow& window);

  // Outputs; the toolbar panel connects them.
  std::function<void(const QColor&)> OnColour;
  std::function<void(bool)> OnPlayerControlsVisible;
  std::function<void(const QString&)> OnRecordGlyph;
  std::function<void(const QString&)> OnRecordHint;
  std::function<void()> OnStarted;
  std::function<void(const QString&)> OnOutputFileName;
  std::function<void()> OnStopped;
  std::function<void(bool)> OnBannerVisible;

  // Non-zero enters record mode (or rebuilds the shape for the current size); 0 leaves it.
  void SetMode(int value);
  // The Record button: starts or stops a recording in record mode; nothing in player mode.
  void ToggleRecording();
  void UpdateBanner();
  // A new path in the Gifs folder of the program folder, named after the local time now.
  QString MakeOutputName() const;

  bool Active() const { return active_; }
  bool Recording() const { return recording_; }
  int BorderWidth() const { return borderWidth_; }
  const QString& LastOutputName() const { return lastOutputName_; }

 private:
  void Enter();
  void Leave();
  void Start();
  void Stop();

  TRecordingWindow& window_;
  SharedValue mode_{kModeValue};
  SharedValue gifFile_{kGifFileValue};
  bool active_ = false;
  bool recording_ = false;
  int borderWidth_ = 0;
  int lockedWidth_ = 0;
  int lockedHeight_ = 0;
  TRecordingWindow::ResizeHandler savedResizeHandler_;
  QString lastOutputName_;
};

// The path of a recording made at `now` in `gifsFolder` (which ends in "/"):
// "dd_MM_yyyy HH_mm.gif", or with " (2)", " (3)", ... before ".gif" when that name is taken,
// so an earlier recording is never replaced.
QString OutputNameIn(const QString& gifsFolder, const QDateTime& now);

// Whether `path` names an existing file that is not a folder.
bool IsExistingFile(const QString& path);

}  // namespace quillon
