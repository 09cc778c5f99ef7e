#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/recording_window.h"
#include "session/capture_geometry.h"
#include "shared/bitmap.h"

class QAction;
class QMenu;
class QProgressBar;
class QVBoxLayout;

namespace quillon {

class TBanner;
class TGifListWindow;
class TImageArea;
class TToolbarPanel;
class TWindowDragger;

// The one window in which the user both records and plays back. It lays out and draws its
// children; what it does beyond that the session decides, through the inputs below and the
// events the window raises.
class TMainWindow : public QWidget, public TRecordingWindow {
 public:
  static constexpr int kWidth = 631;
  static constexpr int kHeight = 284;

  TMainWindow();
  ~TMainWindow() override;

  // Inputs the toolbar panel drives.
  void ShowFrame(const TBitmap& bitmap);
  void SetAreaColor(const QColor& color);
  void SetProgress(int percent);
  void ShowProgress(bool visible);
  void ShowBanner(bool visible);
  // Moves and sizes the viewfinder so its hole covers `hole` (root device pixels).
  void PlaceHole(const TDeviceRect& hole);

  // The start-up step: raises the created event, then shows the window.
  void Startup();
  // Moves the window with the mouse from a press at `globalPos` (the toolbar uses it too).
  void StartWindowMove(QPointF globalPos);

  // Events, each handled by the session (the GIF-chosen event comes from the Gifs list window);
  // the popup menu's first items go to the Gifs list window.
  std::function<void()> OnCreated;
  std::function<void()> OnClosing;
  std::function<void(const QString&)> OnGifChosen;
  std::function<void(int)> OnMenuItem;
  // The popup menu's "Size and position...", "Fit to a window" and "Choose the monitor again".
  std::function<void()> OnSizeAndPosition;
  std::function<void()> OnFitToWindow;
  std::function<void()> OnChooseMonitorAgain;
  // Questions the window asks the session: whether the hole's size and place are locked (a
  // recording runs), whether the screen comes through a portal that shares a monitor the user
  // picked, and how many frames the player holds.
  std::function<bool()> HoleLocked;
  std::function<bool()> PicksAMonitor;
  std::function<int()> PlayerFrameCount;

  // The right-click menu, which the player's edits add their entries to.
  QMenu& PopupMenu() { return *popupMenu_; }
  TToolbarPanel& Toolbar() { return *toolbar_; }
  TImageArea& ImageArea() { return *imageArea_; }
  TBanner& Banner() { return *banner_; }
  QProgressBar& ProgressBar() { return *progressBar_; }

  // TRecordingWindow
  QRect OuterRect() const override;
  QPoint OuterDeviceOrigin() const override;
  QSize ClientSize() const override;
  void SetViewfinderStyle(bool viewfinder) override;
  void SetShape(const QRegion& shape) override;
  void SetBackground(const QColor& color) override;
  void MakeTopmost() override;
  void StepBack() override;
  void SetOuterSize(int width, int height) override;
  ResizeHandler CurrentResizeHandler() const override { return resizeHandler_; }
  void SetResizeHandler(ResizeHandler handler) override { resizeHandler_ = std::move(handler); }

  bool IsViewfinderStyle() const { return frameWidth_ > 0; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The edges of the drawn sizing frame under `pos` (none outside it or in the normal shape).
  Qt::Edges FrameEdgesAt(QPoint pos) const;
  void PlaceBanner();
  // Lays out the children, the banner and the shape (through the resize handler) for the
  // window's size.
  void LayOut();
  void RememberDecorations();
  // The window manager's frame around the window now, in logical pixels (none in the
  // viewfinder shape).
  QMargins Decorations() const;
  // The frame the window manager will give the normal shape, asked for before it is shown.
  QMargins ExpectedDecorations();

  QVBoxLayout* layout_;
  TImageArea* imageArea_;
  TBanner* banner_;
  QProgressBar* progressBar_;
  QMenu* popupMenu_;
  QAction* sizeAction_;
  QAction* fitAction_;
  QAction* monitorAction_;
  TToolbarPanel* toolbar_;
  TGifListWindow* gifList_;
  TWindowDragger* dragger_;
  ResizeHandler resizeHandler_;
  int frameWidth_ = 0;    // the drawn sizing frame of the viewfinder shape, else 0
  QMargins decorations_;  // the window manager's frame in the normal shape, once known
};

}  // namespace quillon
