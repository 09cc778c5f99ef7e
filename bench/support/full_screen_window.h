#pragma once

#include "app/recording_window.h"

namespace quillon {

// The main window as the grabber sees it: a viewfinder whose see-through area is the whole
// 1920 x 1080 screen.
class TFullScreenWindow : public TRecordingWindow {
 public:
  QRect OuterRect() const override { return QRect(-8, -8, 1920 + 16, 1080 + 16 + 30); }
  QPoint OuterDeviceOrigin() const override { return OuterRect().topLeft(); }
  QSize ClientSize() const override { return QSize(1920 + 8, 1080 + 8); }
  void SetViewfinderStyle(bool) override {}
  void SetShape(const QRegion&) override {}
  void SetBackground(const QColor&) override {}
  void MakeTopmost() override {}
  void StepBack() override {}
  void SetOuterSize(int, int) override {}
  ResizeHandler CurrentResizeHandler() const override { return {}; }
  void SetResizeHandler(ResizeHandler) override {}
};

}  // namespace quillon
