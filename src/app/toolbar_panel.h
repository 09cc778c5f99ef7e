#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "player/hi_gif.h"
#include "recording/recorder.h"
#include "recording/screen_grabber.h"
#include "recording/viewfinder.h"
#include "settings/settings_store.h"
#include "shared/shared_names.h"
#include "shared/shared_values.h"

class QLabel;
class QSlider;

namespace quillon {

class TFlatButton;
class TMainWindow;
class TSettingsWindow;

// Counts 0, 1, 0, 1, ... and writes every new value to the shared value "mode".
class TModeCounter {
 public:
  int Value() const { return value_; }
  void Next();
  SharedValue& Holder() { return mode_; }

 private:
  int value_ = 0;
  SharedValue mode_{kModeValue};
};

// The strip of buttons along the bottom of the main window, and the program's command centre:
// it owns the mode, the capture timer, the player and the recording components, and runs every
// command as a fixed sequence of steps.
class TToolbarPanel : public QWidget {
 public:
  explicit TToolbarPanel(TMainWindow& window);
  ~TToolbarPanel() override;

  // Inputs from the main window.
  void HandleStartup();
  void HandleClose();
  void HandleResize();
  void HandleGifChosen(const QString& path);
  // The settings window's start-up step, run after the main window's: loads the settings.
  void StartupSettings();

  // Frames of the GIF the player holds (0 when none).
  int FrameCount() const { return player_.FrameCount(); }

  // Commands, one per control.
  void ModeClicked();
  void RecordClicked();
  void SnapshotClicked();
  void SettingsClicked();
  void PlayClicked();
  void PauseClicked();
  void StopClicked();
  void ShowFileClicked();
  void PositionMoved(int position);

  // Controls and components, for the commands above and for tests.
  TFlatButton& ModeButton() { return *modeButton_; }
  TFlatButton& RecordButton() { return *recordButton_; }
  TFlatButton& SnapshotButton() { return *snapshotButton_; }
  TFlatButton& SettingsButton() { return *settingsButton_; }
  TFlatButton& PlayButton() { return *playButton_; }
  TFlatButton& PauseButton() { return *pauseButton_; }
  TFlatButton& StopButton() { return *stopButton_; }
  TFlatButton& ShowFileButton() { return *showFileButton_; }
  QLabel& FrameCountLabel() { return *frameCountLabel_; }
  QSlider& PositionBar() { return *positionBar_; }
  QTimer& CaptureTimer() { return captureTimer_; }
  TModeCounter& Mode() { return modeCounter_; }
  TViewfinder& Viewfinder() { return viewfinder_; }
  TScreenGrabber& Grabber() { return grabber_; }
  TRecorder& Recorder() { return recorder_; }
  THIGif& Player() { return player_; }
  TSettingsStore& SettingsStore() { return settingsStore_; }
  TSettingsWindow& SettingsWindow() { return *settingsWindow_; }
  int PlayMemory() const { return playMemory_; }
  bool PlayerControlsVisible() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void BuildControls();
  void ConnectComponents();
  void ShowPlayerControls(bool visible);
  void SetPositionQuietly(int position);
  void ShowPlayerFrame(const TBitmap& frame);
  void DoneSequence(const std::string& savedPath);
  void RecordingEnded(const TRecordingResult& result);
  void CaptureTick();
  void ShowSnapshot(const TBitmap& snapshot);

  TMainWindow& window_;
  TFlatButton* modeButton_;
  TFlatButton* recordButton_;
  TFlatButton* snapshotButton_;
  TFlatButton* settingsButton_;
  TFlatButton* playButton_;
  TFlatButton* pauseButton_;
  TFlatButton* stopButton_;
  TFlatButton* showFileButton_;
  QLabel* frameCountLabel_;
  QSlider* positionBar_;

  TModeCounter modeCounter_;
  QTimer captureTimer_;
  bool inTick_ = false;
  bool tickPending_ = false;
  int playMemory_ = 0;
  SharedValue gifFile_{kGifFileValue};

  TViewfinder viewfinder_;
  TScreenGrabber grabber_;
  TRecorder recorder_;
  THIGif player_;
  TSettingsStore settingsStore_;
  TSettingsWindow* settingsWindow_;
};

}  // namespace quillon
