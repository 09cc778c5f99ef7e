#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "session/toolbar_view.h"

class QLabel;
class QPushButton;
class QTimer;
class QSlider;

namespace quillon {

class TFlatButton;
class TMainWindow;

// What the toolbar's controls ask for, one command a control; the session binds them.
struct TToolbarCommands {
  std::function<void()> Mode;
  std::function<void()> Record;
  std::function<void()> PauseRecording;
  std::function<void()> Snapshot;
  std::function<void()> Settings;
  std::function<void()> Play;
  std::function<void()> Pause;
  std::function<void()> Stop;
  std::function<void()> ShowFile;
  std::function<void()> CancelSave;
  std::function<void(int)> Position;
};

// The strip of buttons along the bottom of the main window: it hands every click to its commands
// and shows what the session tells it, on itself and on the main window.
class TToolbarPanel : public QWidget, public TToolbarView {
 public:
  explicit TToolbarPanel(TMainWindow& window);

  void SetCommands(TToolbarCommands commands) { commands_ = std::move(commands); }
  // " (the shortcut)" after the tooltips of the Record and pause buttons; empty for none.
  void SetShortcutHints(const QString& startStop, const QString& pause);
  // A note over the position bar, for a moment or, `lasting`, until the next. One wider than the
  // toolbar loses its middle, so that its start and its end (a size, a percent) show.
  void ShowNote(const QString& text, bool lasting);
  void HideNote();
  // The whole text of the last note.
  const QString& Note() const { return note_; }
  // The hole's size in screen pixels on the toolbar, for a moment.
  void ShowHoleSize(const TDeviceRect& hole);

  TFlatButton& ModeButton() { return *modeButton_; }
  TFlatButton& RecordButton() { return *recordButton_; }
  TFlatButton& SnapshotButton() { return *snapshotButton_; }
  TFlatButton& PauseRecordingButton() { return *pauseRecordingButton_; }
  QLabel& NoticeLabel() { return *noticeLabel_; }
  QLabel& SummaryLabel() { return *summaryLabel_; }
  QLabel& FrameCountLabel() { return *frameCountLabel_; }
  QSlider& PositionBar() { return *positionBar_; }
  QPushButton& CancelSaveButton() { return *cancelSaveButton_; }
  bool PlayerControlsVisible() const;

  // TToolbarView
  void ShowLook(TWindowLook look) override;
  void ShowRecordingState(TRecordingState state) override;
  void ShowCountdown(int seconds) override;
  void ShowPlayerControls(bool visible) override;
  void ShowBanner(bool visible) override;
  void ShowFrame(const TBitmap& frame) override;
  void ShowPosition(int position) override;
  void SetPositionMaximum(int maximum) override;
  void ShowCount(const std::string& text) override;
  void ShowCountVisible(bool visible) override;
  void ShowProgress(int percent) override;
  void ShowProgressVisible(bool visible) override;
  void ShowSaveFailure(const std::string& path, const std::string& reason) override;
  void ShowRecordingStopped(const std::string& reason) override;
  void ShowNotStarted(const std::string& reason) override;
  void ShowSaveSummary(const std::string& summary, bool overBudget) override;
  void MakeTopmost() override;
  void PlaceHole(const TDeviceRect& hole) override;
  bool AskDiscard() override;
  void Later(std::function<void()> task) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void BuildControls();
  // Fits the note into the toolbar's width.
  void PlaceNote();
  // Runs `command` when it is bound.
  template <typename... TArgs>
  static void Run(const std::function<void(TArgs...)>& command, TArgs... args) {
    if (command) command(args...);
  }

  QString note_;
  TMainWindow& window_;
  TToolbarCommands commands_;
  TFlatButton* modeButton_;
  TFlatButton* recordButton_;
  TFlatButton* snapshotButton_;
  TFlatButton* pauseRecordingButton_;
  TFlatButton* settingsButton_;
  TFlatButton* playButton_;
  TFlatButton* pauseButton_;
  TFlatButton* stopButton_;
  TFlatButton* showFileButton_;
  QLabel* frameCountLabel_;
  QLabel* noticeLabel_;
  QLabel* summaryLabel_;  // what the last save or export did, over the player's position bar
  QPushButton* cancelSaveButton_;
  QSlider* positionBar_;
  QTimer* holeSizeTimer_;
  QTimer* summaryTimer_;
  TRecordingState recordingState_ = TRecordingState::Stopped;
  QString startStopHint_;
  QString pauseHint_;
};

}  // namespace quillon
