#pragma once

#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/screen_grabber.h"
#include "app/viewfinder.h"
#include "session/toolbar_controller.h"
#include "settings/settings_store.h"

namespace quillon {

class TSettingsWindow;
class TToolbarPanel;
class TX11HotKeys;
class TRemoteControl;
class TX11WindowPicker;

// The program as it runs: builds the main window, the settings and their window, the session's
// controller with its screen grabber, timers and global shortcuts, and binds the window's events
// and the toolbar's commands to them.
class TSessionRoot {
 public:
  TSessionRoot();
  ~TSessionRoot();
  TSessionRoot(const TSessionRoot&) = delete;
  TSessionRoot& operator=(const TSessionRoot&) = delete;

  // Picks the screen source before the window shows (a screen-cast portal may ask the user);
  // returns what the user should be told, or "".
  std::string OpenScreen() { return grabber_.OpenScreen(); }
  // Shows the window, then loads the settings and applies their controls section.
  void Start();

  TMainWindow& Window() { return window_; }
  TToolbarPanel& Panel() { return panel_; }
  TToolbarController& Controller() { return *controller_; }
  TSettingsStore& SettingsStore() { return settingsStore_; }

 private:
  void BindWindow();
  void BindCommands();
  void Resized();
  void Closing();
  // Reads the controls section of the settings file: the countdown and the global shortcuts.
  void ApplyControlSettings();
  void AskHoleSize();
  void PickWindowToFit();
  void ShowSnapshot(const TBitmap& snapshot);
  TDeviceRect ScreenArea() const;

  // First, so it goes last: the parts below draw on it.
  TMainWindow window_;
  TToolbarPanel& panel_;
  TViewfinder viewfinder_;
  TScreenGrabber grabber_;
  TSettingsStore settingsStore_;
  TSettingsWindow* settingsWindow_;
  std::unique_ptr<TToolbarController> controller_;
  std::unique_ptr<TX11HotKeys> hotKeys_;
  std::unique_ptr<TRemoteControl> remoteControl_;
  std::unique_ptr<TX11WindowPicker> picker_;
};

}  // namespace quillon
