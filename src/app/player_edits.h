#pragma once

#include <QObject>
#include <QPoint>
#include <string>
#include <thread>

#include "edit/edit_plan.h"

class QAction;
class QRubberBand;
class QSlider;
class QToolButton;

namespace quillon {

class TMainWindow;
class TSettingsStore;
class TToolbarController;
class TToolbarPanel;
class TTrimMarkers;
class THIGif;

// The player's edit commands on the GIF it shows: the in and out markers of the position bar
// (dragged, or `[` and `]` at the current frame), within which play loops; the edit entries of
// the popup menu, and a toolbar button that saves the trimmed copy while the markers are set.
// Each edit is saved on a thread of its own as a new GIF in Gifs/ (never over a file), which the
// player then shows; the original stays.
class TPlayerEdits : public QObject {
 public:
  // Parented to `window`; the session outlives it, and its settings give the save's options.
  TPlayerEdits(TMainWindow& window, TToolbarController& session, const TSettingsStore& settings);
  ~TPlayerEdits() override;

  TTrimMarkers& Markers() { return *markers_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  THIGif& Player();
  // A GIF is shown in the player, and no edit is being saved.
  bool CanEdit();
  void AddMenuEntries();
  void EnableEntries();
  // Ask for a value and save the edit; a value that does not fit is refused with the reason.
  void AskSpeed();
  void AskKeepEvery();
  void AskCrop();
  // Ask for a size and save a copy that fits it, made smaller by the size budget's steps; a GIF
  // that already fits is left as it is.
  void AskFitSize();
  // Arms or disarms the crop by a dragged rectangle: a cross for the pointer and a note that says
  // what to do while it is armed.
  void ArmCrop(bool armed);
  // Crops to `area`, a rectangle of the picture area in window coordinates.
  void CropToArea(const QRect& area);
  // Saves the current GIF as the plan changes it, under its name with `suffix`.
  void Save(const TEditPlan& plan, const std::string& suffix);
  // `summary` says what the size budget did, when it ran.
  void Saved(const std::string& path, const std::string& failure, const std::string& summary);
  void ShowFailure(const QString& text);

  TMainWindow& window_;
  TToolbarController& session_;
  const TSettingsStore& settings_;
  TToolbarPanel& toolbar_;
  QSlider& positionBar_;
  TTrimMarkers* markers_;
  QToolButton* trimButton_;
  std::string markedGif_;  // the GIF the markers are set on
  QAction* trimAction_ = nullptr;
  QAction* cutAction_ = nullptr;
  std::vector<QAction*> editActions_;  // every entry but the two above
  std::thread save_;
  bool saving_ = false;
  // The crop by a rectangle dragged over the picture: armed by its menu entry.
  bool cropArmed_ = false;
  QPoint cropStart_;
  QRubberBand* cropBand_ = nullptr;
};

}  // namespace quillon
