#pragma once

#include <QWidget>
#include <memory>

#include "app/screen_grabber.h"
#include "app/viewfinder.h"
#include "session/toolbar_controller.h"
#include "settings/settings_store.h"

class QLabel;
class QPushButton;
class QTimer;
class QSlider;

namespace quillon {

class TFlatButton;
class TX11HotKeys;
class TX11WindowPicker;
class TMainWindow;
class TSettingsWindow;

// The strip of buttons along the bottom of the main window: it forwards every click to the
// controller and shows what the controller tells it, on itself and on the main window.
class TToolbarPanel : public QWidget, public TToolbarView {
 public:
  explicit TToolbarPanel(TMainWindow& window);
  ~TToolbarPanel() override;

  // Inputs from the main window.
  void HandleStartup();
  void HandleClose();
  void HandleResize();
  void HandleGifChosen(const QString& path);
  // The popup menu's "Size and position..." and "Fit to a window".
  void AskHoleSize();
  void PickWindowToFit();
  // The settings window's start-up step, run after the main window's: loads the settings.
  void StartupSettings();
  // Picks the screen source before the window shows (a screen-cast portal may ask the user);
  // returns what the user should be told, or "".
  std::string OpenScreen() { return grabber_.OpenScreen(); }
  // The screen comes through a portal that shares the monitor the user picked; the next
  // recording may ask again.
  bool PicksAMonitor() const { return grabber_.PicksAMonitor(); }
  void ChooseMonitorAgain() { grabber_.ForgetMonitor(); }

  // Frames of the GIF the player holds (0 when none).
  int FrameCount() const { return controller_->Player().FrameCount(); }

  TToolbarController& Controller() { return *controller_; }
  TSettingsStore& SettingsStore() { return settingsStore_; }
  TFlatButton& ModeButton() { return *modeButton_; }
  TFlatButton& RecordButton() { return *recordButton_; }
  TFlatButton& SnapshotButton() { return *snapshotButton_; }
  TFlatButton& PauseRecordingButton() { return *pauseRecordingButton_; }
  QLabel& NoticeLabel() { return *noticeLabel_; }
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
  void ShowSnapshot(const TBitmap& snapshot);
  // Reads the controls section of the settings file: the countdown and the global shortcuts.
  void ApplyControlSettings();
  // The hole's size in screen pixels on the toolbar, for a moment after each change.
  void ShowHoleSize();
  TDeviceRect ScreenArea() const;

  TMainWindow& window_;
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
  QPushButton* cancelSaveButton_;
  QSlider* positionBar_;

  TViewfinder viewfinder_;
  TScreenGrabber grabber_;
  TSettingsStore settingsStore_;
  TSettingsWindow* settingsWindow_;
  std::unique_ptr<TToolbarController> controller_;
  std::unique_ptr<TX11HotKeys> hotKeys_;
  std::unique_ptr<TX11WindowPicker> picker_;
  QTimer* holeSizeTimer_;
  // " (the shortcut)" after the tooltips of the Record and pause buttons, when there is one.
  QString startStopHint_;
  QString pauseHint_;
};

}  // namespace quillon
