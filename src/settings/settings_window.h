#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "settings/settings_store.h"

class QLineEdit;

namespace quillon {

class TColorReductionGroup;
class TOptimizationGroup;

// The "Seting" window: edits the six settings in memory, with no OK or Cancel; the store writes
// them to the file at exit. Created hidden; closing it only hides it. Give it the main window as
// parent so it stays in front of that always-on-top window.
class TSettingsWindow : public QWidget {
 public:
  explicit TSettingsWindow(TSettingsStore& store, QWidget* parent = nullptr);

  // True shows the window in front with the keyboard focus, remembering the window that was
  // active; false hides it and activates the remembered window again.
  void Show(bool visible);
  // The start-up step: loads the settings, which refreshes the controls.
  void HandleStartup();
  // Fills the controls from the store; the first listener of the store's loaded notification.
  void Refresh();
  // At exit: writes the settings file.
  void SaveRequest();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void OnTimerTextChanged(const QString& text);
  void SetTimerTextQuietly(const QString& text, int caret);

  TSettingsStore& store_;
  TOptimizationGroup* optimization_;
  TColorReductionGroup* colorReduction_;
  QLineEdit* timerField_;
  QString lastGoodTimerText_;
  int lastGoodTimerCaret_ = 0;
  bool settingTimerText_ = false;
  QPointer<QWidget> previouslyActive_;
};

}  // namespace quillon
