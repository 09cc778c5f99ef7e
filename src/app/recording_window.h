#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <functional>

namespace quillon {

// The main window as the viewfinder and the screen grabber use it.
class TRecordingWindow {
 public:
  using ResizeHandler = std::function<void()>;

  virtual ~TRecordingWindow() = default;

  // The outer rectangle on the screen (decorations included), in logical pixels.
  virtual QRect OuterRect() const = 0;
  // The outer rectangle's top-left corner on the screen in device pixels, where the X server has
  // it (a window manager may have moved the window without the toolkit knowing).
  virtual QPoint OuterDeviceOrigin() const = 0;
  // The client size: the outer size less the window frame (the drawn sizing frame of the
  // viewfinder shape, or the window manager's decorations of the normal shape).
  virtual QSize ClientSize() const = 0;

  // Switches between the frameless viewfinder shape with its drawn sizing frame and the
  // normal decorated shape, keeping the outer rectangle.
  virtual void SetViewfinderStyle(bool viewfinder) = 0;
  // Limits the window to `shape` (window coordinates); an empty region shows the whole window.
  virtual void SetShape(const QRegion& shape) = 0;
  virtual void SetBackground(const QColor& color) = 0;
  virtual void MakeTopmost() = 0;
  // Lets other windows (a screen-cast portal's dialog) come above until MakeTopmost.
  virtual void StepBack() = 0;
  virtual void SetOuterSize(int width, int height) = 0;

  // What runs after every change of the window's size.
  virtual ResizeHandler CurrentResizeHandler() const = 0;
  virtual void SetResizeHandler(ResizeHandler handler) = 0;
};

}  // namespace quillon
