#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "library/frame_exporter.h"
#include "library/gif_exporter.h"
#include "shared/bitmap.h"
#include "shared/shared_names.h"
#include "shared/shared_values.h"

class QLabel;
class QListWidget;
class QMenu;

namespace quillon {

// What the Gifs list needs from the main window.
struct TGifListHooks {
  // A GIF was chosen; receives the new "fie_gif". Runs to its end before the list goes on.
  std::function<void(const std::string& path)> OnGifSelected;
  // Frames of the GIF the player holds (0 when none).
  std::function<int()> FrameCount;
  // The bitmap the image area holds, for "Save frame image as" (empty when it shows nothing).
  std::function<TBitmap()> CurrentFrame;
  // A note on the main window's toolbar: how an export goes.
  TExportNote ShowNote;
};

// The "Gifs list" window: the files of the Gifs folder; picking one makes it the current GIF.
// It also carries out the main window's popup menu commands.
class TGifListWindow : public QWidget {
  Q_OBJECT

 public:
  // Created hidden; `mainWindow` owns it and the save and export dialogs.
  TGifListWindow(QWidget* mainWindow, TGifListHooks hooks);

  // Items of the main window's popup menu.
  static constexpr int kOpenList = 0;
  static constexpr int kCopyGif = 1;
  static constexpr int kSaveFrame = 2;
  // Runs the command of the popup menu item `item`; other numbers do nothing.
  void HandleMainMenu(int item);

  void OpenList();
  void RebuildList();
  // Makes Gifs folder + `name` the current GIF and updates the information line.
  void SelectFile(const std::string& name);

  // "Export as..." of the main window's popup menu: the current GIF in another format.
  void ExportCurrentGif();

  // Commands of the list's own context menu.
  void CopyCurrentGif();
  void DeleteCurrentGif();

  QListWidget* List() const { return list_; }
  QString InfoText() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitOuterSize();
  void OnSelectionChanged();
  void OpenContextMenu(const QPoint& position);

  QWidget* mainWindow_;
  TGifListHooks hooks_;
  SharedValue currentGif_{kGifFileValue};
  QListWidget* list_;
  QLabel* info_;
  QMenu* contextMenu_;
  TFrameExporter exporter_;
  TGifExporter gifExporter_;
};

}  // namespace quillon
